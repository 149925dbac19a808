#include "widgets/kvxdateedit.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "widgets/kvxeditordialogscope.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

namespace {
// The default locale's short date form with the year written whole (or,
// with fourDigits false, in two digits), as the list, the heading and the
// status bar show a date.
QString localeDateFormat(bool fourDigits)
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    if (fourDigits)
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// A translation brings its own form; without one the German form is kept
// only where the interface is German (or no language is set), else the
// locale's form holds.
QString writingFormat()
{
    const char *source = "dd.MM.yyyy";
    const QString translated
        = KVXDateEdit::tr(source, "Lang-Format zum Generieren eines Datum-Strings");
    const QLocale::Language language = QLocale().language();
    if (translated != QLatin1String(source) || language == QLocale::German
        || language == QLocale::C)
        return translated;
    return localeDateFormat(true);
}

// The form as a reader of it takes it: a day or month of one digit is as
// good as one with a leading zero ("5/1/2027" for "05/01/2027").
QString readingFormat(const QString &format)
{
    QString lenient = format;
    lenient.replace(QLatin1String("dd"), QLatin1String("d"));
    lenient.replace(QLatin1String("MM"), QLatin1String("M"));
    return lenient;
}

// The form the field writes, named as the user reads it in a message: the
// German message's letters in the language's order, each part as wide as it
// is written at most ("TT.MM.JJJJ" for "dd.MM.yyyy", "MM/TT/JJJJ" for
// "M/d/yyyy"): a form naming a one-letter day or month reads as if a single
// digit were asked for.
QString formName(const QString &format)
{
    QString name;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        int run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('d'))
            name += QStringLiteral("TT");
        else if (c == QLatin1Char('M'))
            name += QStringLiteral("MM");
        else if (c == QLatin1Char('y'))
            name += run <= 2 ? QStringLiteral("JJ") : QStringLiteral("JJJJ");
        else
            name += QString(run, c);
        i += run;
    }
    return name;
}
} // namespace

KVXDateEdit::KVXDateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    m_popupButton = new QToolButton(this);
    m_popupButton->setObjectName(QStringLiteral("toolButtonPopup"));
    m_popupButton->setArrowType(Qt::DownArrow);
    m_popupButton->setCursor(Qt::ArrowCursor);
    // Tab walks from field to field; the button is for the mouse.
    m_popupButton->setFocusPolicy(Qt::NoFocus);
    m_popupButton->show();
    connect(m_popupButton, &QToolButton::clicked, this, &KVXDateEdit::on_toolButtonPopup_clicked);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendarWidget"));
    m_calendar->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    m_calendar->setWindowTitle(toolTip().isEmpty() ? tr("Datum auswählen") : toolTip());
    m_calendar->installEventFilter(this);
    m_calendar->hide();
    connect(m_calendar, &QCalendarWidget::clicked, this, &KVXDateEdit::on_calendarWidget_clicked);
}

QDate KVXDateEdit::date()
{
    return readDate(false);
}

QDate KVXDateEdit::dateOrNull()
{
    return readDate(true);
}

void KVXDateEdit::setDate(const QDate &date)
{
    writeDate(date);
}

