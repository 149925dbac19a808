#ifndef KVXSQLTABLEMODEL_H
#define KVXSQLTABLEMODEL_H

#include "core/kvxerror.h"

#include <QHash>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QVariant>
#include <QVector>

class KVXDocument;
class QMimeData;

// The one model class behind every table of the open document. Every model is
// made and owned by KVXDocument and runs in the manual-submit strategy: edits
// stay in the buffer until this class's submitAll writes them.
class KVXSqlTableModel : public QSqlTableModel
{
    Q_OBJECT

public:
    enum TableKind {
        Workforce = 0,
        Delay = 1,
        Obstruction = 2,
        Deficiency = 3,
        Acceptance = 4,
        PhotoProgress = 5,
        PhotoDeficiency = 6,
        PhotoObstruction = 7,
        Directive = 8,
        AuxiliaryService = 9,
        ConstructionMeasure = 10,
        ConstructionMaterial = 11,
        ScheduledDelivery = 12,
        Meta = 13,
        Kvx = 14,
        AddressList = 15,
        Company1 = 16,
        Company2 = 17,
        AddressListItem = 18,
        Attendee = 19,
        TelephoneNotice = 20,
        Concern = 21,
        AllEntries = 22,
        TimeRecording = 23,
        Equipment = 24,
        PhotoConstructionMeasure = 25,
        PhotoConstructionMaterial = 26
    };
    Q_ENUM(TableKind)

    // The last failed select or submit as the error value the window shows,
    // with userText in front of the driver's words; no error after a success.
    // lastErrorText is the driver's words alone, for messages that embed them.
    KVXError storeError(const QString &userText = QString()) const;
    QString lastErrorText() const;
    // The column's field name (empty past the last column) and a row's value
    // as the store holds it, buffered edits included.
    QString columnField(int column) const;
    QVariant storedValue(int row, int column) const;
    QVariant storedValue(int row, const QString &field) const;

    enum DisplayKind {
        CompanyList1Format2 = 1,
        CompanyList2Format1 = 2,
        CompanyList2Format2 = 3,
        NoText = 4,
        AnyCompanyListFormat2 = 5,
        LocationChoice = 6,
        KksChoice = 7,
        Minutes = 8
    };
    Q_ENUM(DisplayKind)

    KVXSqlTableModel(int kind, KVXDocument *document, QSqlDatabase db);

    static QString kindName(int kind);

    int kind() const { return m_kind; }
    KVXDocument *document() const { return m_document; }

    // Read by the cell-editor set-up of the views; 0 unless the document sets it.
    int sectionId = 0;

    void setFieldType(const QString &field, int type);
    void setColumnType(int column, int type);
    void setFieldDisplay(const QString &field, int display);
    bool setFieldHeaderData(const QString &field, Qt::Orientation orientation,
                            const QVariant &value, int role = Qt::EditRole);
    // 0 (QVariant::Invalid) when the column has no type or display kind.
    int columnType(int column) const { return m_fieldTypes.value(column, 0); }
    // Column -> value type, and column -> display kind, of the typed columns.
    const QMap<int, int> &columnTypes() const { return m_fieldTypes; }
    const QMap<int, int> &columnDisplays() const { return m_fieldDisplays; }

    bool checkStatesEditable() const { return m_checkStatesEditable; }
    void setCheckStatesEditable(bool editable) { m_checkStatesEditable = editable; }

    void fetchAll();
    using QSqlTableModel::rowCount;
    int rowCount(const QModelIndex &parent, bool fetchAllRows);

    QModelIndex cellIndex(int row, int column) const;
    // A cell of a row and column known to exist, without the bounds check of
    // index(), which counts the pending rows on every call.
    QVariant knownCellData(int row, int column, int role = Qt::EditRole) const
    {
        return data(createIndex(row, column), role);
    }
    QModelIndex fieldModelIndex(int row, const QString &field) const;
    QVariant fieldData(int row, const QString &field, int role = Qt::EditRole) const;
    bool setFieldData(int row, const QString &field, const QVariant &value,
                      int role = Qt::EditRole);

