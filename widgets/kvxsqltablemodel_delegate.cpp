// Which cell editor each column of a table gets: first by the column's value
// type and display kind, then by a fixed list per report table, which wins.
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxitemdelegatebase.h"

namespace {
struct FieldEditor
{
    const char *table;
    const char *field;
    int editorType;
};

// Description columns of progress and task tables depend on the section.
int descriptionEditor(const QString &table, int sectionId)
{
    if (table == QLatin1String("entry_task")) {
        switch (sectionId) {
        case 5:
            return 22;
        case 6:
            return 23;
        default:
            return 12;
        }
    }
    switch (sectionId) {
    case 1:
        return 18;
    case 2:
        return 19;
    case 3:
        return 20;
    case 4:
        return 21;
    default:
        return 12;
    }
}

const FieldEditor fieldEditors[] = {
    { "entry_attendee", "comment", 24 },
    { "entry_workforce", "comment", 25 },
    { "entry_workforce", "person_count", 38 },
    { "entry_workforce", "person_type", 38 },
    { "entry_workforce", "man_hours", 38 },
    { "entry_task", "description", 0 }, // by section
    { "entry_progress", "description", 0 }, // by section
    { "entry_progress", "date", 35 },
    { "entry_constructionmeasure", "description", 6 },
    { "entry_constructionmaterial", "material", 7 },
    { "entry_constructionmaterial", "quantity", 39 },
    { "entry_constructionmaterial", "unit", 45 },
    { "entry_constructionmaterial", "process", 8 },
    { "entry_constructionmaterial", "note", 9 },
    { "entry_constructionmaterial", "conditions", 10 },
    { "entry_constructionmaterial", "workflow", 11 },
    { "entry_constructionmaterial", "document", 31 },
    { "entry_scheduleddelivery", "document", 31 },
    { "entry_scheduleddelivery", "deliverynumber", 26 },
    { "entry_scheduleddelivery", "deliveryindex", 27 },
    { "entry_scheduleddelivery", "comment", 28 },
    { "entry_photo", "comment", 30 },
    { "entry_telephone_notice", "description", 36 },
    { "entry_concern", "description", 37 },
    { "entry_time_recording", "person_count", 15 },
    { "entry_time_recording", "person_type", 5 },
    { "entry_time_recording", "time_from", 44 },
    { "entry_time_recording", "time_to", 44 },
    { "entry_time_recording", "breaks", 42 },
    { "entry_time_recording", "hours", 43 },
    { "entry_equipment", "equipment", 46 },
    { "entry_equipment", "operating_zone", 46 },
    { "entry_equipment", "downtime_reasons", 46 },
    { "entry_equipment", "comment", 46 },
    { "entry_equipment", "entry_time", 47 },
    { "entry_equipment", "exit_time", 48 },
    { "entry_equipment", "operating_time", 49 },
    { "entry_equipment", "downtime", 50 },
};

int editorForValueType(int type)
{
    switch (type) {
    case QVariant::Bool:
        return 4;
    case QVariant::Date:
        return 13;
    case QVariant::Time:
        return 14;
    default:
        return 0;
    }
}

int editorForDisplay(int display)
{
    switch (display) {
    case KVXSqlTableModel::CompanyList1Format2:
        return 1;
    case KVXSqlTableModel::CompanyList2Format1:
        return 2;
    case KVXSqlTableModel::CompanyList2Format2:
        return 3;
    case KVXSqlTableModel::NoText:
        return 16;
    case KVXSqlTableModel::AnyCompanyListFormat2:
        return 17;
    case KVXSqlTableModel::LocationChoice:
        return 33;
    case KVXSqlTableModel::KksChoice:
        return 34;
    default:
        return 0;
    }
}
} // namespace

KVXItemDelegateBase *KVXSqlTableModel::createItemDelegate(int tabIndex)
{
    KVXItemDelegateBase *delegate = KVXItemDelegateBase::create(tabIndex, this);
    connect(delegate, &KVXItemDelegateBase::hoursChangedByUser, this,
            &KVXSqlTableModel::slotHoursChangedByUser);
    connect(delegate, &KVXItemDelegateBase::timeRecordingTimeChangedByUser, this,
            &KVXSqlTableModel::slotTimeRecordingTimeChangedByUser);
    m_checkStatesEditable = true;

    for (auto it = m_fieldTypes.cbegin(); it != m_fieldTypes.cend(); ++it) {
        if (const int editor = it.key() >= 0 ? editorForValueType(it.value()) : 0)
            delegate->setColumnType(it.key(), editor);
    }
    for (auto it = m_fieldDisplays.cbegin(); it != m_fieldDisplays.cend(); ++it) {
        if (const int editor = it.key() >= 0 ? editorForDisplay(it.value()) : 0)
            delegate->setColumnType(it.key(), editor);
    }
    const QString table = tableName();
    for (const FieldEditor &entry : fieldEditors) {
        if (table != QLatin1String(entry.table))
            continue;
        const QString field = QString::fromLatin1(entry.field);
        const int editor
            = entry.editorType ? entry.editorType : descriptionEditor(table, sectionId);
        delegate->setFieldType(this, field, editor);
    }
    return delegate;
}
