// Creating a cell's editor for its type and filling it with the cell's value.
#include "widgets/kvxitemdelegate.h"

#include "core/kvxduration.h"
#include "core/kvxnumberinput.h"
#include "document/kvxcompanyformatrow.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxfilelineedit.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxtimeedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QPointer>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// Set on a text cell's editor once it holds the cell's value.
const char *const TextCellFilled = "kvxTextCellFilled";
// The bounds of the whole-number cells, named to the user when a typed
// number is beyond them: a crew's persons and a day's breaks in minutes.
constexpr int MostPersons = 99999;
constexpr int MinutesOfADay = 24 * 60;
// Any other whole-number cell (a material's °C): as many digits either way,
// a range a person reads where the int's own ends are ten-digit numbers.
constexpr int MostWholeNumber = 99999;
// What the editor showed when it was last filled from its cell.
const char *const ShownState = "kvxShownState";

// The document the cell belongs to; none for a model of no document.
KVXDocument *cellDocument(const QModelIndex &index)
{
    KVXSqlTableModel *model = KVXItemDelegate::sqlModel(index.model());
    return model ? model->document() : nullptr;
}
} // namespace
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
            // Found by the person's and the firm's name too, wherever the
            // output format puts them.
            QStringList names;
            const QString first
                = list.model->fieldData(row, QStringLiteral("firstname")).toString();
            const QString last = list.model->fieldData(row, QStringLiteral("lastname")).toString();
            for (const QString &name :
                 { first, last, first + QLatin1Char(' ') + last,
                   list.model->fieldData(row, QStringLiteral("company")).toString() }) {
                if (!name.trimmed().isEmpty())
                    names << name.trimmed();
            }
            picker->setItemData(picker->count() - 1, names, CWjCompanyComboBox::NamesRole);
        }
    }
}

void KVXItemDelegate::commitOnCompletion(QCompleter *completer, QWidget *editor) const
{
    if (!completer)
        return;
    if (auto *ours = qobject_cast<KVXCompleter *>(completer))
        ours->setLeavesCellByTab(true);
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
        // Letters chose an entry where the cell held none of the list's, and
        // Escape took it back: the cell holds again what it held.
        connect(picker, &CWjCompanyComboBox::choiceDropped, this,
                [cell, before = index.data(Qt::EditRole)] {
                    if (cell.isValid() && cell.data(Qt::EditRole) != before)
                        const_cast<QAbstractItemModel *>(cell.model())
                            ->setData(cell, before, Qt::EditRole);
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
        editor->setRange(0, MostPersons);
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
        editor->setRange(0, MinutesOfADay);
        editor->setSingleStep(5);
        editor->setSuffix(tr(" min"));
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        return editor;
    }
    case DurationFamily: {
        auto *editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignCenter);
        // No validator: one would drop the keys it cannot take and join the
        // digits left ("1,5" became 15:00); the whole text is read at the
        // commit instead.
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
        whole->setRange(qMax(spin->minimum(), -MostWholeNumber),
                        qMin(spin->maximum(), MostWholeNumber));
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
    fillEditor(editor, index);
    editor->setProperty(ShownState, shownState(editor));
}

void KVXItemDelegate::fillEditor(QWidget *editor, const QModelIndex &index) const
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
            // A quantity opens as the cell shows it: a small one is no 0,00
            // and a text typed in an older version is no empty field, so an
            // edit starts from what the user read.
            if (type == Decimal) {
                line->setText(shownText(index));
                return;
            }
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

QVariant KVXItemDelegate::shownState(QWidget *editor)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        return spin->text();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(editor))
        return text->toPlainText();
    if (auto *picker = qobject_cast<QComboBox *>(editor))
        return QVariantList { picker->currentIndex(), picker->currentText() };
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        return int(box->checkState());
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor) : QVariant();
}

bool KVXItemDelegate::leftAsShown(QWidget *editor)
{
    const QVariant shown = editor->property(ShownState);
    if (!shown.isValid() || shown != shownState(editor))
        return false;
    // A text refused as the edit ended puts the number back in the box;
    // the refusal is still to be said.
    auto *spin = qobject_cast<KVXSpinBox *>(editor);
    return !spin || !spin->hasRefusal();
}
