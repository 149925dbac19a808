#include "core/kvxnumberinput.h"

#include "core/kvxmessage.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("KVXNumberInput", text);
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// More digits than a double holds exactly would store another number.
constexpr int MostDigits = 15;

QString labelWords(const QLabel *label)
{
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    name = name.simplified();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    return name;
}

// The label a layout puts before the field: on its left in a grid or a row,
// or the label of its row in a form layout.
QLabel *labelBefore(QLayout *layout, QWidget *field)
{
    if (!layout)
        return nullptr;
    const int at = layout->indexOf(field);
    if (at < 0) {
        for (int i = 0; i < layout->count(); ++i) {
            if (QLabel *label = labelBefore(layout->itemAt(i)->layout(), field))
                return label;
        }
        return nullptr;
    }
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        return qobject_cast<QLabel *>(form->labelForField(field));
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        for (int left = column - 1; left >= 0; --left) {
            QLayoutItem *item = grid->itemAtPosition(row, left);
            if (!item || !item->widget())
                continue;
            return qobject_cast<QLabel *>(item->widget());
        }
        return nullptr;
    }
    if (auto *row = qobject_cast<QBoxLayout *>(layout); row
        && (row->direction() == QBoxLayout::LeftToRight
            || row->direction() == QBoxLayout::RightToLeft)) {
        for (int before = at - 1; before >= 0; --before) {
            QWidget *widget = layout->itemAt(before)->widget();
            if (widget)
                return qobject_cast<QLabel *>(widget);
        }
    }
    return nullptr;
}

// The words that name the field in its form: its buddy label's, else the
// label the layout puts before it, with the title of the group it stands in
// ("Seitenränder, Links"); empty where nothing names it.
QString fieldName(QWidget *form, QWidget *field)
{
    QString name;
    for (QLabel *label : form->findChildren<QLabel *>()) {
        if (label->buddy() == field) {
            name = labelWords(label);
            break;
        }
    }
    if (name.isEmpty() && field->parentWidget()) {
        if (QLabel *label = labelBefore(field->parentWidget()->layout(), field))
            name = labelWords(label);
    }
    if (name.isEmpty())
        return name;
    for (QWidget *up = field->parentWidget(); up && up != form; up = up->parentWidget()) {
        if (auto *group = qobject_cast<QGroupBox *>(up); group && !group->title().isEmpty()) {
            QString title = group->title();
            title.remove(QLatin1Char('&'));
            return title.simplified() + QStringLiteral(", ") + name;
        }
    }
    return name;
}

QString boundText(double bound, int decimals)
{
    return QLocale().toString(bound, 'f', decimals);
}

} // namespace

namespace KVXNumberInput {

Reading read(const QString &text, const KVXNumberRule &rule, double *value)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return Reading::Empty;
    const QLocale locale;
    const QChar point = locale.decimalPoint();
    const QChar group = locale.groupSeparator();
    int at = 0;
    bool negative = false;
    const QChar first = typed.at(0);
    if (first == QLatin1Char('-') || first == locale.negativeSign()) {
        negative = true;
        ++at;
    } else if (first == QLatin1Char('+') || first == locale.positiveSign()) {
        ++at;
    }
    QString whole;
    int run = 0;
    bool grouped = false;
    for (; at < typed.size(); ++at) {
        const QChar c = typed.at(at);
        if (isDigit(c)) {
            whole += c;
            ++run;
            continue;
        }
        if (c != group || c == point)
            break;
        // Separators stand between groups of three, the first group of one
        // to three digits: "1.000" is a thousand, "2.5" is no number here.
        if (run == 0 || (grouped ? run != 3 : run > 3))
            return Reading::Refused;
        grouped = true;
        run = 0;
    }
    if (whole.isEmpty() || (grouped && run != 3))
        return Reading::Refused;
    QString fraction;
    if (at < typed.size()) {
        if (typed.at(at) != point)
            return Reading::Refused;
        for (++at; at < typed.size(); ++at) {
            if (!isDigit(typed.at(at)))
                return Reading::Refused;
            fraction += typed.at(at);
        }
        if (fraction.isEmpty())
            return Reading::Refused;
    }
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (fraction.size() > rule.decimals || whole.size() + fraction.size() > MostDigits)
        return Reading::Refused;
    bool ok = false;
    double number = (whole + QLatin1Char('.') + fraction + QLatin1Char('0')).toDouble(&ok);
    if (!ok)
        return Reading::Refused;
    if (negative && number != 0)
        number = -number;
    if (number < rule.minimum || number > rule.maximum)
        return Reading::Refused;
    if (value)
        *value = number;
    return Reading::Number;
}

