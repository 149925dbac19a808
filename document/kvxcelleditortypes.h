#ifndef KVXCELLEDITORTYPES_H
#define KVXCELLEDITORTYPES_H

// The cell editors a column of a document table can ask for. The editors
// themselves are built by the delegates one floor up; the types live here so
// that the section catalogue names each column's editor beside its other
// facts. KVXItemDelegate takes them over as its own.
struct KVXCellEditorTypes
{
    enum EditorType {
        PersonPicker = 1,
        FirmPickerFormat1 = 2,
        FirmPickerFormat2 = 3,
        CheckBox = 4,
        PersonTypeLine = 5,
        MeasureText = 6,
        MaterialText = 7,
        ProcessLine = 8,
        NoteLine = 9,
        ConditionsLine = 10,
        WorkflowLine = 11,
        DescriptionText = 12,
        Date = 13,
        Time = 14,
        PersonCount = 15,
        NoEditor = 16,
        PersonOrFirmPicker = 17,
        ObstructionText = 18,
        DeficiencyText = 19,
        DelayText = 20,
        AcceptanceText = 21,
        AdditionalServiceText = 22,
        DirectiveText = 23,
        AttendeeCommentText = 24,
        WorkforceCommentText = 25,
        DeliveryNumberLine = 26,
        DeliveryIndexLine = 27,
        DeliveryCommentLine = 28,
        SpareLine = 29,
        PhotoCommentLine = 30,
        DocumentFile = 31,
        DocumentFileReadOnly = 32,
        LocationLine = 33,
        KksLine = 34,
        DateOrEmpty = 35,
        TelephoneNoticeText = 36,
        ConcernText = 37,
        ReadOnlyLine = 38,
        Decimal = 39,
        TimeOrEmpty = 40,
        DecimalReadOnly = 41,
        BreakMinutes = 42,
        Hours = 43,
        TimeRecordingTime = 44,
        UnitLine = 45,
        EquipmentLine = 46,
        EquipmentEntryTime = 47,
        EquipmentExitTime = 48,
        OperatingTime = 49,
        Downtime = 50
    };
};

#endif // KVXCELLEDITORTYPES_H