    int rowById(int id);
    int rowByKey(int id);
    QModelIndex indexById(int id, const QString &field);
    QVariant dataById(int id, const QString &field, int role = Qt::EditRole);
    bool setDataById(int id, const QString &field, const QVariant &value, int role = Qt::EditRole);
    int maxId();
    int maxPos();

    int appendRow(const QHash<QString, QVariant> &values);
    // Called by the id generator while a row is being inserted: the table has
    // no id left, so the insertion under way is taken back and fails.
    void refuseInsert() { m_insertRefused = true; }
    bool submitAll();

    // Rows of a finished report: while set, edits, new rows and removals are
    // refused (the document lifts it for its own passes). In the all-reports
    // model a locked row refuses them by itself, except in "locked" and "number".
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    bool isCellReadOnly(const QModelIndex &index) const;
    bool isRowReadOnly(int row) const;

    void collectCompanyIds(QMap<int, int> &companyMap);
    void replaceCompanyIds(const QMap<int, int> &companyMap);

    // The rows a company list shows: the companies it lists now, or those
    // and the copies frozen into finished reports. A change re-reads the
    // rows, so buffered edits are stored first; false when they could not
    // be, and the rows stay as they were. A model of another table is left
    // alone.
    enum class CompanyRows { Listed, WithFrozenCopies };
    bool showCompanyRows(CompanyRows rows);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Drag and drop of report-table rows (kvxsqltablemodel_dragdrop.cpp).
    QString mimeType() const;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

    // A workforce row's time records leave the file together with the row
    // (kvxsqltablemodel_workforce.cpp). Removes the records of that workforce
    // row from the report's time recording and stores that removal.
    bool removeTimeRecords(int workforceId, int entryId);
    // The time recording shows the records of the whole report, or of one
    // of its workforce rows. A change re-reads the rows; what is buffered is
    // dropped.
    void showTimeRecords(int entryId);
    void showTimeRecords(int entryId, int workforceId);

protected:
    bool deleteRowFromTable(int row) override;
    bool insertRowIntoTable(const QSqlRecord &values) override;
    // The select of this table with the columns `leftOut` names selected as
    // NULL: for texts that may hold megabytes, which SQLite would read whole
    // even to cut a start of them, at every select.
    QString selectStatementWithout(bool (*leftOut)(const QString &field)) const;

signals:
    void update_header();
    void setItemFocus(int row, int column);
    void setItemFocus(const QModelIndex &index);
    void reselectRows(int firstRow, int count);
    void timeRecordingTimeChangedByUser(const QModelIndex &index, bool fromChanged);
    void hoursChangedByUser(const QModelIndex &index);
    void calculateHours4TimeRecording();

public slots:
    void slotHoursChangedByUser(const QModelIndex &index);
    void slotTimeRecordingTimeChangedByUser(const QModelIndex &index, bool fromChanged);

private:
    QVariant displayText(int display, const QVariant &value) const;
    bool companyIdColumnIsInt() const;
    bool replaceCompanyIdsInSql(const QMap<int, int> &companyMap);
    bool isRequiredColumn(int column) const;
    int dropSourceRow(const QByteArray &bytes);
    bool dropTypesMatch(const QByteArray &bytes, int targetRow) const;
    bool dropCopy(const QByteArray &bytes, const QModelIndex &target);
    bool dropRowMove(const QByteArray &bytes, const QModelIndex &target);
    bool dropPhotoBlock(const QByteArray &bytes, const QModelIndex &target);

    KVXDocument *m_document;
    QMap<int, int> m_fieldTypes;
    QMap<int, int> m_fieldDisplays;
    bool m_checkStatesEditable = false;
    bool m_writing = false;
    mutable QVector<bool> m_requiredColumns;
    int m_kind;
    bool m_readOnly = false;
    // Set while a drop moves a row by deleting and re-inserting it, so that a
    // workforce row keeps its time records.
    bool m_movingRows = false;
    bool m_insertRefused = false;
};

#endif // KVXSQLTABLEMODEL_H
