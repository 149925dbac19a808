#include "widgets/kvxitemdelegate.h"

#include "core/kvxduration.h"
#include "core/kvxmessage.h"
#include "core/kvxnumberinput.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxcompanyformatrow.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/cwjtimevalidator.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxeditordialogscope.h"
#include "widgets/kvxfilelineedit.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxtimeedit.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRegExpValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <climits>

KVXItemDelegate::KVXItemDelegate(int registerIndex, QObject *parent)
    : KVXItemDelegateBase(registerIndex, parent)
{
}

KVXItemDelegate::Family KVXItemDelegate::family(int type)
{
    switch (type) {
    case PersonPicker:
    case FirmPickerFormat1:
    case FirmPickerFormat2:
    case PersonOrFirmPicker:
        return CompanyFamily;
    case CheckBox:
        return CheckBoxFamily;
    case PersonTypeLine:
    case ProcessLine:
    case NoteLine:
    case ConditionsLine:
    case WorkflowLine:
    case DeliveryNumberLine:
    case DeliveryIndexLine:
    case DeliveryCommentLine:
    case SpareLine:
    case PhotoCommentLine:
    case LocationLine:
    case KksLine:
    case UnitLine:
    case EquipmentLine:
        return LineFamily;
    case MeasureText:
    case MaterialText:
    case DescriptionText:
    case TelephoneNoticeText:
    case ConcernText:
        return TextFamily;
    case Date:
    case DateOrEmpty:
        return DateFamily;
    case Time:
    case TimeOrEmpty:
    case TimeRecordingTime:
    case EquipmentEntryTime:
    case EquipmentExitTime:
        return TimeFamily;
    case PersonCount:
        return CountFamily;
    case NoEditor:
        return NoEditorFamily;
    case DocumentFile:
    case DocumentFileReadOnly:
        return DocumentFamily;
    case ReadOnlyLine:
        return ReadOnlyLineFamily;
    case Decimal:
    case DecimalReadOnly:
    case Hours:
        return DecimalFamily;
    case BreakMinutes:
        return MinutesFamily;
    case OperatingTime:
    case Downtime:
        return DurationFamily;
    default:
        return type >= ObstructionText && type <= WorkforceCommentText ? TextFamily : NoFamily;
    }
}

KVXSqlTableModel *KVXItemDelegate::sqlModel(const QAbstractItemModel *model)
{
    auto *sql = qobject_cast<KVXSqlTableModel *>(const_cast<QAbstractItemModel *>(model));
    if (sql)
        return sql;
    if (auto *proxy = qobject_cast<const QAbstractProxyModel *>(model))
        return qobject_cast<KVXSqlTableModel *>(proxy->sourceModel());
    return nullptr;
}

namespace {
// Set on a text cell's editor once it holds the cell's value.
const char *const TextCellFilled = "kvxTextCellFilled";

// The document the cell belongs to; none for a model of no document.
KVXDocument *cellDocument(const QModelIndex &index)
{
    KVXSqlTableModel *model = KVXItemDelegate::sqlModel(index.model());
    return model ? model->document() : nullptr;
}
} // namespace

QString KVXItemDelegate::collapseSpaces(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral(" ");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') && result.endsWith(QLatin1Char(' ')))
            continue;
        result.append(c);
    }
    return result;
}

bool KVXItemDelegate::cellType(const QModelIndex &index, int *type) const
{
    if (!index.isValid() || !sqlModel(index.model()) || !columnTypes().contains(index.column()))
        return false;
    *type = columnType(index.column());
    return true;
}