QString takes(const KVXNumberRule &rule)
{
    QString kind;
    if (rule.decimals <= 0)
        kind = tr("eine ganze Zahl");
    else if (rule.decimals == 1)
        kind = tr("eine Zahl mit höchstens einer Nachkommastelle");
    else
        kind = tr("eine Zahl mit höchstens %1 Nachkommastellen").arg(rule.decimals);
    const bool low = rule.minimum > -KVXNumberRule::Unbounded;
    const bool high = rule.maximum < KVXNumberRule::Unbounded;
    const int decimals = qMax(rule.decimals, 0);
    if (low && high)
        return tr("%1 von %2 bis %3")
            .arg(kind, boundText(rule.minimum, decimals), boundText(rule.maximum, decimals));
    if (low)
        return tr("%1 ab %2").arg(kind, boundText(rule.minimum, decimals));
    if (high)
        return tr("%1 bis %2").arg(kind, boundText(rule.maximum, decimals));
    return kind;
}

QString refusal(const QString &text, const KVXNumberRule &rule)
{
    if (text.trimmed().isEmpty())
        return tr("Das Feld ist leer. Bitte geben Sie %1 ein.").arg(takes(rule));
    return tr("„%1“ wurde nicht übernommen. Bitte geben Sie %2 ein.").arg(text, takes(rule));
}

Reading readDuration(const QString &text, int *minutes)
{
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return Reading::Empty;
    const QLocale locale;
    bool negative = false;
    if (typed.at(0) == QLatin1Char('-') || typed.at(0) == locale.negativeSign()) {
        negative = true;
        typed.remove(0, 1);
    }
    const int colon = typed.indexOf(QLatin1Char(':'));
    QString hourPart = colon < 0 ? typed : typed.left(colon);
    QString minutePart = colon < 0 ? QString() : typed.mid(colon + 1);
    const auto digitsOnly = [](const QString &part) {
        return !part.isEmpty() && std::all_of(part.cbegin(), part.cend(), isDigit);
    };
    if (!digitsOnly(hourPart) || (colon >= 0 && !digitsOnly(minutePart)))
        return Reading::Refused;
    if (colon < 0) {
        // Without a colon the digits are a time of day as typed into the
        // time fields: an hour, or hours and minutes in three or four digits.
        if (hourPart.size() > 4)
            return Reading::Refused;
        if (hourPart.size() >= 3) {
            minutePart = hourPart.right(2);
            hourPart.chop(2);
        }
        if (hourPart.toInt() > 23)
            return Reading::Refused;
    }
    while (hourPart.size() > 1 && hourPart.startsWith(QLatin1Char('0')))
        hourPart.remove(0, 1);
    if (minutePart.size() > 2 || hourPart.size() > 4)
        return Reading::Refused;
    const int hours = hourPart.toInt();
    const int minute = minutePart.isEmpty() ? 0 : minutePart.toInt();
    if (hours > MostDurationHours || minute > 59)
        return Reading::Refused;
    const int amount = hours * 60 + minute;
    if (minutes)
        *minutes = negative ? -amount : amount;
    return Reading::Number;
}

QString durationRefusal(const QString &text)
{
    const QString most = QStringLiteral("%1:59").arg(MostDurationHours);
    return tr("„%1“ ist keine Dauer und wurde nicht übernommen. Bitte geben Sie die Dauer als "
              "Stunden und Minuten (hh:mm) von -%2 bis %2 ein, z. B. 8:00 oder 0800; 45 Minuten "
              "sind 0:45 oder 045.")
        .arg(text, most);
}