QDate KVXDateEdit::readDate(bool nullWhenEmpty)
{
    if (nullWhenEmpty && text().isEmpty())
        return QDate();

    const QString shortFormat = tr("d.M.yy", "Kurz-Format zum Parsen eines Datum-Strings");
    const QString longFormat = tr("d.M.yyyy", "Lang-Format zum Parsen eines Datum-Strings");

    // The short form reads two-digit years as 19xx; they are meant as 20xx.
    const QString typed = text();
    QDate result = QDate::fromString(typed, shortFormat);
    if (result.isValid()) {
        result = result.addYears(100);
    } else {
        result = QDate::fromString(typed, longFormat);
    }
    // What the field itself shows under another language reads back too,
    // and so does the same form typed without leading zeros.
    if (!result.isValid())
        result = QDate::fromString(typed, readingFormat(writingFormat()));
    if (!result.isValid())
        result = QDate::fromString(typed, readingFormat(localeDateFormat(true)));
    if (!result.isValid()) {
        result = QDate::fromString(typed, readingFormat(localeDateFormat(false)));
        if (result.isValid() && result.year() < 2000)
            result = result.addYears(100);
    }
    if (result.isValid()) {
        m_lastDate = result;
        return result;
    }
    // A slip of the keyboard must not move the report to another day: the
    // field goes back to the date it held. Only a field that never held one
    // falls back to today, or, where empty is allowed, to empty.
    m_refusedText = typed;
    if (m_lastDate.isValid()) {
        result = m_lastDate;
    } else if (nullWhenEmpty) {
        clear();
    } else {
        result = QDate::currentDate();
    }
    // No flag here: typed text was already counted by the key filter, and
    // an empty field read while a report is shown is no input.
    if (result.isValid())
        writeDate(result);
    // Said once the reading is over; the keys typed on after the key that
    // left the field are the message's.
    KVXKeysAhead::openLater(this, this, [this] { showFormatWarning(); });
    return result;
}

void KVXDateEdit::writeDate(const QDate &date)
{
    const QDate shown = date.isValid() ? date : QDate::currentDate();
    m_lastDate = shown;
    setText(shown.toString(writingFormat()));
}

bool KVXDateEdit::looksLikeDate(const QString &text)
{
    // Day, month and year as the languages' forms part them ("31.2.2027",
    // "31/2/27"), or the year first ("2027-02-31").
    static const QRegularExpression form(
        QStringLiteral("^\\s*([0-9]{1,2}([./-])[0-9]{1,2}\\2([0-9]{2}|[0-9]{4})"
                       "|[0-9]{4}([./-])[0-9]{1,2}\\4[0-9]{1,2})\\s*$"));
    return form.match(text).hasMatch();
}

void KVXDateEdit::showFormatWarning()
{
    const QString refused = m_refusedText;
    m_refusedText.clear();
    // A cell editor stays open under its warning; nothing of it is touched
    // after the box.
    const bool stillOpen = KVXEditorDialogScope::show(this, [this, &refused] {
        if (looksLikeDate(refused)) {
            KVXMessage::warning(this, tr("Ungültiges Datum"),
                                tr("Den %1 gibt es nicht. Bitte geben Sie ein Datum ein, das es "
                                   "im Kalender gibt.")
                                    .arg(refused.trimmed()),
                                QMessageBox::Ok);
            return;
        }
        KVXMessage::warning(
            this, tr("Format-Fehler"),
            tr("Das eingegebene Datum ist nicht korrekt. Bitte verwenden Sie das Format %1!")
                .arg(formName(writingFormat())),
            QMessageBox::Ok);
    });
    Q_UNUSED(stillOpen)
}

void KVXDateEdit::on_calendarWidget_clicked(const QDate &date)
{
    writeDate(date);
    markDocumentModified();
    m_calendar->hide();
    emit valuePicked();
}

void KVXDateEdit::on_toolButtonPopup_clicked(bool)
{
    m_calendar->move(QCursor::pos());
    m_calendar->resize(m_calendar->sizeHint());
    // Only looking at the calendar writes nothing into a field that may stay
    // empty: the date comes with a click on a day.
    const QDate shown = m_emptyAllowed ? dateOrNull() : date();
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_calendar->setSelectionMode(QCalendarWidget::SingleSelection);
    m_calendar->show();
    m_calendar->activateWindow();
}

bool KVXDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_calendar && event->type() == QEvent::WindowDeactivate
        && !m_calendar->isHidden())
        m_calendar->hide();
    return QLineEdit::eventFilter(watched, event);
}

void KVXDateEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int frame = m_popupButton->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    m_popupButton->resize(14, height() - 2 * frame - 1);
    m_popupButton->move(width() - m_popupButton->width() - frame, frame + 1);
}