void KVXItemDelegate::fillCompanyComboBox(KVXDocument *document, CWjCompanyComboBox *picker,
                                          int kind)
{
    if (!picker)
        return;
    picker->addItem(tr("Neu..."), -1);
    if (!document)
        return;
    struct List
    {
        KVXSqlTableModel *model;
        int hiddenCategory;
    };
    QList<List> lists;
    if (kind == PersonPicker || kind == PersonOrFirmPicker)
        lists.append({ document->modelCompany1(), -1 });
    if (kind != PersonPicker)
        lists.append({ document->modelCompany2(), -2 });
    for (const List &list : qAsConst(lists)) {
        if (!list.model)
            continue;
        const int rows = list.model->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows; ++row) {
            const QVariant category = list.model->fieldData(row, QStringLiteral("category"));
            if (category.toInt() == list.hiddenCategory)
                continue;
            const QString text = kind == FirmPickerFormat1
                ? companyOutputFormat1ForRow(list.model, row, QStringLiteral(" "))
                : companyOutputFormat2ForRow(list.model, row, QStringLiteral(" "));
            if (text.isEmpty())
                continue;
            picker->addItem(text, list.model->fieldData(row, QStringLiteral("id")).toInt());
        }
    }
}

void KVXItemDelegate::commitOnCompletion(QCompleter *completer, QWidget *editor) const
{
    if (!completer)
        return;
    // The list takes the Return that picks an entry; without a commit here
    // the picked text would be lost to an Escape that follows.
    connect(completer, QOverload<const QString &>::of(&QCompleter::activated), editor,
            [this, editor] { emit const_cast<KVXItemDelegate *>(this)->commitData(editor); });
}

QWidget *KVXItemDelegate::createTextEditor(QWidget *parent, const QModelIndex &index) const
{
    auto *editor = new KVXSpellCheckerCompleterTextEdit(parent);
    KVXSqlTableModel *model = sqlModel(index.model());
    if (model) {
        const QString header
            = index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        editor->setCompleter(new KVXCompleter(registerIndex(), model->objectName(), model->kind(),
                                              header, index.column(), editor));
        commitOnCompletion(editor->completer(), editor);
    }
    // The switch flips the one checker of the process; the editor redraws
    // its marks whichever window it sits in.
    if (g_spellChecker)
        connect(g_spellChecker, &KVXSpellChecker::activeChanged, editor,
                &KVXSpellCheckerCompleterTextEdit::slot_rehighlight);
    return editor;
}

QWidget *KVXItemDelegate::createLineEditor(QWidget *parent, const QModelIndex &index) const
{
    auto *editor = new KVXCompleterLineEdit(parent);
    KVXSqlTableModel *model = sqlModel(index.model());
    if (model) {
        const QString header
            = index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
        // The workforce crews share one list whichever tab shows them.
        const int regIdx = model->objectName() == tr("Bau-Besetzung") ? 1 : registerIndex();
        editor->setCompleter(new KVXCompleter(regIdx, model->objectName(), model->kind(), header,
                                              index.column(), editor));
        commitOnCompletion(editor->completer(), editor);
    }
    return editor;
}

