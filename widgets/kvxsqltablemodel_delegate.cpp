// Which cell editor each column of a table gets: first by the column's value
// type and display kind, then by a fixed list per report table, which wins.
// The model's part that makes the delegate lives here, on the floor of the
// delegates, so the model needs no factory to reach up for them.
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxitemdelegate.h"

namespace {
// One row of the fixed list: a table, one of its columns and the editor to use there. As 0 stands
// for a choice made at run time, a row cannot ask for an editor whose own value is 0.
struct FieldEditor
{
    const char *table;
    const char *field;
    int editorType; // 0: by the section
};

// Description columns of progress and task tables depend on the section.
int descriptionEditor(const QString &table, int sectionId)
{
    // The same section number means different editors in the two lists: section 5 gives
    // AdditionalServiceText here but DescriptionText below, and section 1 gives DescriptionText
    // here but ObstructionText below. Every table other than entry_task takes the second list.
    if (table == QLatin1String("entry_task")) {
        switch (sectionId) {
        case 5:
            return KVXItemDelegate::AdditionalServiceText;
        case 6:
            return KVXItemDelegate::DirectiveText;
        default:
            return KVXItemDelegate::DescriptionText;
        }
    }
    switch (sectionId) {
    case 1:
        return KVXItemDelegate::ObstructionText;
    case 2:
        return KVXItemDelegate::DeficiencyText;
    case 3:
        return KVXItemDelegate::DelayText;
    case 4:
        return KVXItemDelegate::AcceptanceText;
    default:
        return KVXItemDelegate::DescriptionText;
    }
}

// Names must match the table and column exactly. A table without rows keeps the editors found by
// value type and display. A new row with 0 for a table other than entry_task would get the section
// list of entry_progress, so such a table needs its own branch in descriptionEditor.
const FieldEditor fieldEditors[] = {
    { "entry_attendee", "comment", KVXItemDelegate::AttendeeCommentText },
    { "entry_workforce", "comment", KVXItemDelegate::WorkforceCommentText },
    { "entry_workforce", "person_count", KVXItemDelegate::ReadOnlyLine },
    { "entry_workforce", "person_type", KVXItemDelegate::ReadOnlyLine },
    { "entry_workforce", "man_hours", KVXItemDelegate::ReadOnlyLine },
    { "entry_task", "description", 0 }, // by section
    { "entry_progress", "description", 0 }, // by section
    { "entry_progress", "date", KVXItemDelegate::DateOrEmpty },
    { "entry_constructionmeasure", "description", KVXItemDelegate::MeasureText },
    { "entry_constructionmaterial", "material", KVXItemDelegate::MaterialText },
    { "entry_constructionmaterial", "quantity", KVXItemDelegate::Decimal },
    { "entry_constructionmaterial", "unit", KVXItemDelegate::UnitLine },
    { "entry_constructionmaterial", "process", KVXItemDelegate::ProcessLine },
    { "entry_constructionmaterial", "note", KVXItemDelegate::NoteLine },
    { "entry_constructionmaterial", "conditions", KVXItemDelegate::ConditionsLine },
    { "entry_constructionmaterial", "workflow", KVXItemDelegate::WorkflowLine },
    { "entry_constructionmaterial", "document", KVXItemDelegate::DocumentFile },
    { "entry_scheduleddelivery", "document", KVXItemDelegate::DocumentFile },
    { "entry_scheduleddelivery", "deliverynumber", KVXItemDelegate::DeliveryNumberLine },
    { "entry_scheduleddelivery", "deliveryindex", KVXItemDelegate::DeliveryIndexLine },
    { "entry_scheduleddelivery", "comment", KVXItemDelegate::DeliveryCommentLine },
    { "entry_photo", "comment", KVXItemDelegate::PhotoCommentLine },
    { "entry_telephone_notice", "description", KVXItemDelegate::TelephoneNoticeText },
    { "entry_concern", "description", KVXItemDelegate::ConcernText },
    { "entry_time_recording", "person_count", KVXItemDelegate::PersonCount },
    { "entry_time_recording", "person_type", KVXItemDelegate::PersonTypeLine },
    { "entry_time_recording", "time_from", KVXItemDelegate::TimeRecordingTime },
    { "entry_time_recording", "time_to", KVXItemDelegate::TimeRecordingTime },
    { "entry_time_recording", "breaks", KVXItemDelegate::BreakMinutes },
    { "entry_time_recording", "hours", KVXItemDelegate::Hours },
    { "entry_equipment", "equipment", KVXItemDelegate::EquipmentLine },
    { "entry_equipment", "operating_zone", KVXItemDelegate::EquipmentLine },
    { "entry_equipment", "downtime_reasons", KVXItemDelegate::EquipmentLine },
    { "entry_equipment", "comment", KVXItemDelegate::EquipmentLine },
    { "entry_equipment", "entry_time", KVXItemDelegate::EquipmentEntryTime },
    { "entry_equipment", "exit_time", KVXItemDelegate::EquipmentExitTime },
    { "entry_equipment", "operating_time", KVXItemDelegate::OperatingTime },
    { "entry_equipment", "downtime", KVXItemDelegate::Downtime },
};

// Returns 0 for a type that asks for no particular editor; the caller then sets nothing for the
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

// Here too 0 means no choice, whereas NoEditor is a choice that has to reach the delegate. Its
// value must therefore differ from 0, or createItemDelegate would skip it.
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

// Makes three passes from the general to the specific, each handing its editors to the delegate
// after the one before. A Date column shown as LocationChoice is first given Date, then
// LocationLine. Types, displays, table name and section are read once, so they must be set before
// this call; a later change does not reach a delegate already made.
KVXItemDelegateBase *KVXSqlTableModel::createItemDelegate(int tabIndex)
{
    auto *delegate = new KVXItemDelegate(tabIndex, this);
    connect(delegate, &KVXItemDelegateBase::hoursChangedByUser, this,
            &KVXSqlTableModel::slotHoursChangedByUser);
    connect(delegate, &KVXItemDelegateBase::timeRecordingTimeChangedByUser, this,
            &KVXSqlTableModel::slotTimeRecordingTimeChangedByUser);
    // Kept on the model rather than on the delegate, and nothing in this method turns it off
    // again.
    m_checkStatesEditable = true;

    for (auto it = m_fieldTypes.cbegin(); it != m_fieldTypes.cend(); ++it) {
        // A negative key names no column; Qt's fieldIndex, for one, gives -1 for an unknown field
        // name. Such entries are passed over, as are types without an editor of their own.
        if (const int editor = it.key() >= 0 ? editorForValueType(it.value()) : 0)
            delegate->setColumnType(it.key(), editor);
    }
    for (auto it = m_fieldDisplays.cbegin(); it != m_fieldDisplays.cend(); ++it) {
        // A display kind that yields 0 leaves the column's editor from the first pass in place
        // instead of clearing it.
        if (const int editor = it.key() >= 0 ? editorForDisplay(it.value()) : 0)
            delegate->setColumnType(it.key(), editor);
    }
    const QString table = tableName();
    for (const FieldEditor &entry : fieldEditors) {
        // The loop does not stop at a match, since a table has one row per column and may have
        // several.
        if (table != QLatin1String(entry.table))
            continue;
        const QString field = QString::fromLatin1(entry.field);
        // For section 6 the description of entry_task becomes DirectiveText, while that of
        // entry_progress falls to DescriptionText. Rows with an editor of their own ignore the
        // section.
        const int editor
            = entry.editorType ? entry.editorType : descriptionEditor(table, sectionId);
        // Unlike the two passes above, this one names the column by its field and hands over the
        // model, so the list needs no column numbers.
        delegate->setFieldType(this, field, editor);
    }
    return delegate;
}
