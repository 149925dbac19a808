// Which cell editor each column of a table gets: first by the column's value
// type and display kind, then by the report section's own list, which wins.
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxitemdelegate.h"

namespace {
// Zero means the value type asks for no editor of its own, and forModel then sets nothing for the
// column.
int editorForValueType(int type)
{
    switch (type) {
    case QVariant::Bool:
        return KVXItemDelegate::CheckBox;
    case QVariant::Date:
        return KVXItemDelegate::Date;
    case QVariant::Time:
        return KVXItemDelegate::Time;
    default:
        return 0;
    }
}

// Display kinds outside this list give zero too, which leaves the editor chosen from the value
// type in place.
int editorForDisplay(int display)
{
    switch (display) {
    case KVXSqlTableModel::CompanyList1Format2:
        return KVXItemDelegate::PersonPicker;
    case KVXSqlTableModel::CompanyList2Format1:
        return KVXItemDelegate::FirmPickerFormat1;
    case KVXSqlTableModel::CompanyList2Format2:
        return KVXItemDelegate::FirmPickerFormat2;
    case KVXSqlTableModel::NoText:
        return KVXItemDelegate::NoEditor;
    case KVXSqlTableModel::AnyCompanyListFormat2:
        return KVXItemDelegate::PersonOrFirmPicker;
    case KVXSqlTableModel::LocationChoice:
        return KVXItemDelegate::LocationLine;
    case KVXSqlTableModel::KksChoice:
        return KVXItemDelegate::KksLine;
    default:
        return 0;
    }
}
} // namespace

// Wires the delegate to the model, then assigns editors in three passes whose order matters, since
// a later one is meant to override an earlier one: a Date column displayed as NoText is given Date
// first, then NoEditor.
KVXItemDelegate *KVXItemDelegate::forModel(KVXSqlTableModel *model, int tabIndex)
{
    auto *delegate = new KVXItemDelegate(tabIndex, model);
    connect(delegate, &KVXItemDelegateBase::hoursChangedByUser, model,
            &KVXSqlTableModel::slotHoursChangedByUser);
    // Sent by setModelData for break minutes as well as recorded times; its flag is true only when
    // a time was emptied.
    connect(delegate, &KVXItemDelegateBase::timeRecordingTimeChangedByUser, model,
            &KVXSqlTableModel::slotTimeRecordingTimeChangedByUser);
    // A view with these editors ticks the yes/no columns in their cells.
    model->setCheckStatesEditable(true);

    const QMap<int, int> &types = model->columnTypes();
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        // Negative keys are skipped just like types without an editor.
        if (const int editor = it.key() >= 0 ? editorForValueType(it.value()) : 0)
            delegate->setColumnType(it.key(), editor);
    }
    const QMap<int, int> &displays = model->columnDisplays();
    for (auto it = displays.cbegin(); it != displays.cend(); ++it) {
        if (const int editor = it.key() >= 0 ? editorForDisplay(it.value()) : 0)
            delegate->setColumnType(it.key(), editor);
    }
    const int section = KVXReportSections::indexOfKind(model->kind());
    // The section's list names its columns by field; a negative index means the kind has no
    // section and must not reach at().
    if (section >= 0) {
        for (const KVXReportSections::EditedColumn &column : KVXReportSections::at(section).editors)
            delegate->setFieldType(model, QString::fromLatin1(column.field), column.editor);
    }
    return delegate;
}