QWidget *KVXItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    int type = 0;
    if (!cellType(index, &type))
        return createPlainEditor(parent, option, index);
    if (!isEditable()) {
        if (type == DocumentFile || type == DocumentFileReadOnly)
            return new KVXFileLineEdit(cellDocument(index), parent, true);
        return nullptr;
    }

    switch (family(type)) {
    case CompanyFamily: {
        auto *picker = new CWjCompanyComboBox(parent);
        picker->setKind(type);
        if (type == PersonPicker)
            connect(picker, QOverload<int>::of(&QComboBox::activated), picker,
                    &CWjCompanyComboBox::slot_selectedPersonChanged);
        else if (type == PersonOrFirmPicker)
            connect(picker, QOverload<int>::of(&QComboBox::activated), picker,
                    &CWjCompanyComboBox::slot_selectedEntryChanged);
        else
            connect(picker, QOverload<int>::of(&QComboBox::activated), picker,
                    &CWjCompanyComboBox::slot_selectedCompanyChanged);
        connect(picker, &CWjCompanyComboBox::clear, picker, &QComboBox::clearEditText);
        // A picked company (a new one included, whose id the slot above has
        // just set) is the cell's value at once: saving or closing while the
        // picker is still open must not lose it, nor may the focus going to
        // the new-company dialog, which can end the cell edit before the
        // company exists.
        const QPersistentModelIndex cell(index);
        const QPointer<CWjCompanyComboBox> alive(picker);
        connect(picker, QOverload<int>::of(&QComboBox::activated), this, [this, alive, cell] {
            if (alive && cell.isValid())
                setModelData(alive, const_cast<QAbstractItemModel *>(cell.model()), cell);
        });
        KVXSqlTableModel *model = sqlModel(index.model());
        picker->setDocument(model ? model->document() : nullptr);
        picker->setFrame(false);
        picker->setFocusPolicy(Qt::StrongFocus);
        fillCompanyComboBox(picker->document(), picker, type);
        return picker;
    }
    case LineFamily:
        return createLineEditor(parent, index);
    case TextFamily:
        return createTextEditor(parent, index);
    case DateFamily: {
        auto *editor = new KVXDateEdit(parent);
        editor->setEmptyAllowed(type == DateOrEmpty);
        editor->setFrame(false);
        editor->setFocusPolicy(Qt::StrongFocus);
        return editor;
    }
    case TimeFamily: {
        auto *editor = new KVXTimeEdit(parent);
        editor->setFrame(false);
        editor->setFocusPolicy(Qt::StrongFocus);
        return editor;
    }
    case CountFamily: {
        auto *editor = new KVXSpinBox(parent);
        editor->setFrame(false);
        // Its narrow column is for the digits; the arrow keys still step.
        editor->setButtonSymbols(QAbstractSpinBox::NoButtons);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->setRange(0, INT_MAX);
        return editor;
    }
    case NoEditorFamily:
        return nullptr;
    case DocumentFamily: {
        auto *field
            = new KVXFileLineEdit(cellDocument(index), parent, type == DocumentFileReadOnly);
        // The copy exists once attached: the cell names it at once, so that
        // neither a save nor a close while the field is still open loses it.
        connect(field, &KVXFileLineEdit::attachmentChanged, field,
                [this, field] { emit const_cast<KVXItemDelegate *>(this)->commitData(field); });
        return field;
    }
    case ReadOnlyLineFamily:
        // The time recording writes these cells (the view opens it by click
        // and by key); a read-only box in the cell would only look as if it
        // took the typed text.
        return nullptr;
    case DecimalFamily: {
        // No validator: one would drop the keys it cannot take (a minus, a
        // third decimal) and store the rest as another number; the whole
        // text is read at the commit instead.
        auto *editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        editor->setReadOnly(type == DecimalReadOnly);
        return editor;
    }
    case MinutesFamily: {
        auto *editor = new KVXSpinBox(parent);
        editor->setFrame(false);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->setRange(0, INT_MAX);
        editor->setSingleStep(5);
        editor->setSuffix(tr(" min"));
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        return editor;
    }
    case DurationFamily: {
        auto *editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignCenter);
        // A negative value opens with its sign; the editor must take back
        // what it shows, or the user could not leave the cell.
        editor->setValidator(
            new QRegExpValidator(QRegExp(QStringLiteral("(?:-?[0-9]+:[0-5][0-9])?")), editor));
        return editor;
    }
    case CheckBoxFamily:
    case NoFamily:
        break;
    }
    return createPlainEditor(parent, option, index);
}

QWidget *KVXItemDelegate::createPlainEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Qt's own spin box for a number column would drop the keys it
        // cannot take; ours keeps the typed text whole for the commit.
        auto *whole = new KVXSpinBox(parent);
        whole->setRange(spin->minimum(), spin->maximum());
        whole->setFrame(spin->hasFrame());
        delete spin;
        return whole;
    }
    KVXSqlTableModel *model = sqlModel(index.model());
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line || !model)
        return editor;
    QString field = model->columnField(index.column());
    if (field.isEmpty())
        field = QString::number(index.column());
    auto *completer = new KVXCompleter(registerIndex(), model->tableName(), model->kind(), field,
                                       index.column(), nullptr);
    // The line edit does not own its completer; the list must end with the edit.
    completer->setParent(line);
    line->setCompleter(completer);
    commitOnCompletion(completer, line);
    return editor;
}

void KVXItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    int type = 0;
    if (!cellType(index, &type)) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVariant value = index.data(Qt::EditRole);
    switch (family(type)) {
    case CompanyFamily:
        if (auto *picker = qobject_cast<CWjCompanyComboBox *>(editor)) {
            // No entry chosen when the stored company is not offered.
            picker->setCurrentIndex(value.isNull() ? -1 : picker->findData(value.toInt()));
            return;
        }
        break;
    case CheckBoxFamily:
        if (auto *box = qobject_cast<QCheckBox *>(editor)) {
            box->setChecked(value.toBool());
            return;
        }
        break;
    case LineFamily:
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(value.toString());
            return;
        }
        break;
    case TextFamily:
        if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            // An empty cell opens empty: the lone blank that marks an emptied
            // cell would stay behind whatever the user types.
            QString shown = collapseSpaces(value.toString());
            if (shown == QLatin1String(" "))
                shown.clear();
            // Filled again while open (the model answering a commit of this
            // very editor): the user's place in the text stays.
            if (editor->property(TextCellFilled).toBool()) {
                if (text->toPlainText() != shown) {
                    text->setPlainText(shown);
                    text->moveCursor(QTextCursor::End);
                }
                return;
            }
            editor->setProperty(TextCellFilled, true);
            text->setPlainText(shown);
            // As a one-line cell opens: the whole text selected, the cursor
            // after it. A key that opens the cell, or comes first after a
            // click opened it, replaces the text as in a spreadsheet, never
            // glued in front of it; an arrow or a click goes into the text,
            // and Escape brings the old one back.
            QTextCursor all = text->textCursor();
            all.select(QTextCursor::Document);
            text->setTextCursor(all);
            return;
        }
        break;
    case DateFamily:
        if (auto *date = qobject_cast<KVXDateEdit *>(editor)) {
            // Filling the editor would show today for an empty cell, and the
            // commit would then store a date nobody chose.
            if (type == DateOrEmpty && !value.toDate().isValid())
                date->clear();
            else
                date->setDate(value.toDate());
            return;
        }
        break;
    case TimeFamily:
        if (auto *time = qobject_cast<KVXTimeEdit *>(editor)) {
            time->setTime(value.toTime());
            return;
        }
        break;
    case DecimalFamily:
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            line->setText(value.isNull() || !ok ? QString() : QLocale().toString(number, 'f', 2));
            return;
        }
        break;
    case MinutesFamily:
        if (auto *spin = qobject_cast<KVXSpinBox *>(editor)) {
            if (value.isNull() || !value.isValid())
                spin->clear();
            else
                spin->setValue(value.toInt());
            return;
        }
        break;
    case DurationFamily:
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            const int minutes = value.toInt();
            line->setText(minutes != 0 ? kvxDurationText(minutes) : QString());
            return;
        }
        break;
    default:
        break;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void KVXItemDelegate::showInvalidValue(const QString &detail) const
{
    QString text = tr("Sie haben eine ungültigen Wert eingegeben.");
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + detail;
    // Told once the commit is over: a box taking the focus in the middle of
    // it would end the edit a second time, with its editor already on its
    // way out.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [text] { KVXMessage::warning(nullptr, tr("Warnung"), text); });
}

namespace {
// A duration as typed: as the cell shows it ("1:30", "-0:45", "25:00"), or
// in a form the time fields read ("0800", "800", "8", "8:5"), taken as that
// many hours and minutes. A colon with nothing on one side is half typed.
bool readTypedDuration(const QString &text, int *minutes)
{
    if (kvxParseDuration(text, minutes))
        return true;
    if (text.startsWith(QLatin1Char(':')) || text.endsWith(QLatin1Char(':')))
        return false;
    int hour = 0;
    int minute = 0;
    if (!CWjTimeValidator::split(text, hour, minute))
        return false;
    *minutes = hour * 60 + minute;
    return true;
}
} // namespace

