// Reading a cell's editor back into the model, for every kind of value: a
// text read whole or refused with words, never stored as another value.
#include "widgets/kvxitemdelegate.h"

#include "core/kvxduration.h"
#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "core/kvxnumberinput.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxitemdelegate_equipment.h"
#include "widgets/kvxtimeedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

void KVXItemDelegate::showInvalidValue(const QModelIndex &index, const QString &detail) const
{
    QString text = tr("Sie haben einen ungültigen Wert eingegeben.");
    if (!detail.isEmpty()) {
        // Named by its column, as a form's field is named by its label:
        // the box hides the table, and a row holds several numbers.
        const QString column = index.isValid()
            ? index.model()
                  ->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole)
                  .toString()
                  .simplified()
            : QString();
        text += QStringLiteral("\n\n")
            + (column.isEmpty() ? detail : column + QStringLiteral(": ") + detail);
    }
    // Told once the commit is over: a box taking the focus in the middle of
    // it would end the edit a second time, with its editor already on its
    // way out. The keys typed on after the key that ended the edit are the
    // box's, as for a refused date or time.
    KVXKeysAhead::openLater(QApplication::focusWidget(), const_cast<KVXItemDelegate *>(this),
                            [text] { KVXMessage::warning(nullptr, tr("Warnung"), text); });
}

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
        showInvalidValue(index, KVXNumberInput::refusal(text, decimalRule()));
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
        showInvalidValue(index, KVXNumberInput::refusal(refused, spin->rule()));
        return false;
    }
    }
    model->setData(index, zeroIsEmpty && number == 0 ? QVariant() : QVariant(number), Qt::EditRole);
    return true;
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
    switch (KVXNumberInput::readDuration(text, &minutes)) {
    case KVXNumberInput::Reading::Empty:
        model->setData(index, QVariant(), Qt::EditRole);
        break;
    case KVXNumberInput::Reading::Number:
        if (minutes != old)
            model->setData(index, minutes, Qt::EditRole);
        break;
    case KVXNumberInput::Reading::Refused:
        showInvalidValue(index, KVXNumberInput::durationRefusal(text));
        return;
    }
    if (type != OperatingTime || minutes == old)
        return;
    KVXEquipmentRow::forgetTimes(model, index.row());
}

void KVXItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    // Committing what the cell showed is no edit: its shown text may be the
    // stored value rounded (2.125 as "2,13"), cut (a time's seconds) or a
    // value the editor would now refuse, and a cell the user only passed
    // through keeps what it holds, and what other cells made of it.
    // A name typed into a picker that no entry has is offered as a new one
    // however the edit ends, never dropped with it.
    if (auto *picker = qobject_cast<CWjCompanyComboBox *>(editor);
        picker && picker->offerTypedNameAfterEdit(index))
        return;
    if (leftAsShown(editor))
        return;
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
        if (auto *time = qobject_cast<KVXTimeEdit *>(editor)) {
            KVXEquipmentRow::writeTime(model, index, type == EquipmentEntryTime,
                                       time->timeOrNull());
            return;
        }
        break;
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