bool confirmFields(QWidget *form)
{
    QStringList refusals;
    KVXSpinBox *first = nullptr;
    const QList<KVXSpinBox *> boxes = form->findChildren<KVXSpinBox *>();
    for (KVXSpinBox *box : boxes) {
        // A text still being typed ends its edit here, as a click on OK
        // would end it.
        box->interpretText();
        if (!box->hasRefusal())
            continue;
        const QString refused = box->refusedText();
        box->forgetRefusal();
        box->showRefused(refused);
        QString words = refusal(refused, box->rule());
        const QString name = fieldName(form, box);
        if (!name.isEmpty())
            words = name + QStringLiteral(": ") + words;
        refusals << words;
        if (!first)
            first = box;
    }
    if (!first)
        return true;
    // Every refused field at once, not one per OK.
    KVXMessage::warning(form, tr("Warnung"),
                        tr("Sie haben einen ungültigen Wert eingegeben.") + QStringLiteral("\n\n")
                            + refusals.join(QStringLiteral("\n")));
    first->setFocus();
    first->selectAll();
    return false;
}

} // namespace KVXNumberInput

KVXSpinBox::KVXSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    // The number changes when the edit ends, not with each key: a text
    // refused then goes back to the number from before the edit, not to
    // the part of it typed first ("2" of "2,5").
    setKeyboardTracking(false);
    // Typing anew is a new text; what was refused before it is no more.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_hasRefusal = false; });
    // The box has put its number back; the refused text stays in sight
    // until its form is confirmed, so that leaving the field by Tab does not
    // turn what the user typed into the old value unseen.
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_hasRefusal)
            showRefused(m_refused);
    });
}

void KVXSpinBox::showRefused(const QString &text)
{
    lineEdit()->setText(prefix() + text + suffix());
}

KVXNumberRule KVXSpinBox::rule() const
{
    // The box holds an int and no more: its widest bounds are bounds too,
    // named to the user, and a number read within them converts exactly.
    KVXNumberRule rule;
    rule.minimum = minimum();
    rule.maximum = maximum();
    rule.decimals = 0;
    return rule;
}

QString KVXSpinBox::stripped(const QString &text) const
{
    QString core = text;
    if (!prefix().isEmpty() && core.startsWith(prefix()))
        core.remove(0, prefix().size());
    const QString trimmedSuffix = suffix().trimmed();
    if (!suffix().isEmpty() && core.endsWith(suffix()))
        core.chop(suffix().size());
    else if (!trimmedSuffix.isEmpty() && core.endsWith(trimmedSuffix))
        core.chop(trimmedSuffix.size());
    return core.trimmed();
}

QString KVXSpinBox::typedText() const
{
    return stripped(lineEdit()->displayText());
}

KVXNumberInput::Reading KVXSpinBox::readTyped(int *value) const
{
    // An emptied box ended by its own Return or focus-out is still empty,
    // for a cell that takes nothing.
    if (m_hasRefusal)
        return KVXNumberInput::read(m_refused, rule()) == KVXNumberInput::Reading::Empty
            ? KVXNumberInput::Reading::Empty
            : KVXNumberInput::Reading::Refused;
    double number = 0;
    const KVXNumberInput::Reading reading = KVXNumberInput::read(typedText(), rule(), &number);
    if (reading == KVXNumberInput::Reading::Number && value)
        *value = int(number);
    return reading;
}

QValidator::State KVXSpinBox::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (!specialValueText().isEmpty() && input == specialValueText())
        return QValidator::Acceptable;
    // Never Invalid: a key the number cannot take stays in the box, and the
    // whole text is refused when the edit ends.
    return KVXNumberInput::read(stripped(input), rule()) == KVXNumberInput::Reading::Number
        ? QValidator::Acceptable
        : QValidator::Intermediate;
}

int KVXSpinBox::valueFromText(const QString &text) const
{
    if (!specialValueText().isEmpty() && text == specialValueText())
        return minimum();
    double number = 0;
    if (KVXNumberInput::read(stripped(text), rule(), &number) != KVXNumberInput::Reading::Number)
        return value();
    return int(number);
}

void KVXSpinBox::fixup(QString &input) const
{
    // Called as the edit ends on a text that is no number of the box; the
    // box then goes back to its number, and the text is kept to be said.
    m_refused = stripped(input);
    m_hasRefusal = true;
}