void KVXItemDelegate::setDecimal(QWidget *editor, QAbstractItemModel *model,
                                 const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QString text = line->text();
    double number = 0;
    switch (KVXNumberInput::read(text, decimalRule(), &number)) {
    case KVXNumberInput::Reading::Empty:
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    case KVXNumberInput::Reading::Number:
        model->setData(index, number, Qt::EditRole);
        return;
    case KVXNumberInput::Reading::Refused:
        showInvalidValue(KVXNumberInput::refusal(text, decimalRule()));
        return;
    }
}

bool KVXItemDelegate::setNumber(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index, bool zeroIsEmpty) const
{
    auto *spin = qobject_cast<KVXSpinBox *>(editor);
    if (!spin)
        return false;
    int number = 0;
    switch (spin->readTyped(&number)) {
    case KVXNumberInput::Reading::Empty:
        number = 0;
        break;
    case KVXNumberInput::Reading::Number:
        break;
    case KVXNumberInput::Reading::Refused: {
        const QString refused = spin->hasRefusal() ? spin->refusedText() : spin->typedText();
        spin->forgetRefusal();
        showInvalidValue(KVXNumberInput::refusal(refused, spin->rule()));
        return false;
    }
    }
    model->setData(index, zeroIsEmpty && number == 0 ? QVariant() : QVariant(number), Qt::EditRole);
    return true;
}

void KVXItemDelegate::setEquipmentTime(QWidget *editor, QAbstractItemModel *model,
                                       const QModelIndex &index, int type) const
{
    auto *timeEdit = qobject_cast<KVXTimeEdit *>(editor);
    if (!timeEdit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const QTime previous = index.data(Qt::EditRole).toTime();
    const QTime time = timeEdit->timeOrNull();
    if (time == previous || (!time.isValid() && !previous.isValid()))
        return;
    model->setData(index, time.isValid() ? QVariant(time) : QVariant(), Qt::EditRole);
    const bool wasEmpty = !previous.isValid();
    const bool isEmpty = !time.isValid();
    if (wasEmpty && isEmpty)
        return;
    auto *sql = qobject_cast<KVXSqlTableModel *>(model);
    if (!sql || sql->tableName() != QLatin1String("entry_equipment"))
        return;
    const int row = index.row();
    const QString other
        = type == EquipmentEntryTime ? QStringLiteral("exit_time") : QStringLiteral("entry_time");
    const QTime otherTime = sql->fieldData(row, other).toTime();
    if (!otherTime.isValid())
        return;
    if (isEmpty) {
        sql->setFieldData(row, other, QVariant());
        sql->setFieldData(row, QStringLiteral("operating_time"), QVariant());
        return;
    }
    const QTime from = type == EquipmentEntryTime ? time : otherTime;
    const QTime to = type == EquipmentEntryTime ? otherTime : time;
    int seconds = from.secsTo(to);
    if (seconds < 0)
        seconds += 86400;
    sql->setFieldData(row, QStringLiteral("operating_time"), seconds / 60);
}

void KVXItemDelegate::setDuration(QWidget *editor, QAbstractItemModel *model,
                                  const QModelIndex &index, int type) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const int old = index.data(Qt::EditRole).toInt();
    const QString text = line->text();
    int minutes = 0;
    if (text.isEmpty()) {
        model->setData(index, QVariant(), Qt::EditRole);
    } else {
        // The editor shows a negative value with its sign; reading it back
        // must give the same value, not the hours minus the minutes.
        if (!readTypedDuration(text, &minutes)) {
            showInvalidValue(
                tr("„%1“ ist keine Dauer und wurde nicht übernommen. Bitte geben Sie die Dauer "
                   "als Stunden und Minuten ein (hh:mm), z. B. 8:00 oder 0800; 45 Minuten sind "
                   "0:45 oder 045.")
                    .arg(text));
            return;
        }
        if (minutes != old)
            model->setData(index, minutes, Qt::EditRole);
    }
    if (type != OperatingTime || minutes == old)
        return;
    // A typed operating time stands for itself, not for the times it came from.
    if (auto *sql = qobject_cast<KVXSqlTableModel *>(model)) {
        sql->setFieldData(index.row(), QStringLiteral("entry_time"), QVariant());
        sql->setFieldData(index.row(), QStringLiteral("exit_time"), QVariant());
    }
}

void KVXItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    int type = 0;
    if (!cellType(index, &type)) {
        if (!setNumber(editor, model, index, false) && !qobject_cast<KVXSpinBox *>(editor))
            QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    switch (type) {
    case PersonPicker:
    case FirmPickerFormat1:
    case FirmPickerFormat2:
    case PersonOrFirmPicker:
        if (auto *picker = qobject_cast<CWjCompanyComboBox *>(editor)) {
            const int current = picker->currentIndex();
            if (current <= 0)
                return;
            const QVariant id = picker->itemData(current, Qt::UserRole);
            // An entry whose company could not be stored has no id to write.
            if (id.isNull() || !id.isValid() || id.toInt() < 0)
                return;
            model->setData(index, id, Qt::EditRole);
            return;
        }
        break;
    case CheckBox:
        if (auto *box = qobject_cast<QCheckBox *>(editor)) {
            model->setData(index, box->isChecked(), Qt::EditRole);
            return;
        }
        break;
    case Date:
    case DateOrEmpty:
        if (auto *date = qobject_cast<KVXDateEdit *>(editor)) {
            const QDate value = type == Date ? date->date() : date->dateOrNull();
            model->setData(index, value.isValid() ? QVariant(value) : QVariant(), Qt::EditRole);
            return;
        }
        break;
    case Time:
    case TimeOrEmpty:
        if (auto *time = qobject_cast<KVXTimeEdit *>(editor)) {
            const QTime value = type == Time ? time->time() : time->timeOrNull();
            model->setData(index, value.isValid() ? QVariant(value) : QVariant(), Qt::EditRole);
            return;
        }
        break;
    case Decimal:
    case DecimalReadOnly:
        setDecimal(editor, model, index);
        return;
    case Hours: {
        const QVariant old = index.data(Qt::EditRole);
        setDecimal(editor, model, index);
        if (index.data(Qt::EditRole) != old)
            emit const_cast<KVXItemDelegate *>(this)->hoursChangedByUser(index);
        return;
    }
    case PersonCount:
        if (qobject_cast<KVXSpinBox *>(editor)) {
            setNumber(editor, model, index, false);
            return;
        }
        break;
    case BreakMinutes:
        if (qobject_cast<KVXSpinBox *>(editor)) {
            if (setNumber(editor, model, index, true))
                emit const_cast<KVXItemDelegate *>(this)->timeRecordingTimeChangedByUser(index,
                                                                                         false);
            return;
        }
        break;
    case TimeRecordingTime:
        if (auto *time = qobject_cast<KVXTimeEdit *>(editor)) {
            const bool wasEmpty = !index.data(Qt::EditRole).toTime().isValid();
            const QTime value = time->timeOrNull();
            model->setData(index, value.isValid() ? QVariant(value) : QVariant(), Qt::EditRole);
            const bool isEmpty = !value.isValid();
            if (!(wasEmpty && isEmpty))
                emit const_cast<KVXItemDelegate *>(this)->timeRecordingTimeChangedByUser(index,
                                                                                         isEmpty);
            return;
        }
        break;
    case EquipmentEntryTime:
    case EquipmentExitTime:
        setEquipmentTime(editor, model, index, type);
        return;
    case OperatingTime:
    case Downtime:
        setDuration(editor, model, index, type);
        return;
    default:
        break;
    }

    switch (family(type)) {
    case TextFamily:
        if (auto *text = qobject_cast<QTextEdit *>(editor)) {
            const QString value = collapseSpaces(text->toPlainText());
            // Passing through an empty cell is no edit of the report.
            if (value == QLatin1String(" ")
                && index.data(Qt::EditRole).toString().trimmed().isEmpty())
                return;
            model->setData(index, value, Qt::EditRole);
            auto *completerEdit = qobject_cast<KVXCompleterTextEdit *>(editor);
            // A lone blank is what an emptied field stores, not a suggestion.
            if (completerEdit && completerEdit->completer() && !value.trimmed().isEmpty())
                completerEdit->completer()->appendEntry(value);
            return;
        }
        break;
    case LineFamily:
    case DocumentFamily:
        if (type == DocumentFileReadOnly)
            break;
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            model->setData(index, line->text(), Qt::EditRole);
            if (auto *completer = qobject_cast<KVXCompleter *>(line->completer()))
                completer->appendEntry(line->text());
            else if (auto *completerLine = qobject_cast<KVXCompleterLineEdit *>(editor)) {
                if (completerLine->completer())
                    completerLine->completer()->appendEntry(line->text());
            }
            return;
        }
        break;
    default:
        break;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void KVXItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    int type = 0;
    if (!cellType(index, &type) || family(type) != TextFamily) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    QRect rect(option.rect.topLeft(),
               QSize(option.rect.width(), qMin(4 * option.rect.height(), 100)));
    if (QWidget *parent = editor->parentWidget()) {
        if (rect.right() > parent->width() - 1)
            rect.setWidth(parent->width() - rect.x());
        if (rect.bottom() > parent->height() - 1)
            rect.setHeight(parent->height() - rect.y());
    }
    editor->setGeometry(rect);
}

namespace {
// The tab widget whose page holds the widget, within its own window.
QTabWidget *enclosingTabWidget(QWidget *widget)
{
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(w->parentWidget()))
            return tabs;
    }
    return nullptr;
}

bool isPageSwitch(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        && (key->modifiers() & Qt::ControlModifier);
}

// Whether the focus went where the view ends the edit: out of the editor and
// whatever it opened (a picker or calendar window is its child).
bool focusLeftEditor(QWidget *editor)
{
    if (editor->isActiveWindow() && QApplication::focusWidget() == editor)
        return false;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == editor)
            return false;
    }
    return true;
}

QCompleter *completerOf(QObject *editor)
{
    if (auto *text = qobject_cast<KVXCompleterTextEdit *>(editor))
        return text->completer();
    if (auto *line = qobject_cast<KVXCompleterLineEdit *>(editor))
        return line->completer();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->completer();
    return nullptr;
}
} // namespace

bool KVXItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The focus went to the editor's own dialog, box or menu: the edit goes
    // on under it and must not be ended by it (see KVXEditorDialogScope).
    if (event->type() == QEvent::FocusOut && KVXEditorDialogScope::isHeld(object))
        return false;
    if (event->type() == QEvent::FocusOut) {
        // The suggestion list opening may take the focus (a window manager
        // activates it): the user is still typing in the cell, which must
        // neither close nor hand its half-typed text to the suggestions.
        QCompleter *completer = completerOf(object);
        auto *ours = qobject_cast<KVXCompleter *>(completer);
        if (ours ? ours->popupHasFocus()
                 : completer && completer->popup() && completer->popup()->isVisible())
            return false;
    }
    // A line edit whose validator holds its text as unfinished ("0800" in a
    // duration, "2400" in a time) would keep Tab and Return to itself, so
    // that the next keys go on into it, and a click elsewhere would close it
    // without a commit. The cell's reading decides instead: it takes what it
    // can read and refuses the rest with a message, and the edit ends as the
    // key or the click asks.
    if (auto *line = qobject_cast<QLineEdit *>(object); line && !line->hasAcceptableInput()) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool plain = !(key->modifiers() & Qt::ControlModifier);
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                emit commitData(line);
                emit closeEditor(line, key->key() == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
                return true;
            }
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                emit commitData(line);
                emit closeEditor(line, SubmitModelCache);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && focusLeftEditor(line)) {
            // The base class closes the editor after this, without a commit
            // of its own for such a text.
            emit commitData(line);
        }
    }
    if (event->type() == QEvent::KeyPress && object->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *editor = static_cast<QWidget *>(object);
        QTabWidget *tabs = isPageSwitch(key) ? enclosingTabWidget(editor) : nullptr;
        if (tabs) {
            // Ctrl+Tab goes to the next page of the form, as it does from
            // any field; the cell keeps what was typed into it.
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(),
                                key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(tabs, &forwarded);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QTextEdit *>(object)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return makes a new line in a text cell; Tab commits and moves to
        // the next cell, which a text edit would otherwise take as a
        // character of its own.
        if (key->key() == Qt::Key_Return)
            return false;
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & Qt::ControlModifier)) {
            auto *editor = static_cast<QWidget *>(object);
            emit commitData(editor);
            emit closeEditor(editor, key->key() == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QSize KVXItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

bool KVXItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QString KVXItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (!value.isValid())
        return QString();
    if (value.type() == QVariant::Double)
        return QLocale().toString(value.toDouble(), 'f', 2);
    return QStyledItemDelegate::displayText(value, locale);
}

void KVXItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    int type = 0;
    const bool typed = cellType(index, &type);
    QStyleOptionViewItem opt(option);
    opt.displayAlignment
        = type == BreakMinutes ? (Qt::AlignTop | Qt::AlignRight) : (Qt::AlignTop | Qt::AlignLeft);

    if (typed && type == Time) {
        const QTime time = index.data(Qt::EditRole).toTime();
        if (time.hour() == 0 && time.minute() == 0) {
            painter->fillRect(option.rect, option.palette.base());
            return;
        }
    }
    if (typed && (type == OperatingTime || type == Downtime)) {
        const int minutes = index.data(Qt::EditRole).toInt();
        QString text;
        if (minutes != 0)
            text = kvxDurationText(minutes);
        else if (isEditable())
            text = QStringLiteral("hh:mm");
        painter->save();
        if (!isEditable())
            painter->fillRect(option.rect, option.palette.midlight());
        QStyleOptionViewItem item(opt);
        initStyleOption(&item, index);
        item.text.clear();
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QPalette::ColorGroup group = QPalette::Disabled;
        if (option.state & QStyle::State_Enabled)
            group = (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
        QPalette::ColorRole role = QPalette::Text;
        if (minutes == 0)
            role = QPalette::Light;
        else if (option.state & QStyle::State_Selected)
            role = QPalette::HighlightedText;
        painter->setPen(option.palette.color(group, role));
        painter->drawText(option.rect, Qt::AlignCenter, text);
        painter->restore();
        return;
    }

    KVXSqlTableModel *model = sqlModel(index.model());
    if (model && model->tableName() == QLatin1String("entry")) {
        KVXDocument *document = model->document();
        KVXAllEntryTableModel *all = document ? document->modelEntryAll() : nullptr;
        const QVariant id = model->fieldData(index.row(), QStringLiteral("id"));
        if (all && id.isValid()) {
            const int row = all->rowById(id.toInt());
            if (row >= 0 && all->fieldData(row, QStringLiteral("locked")).toBool())
                painter->fillRect(option.rect, option.palette.midlight());
        }
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    if (!isEditable() || (typed && (type == NoEditor || type == DocumentFileReadOnly)))
        painter->fillRect(option.rect, option.palette.midlight());
    if (typed
        && (type == PersonPicker || type == FirmPickerFormat1 || type == FirmPickerFormat2
            || type == PersonOrFirmPicker)) {
        // A picked name is one line: wrapped, its second line would be cut by the row's height.
        opt.features &= ~QStyleOptionViewItem::WrapText;
        opt.textElideMode = Qt::ElideRight;
    }
    QStyledItemDelegate::paint(painter, opt, index);
}
