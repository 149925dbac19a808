// Drag and drop of report-table rows. The payload names rows of the model
// that made it, so a drop is only meaningful within that model (the views of
// one report's table, the enlarged view included). A drop rewrites rows in
// the file at once; every way out refuses before it writes when the payload
// does not name rows of this model.
#include "document/kvxsqltablemodel.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"

#include <QDataStream>
#include <QMimeData>
#include <QSignalBlocker>
#include <QSqlRecord>

#include <algorithm>

namespace {
const QString PhotoTable = QStringLiteral("entry_photo");
const QString WorkforceTable = QStringLiteral("entry_workforce");
const QString TimeRecordingTable = QStringLiteral("entry_time_recording");

// The report tables whose rows are copied onto one another and moved one at
// a time; photos move as blocks instead.
bool isRowTable(const QString &table)
{
    return table != PhotoTable && KVXReportSections::isSectionTable(table);
}

// Progress and task rows carry their kind, so a deficiency never lands on a delay.
bool carriesType(const QString &table)
{
    return table == QLatin1String("entry_progress") || table == QLatin1String("entry_task");
}

bool toRow(const QByteArray &text, int *row)
{
    bool ok = false;
    *row = text.toInt(&ok, 10);
    return ok;
}

// Fields a copy leaves as the target has them.
bool keepsTargetValue(const QString &table, const QString &field)
{
    if (field == QLatin1String("id") || field == QLatin1String("entry_id"))
        return true;
    if (table == TimeRecordingTable)
        return field == QLatin1String("workforce_id");
    if (table == WorkforceTable)
        return field == QLatin1String("person_count") || field == QLatin1String("person_type")
            || field == QLatin1String("man_hours") || field == QLatin1String("pos");
    return false;
}

// Keeps the model's own signals quiet while a drop rewrites rows one step at a
// time. Storing selects the rows anew behind the views' backs, so once the
// drop is over they are told that the rows were laid out again.
class QuietDrop
{
public:
    explicit QuietDrop(KVXSqlTableModel *model)
        : m_model(model)
        , m_blocker(model)
    {
    }
    ~QuietDrop() { finish(); }
    QuietDrop(const QuietDrop &) = delete;
    QuietDrop &operator=(const QuietDrop &) = delete;

    void submit()
    {
        m_model->submitAll();
        m_stored = true;
    }
    void finish()
    {
        m_blocker.unblock();
        if (m_stored) {
            m_stored = false;
            emit m_model->layoutAboutToBeChanged();
            emit m_model->layoutChanged();
        }
    }

private:
    KVXSqlTableModel *m_model;
    QSignalBlocker m_blocker;
    bool m_stored = false;
};
} // namespace

QString KVXSqlTableModel::mimeType() const
{
    return QStringLiteral("application/vnd.werkjournal2.") + tableName();
}

QStringList KVXSqlTableModel::mimeTypes() const
{
    return { mimeType() };
}

QMimeData *KVXSqlTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    const QString table = tableName();
    const QModelIndex first = indexes.first();
    QByteArray payload;
    if (table == PhotoTable) {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        for (const QModelIndex &index : indexes) {
            if (index.column() == 5)
                stream << QByteArray::number(index.row());
        }
    } else if (carriesType(table)) {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream << QByteArray::number(first.row())
               << QByteArray::number(fieldData(first.row(), QStringLiteral("type")).toInt());
    } else {
        payload = QByteArray::number(first.row());
    }
    auto *mime = new QMimeData;
    mime->setData(mimeType(), payload);
    return mime;
}

Qt::DropActions KVXSqlTableModel::supportedDropActions() const
{
    if (tableName() == PhotoTable)
        return Qt::MoveAction;
    return Qt::CopyAction | Qt::MoveAction;
}

bool KVXSqlTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                    const QModelIndex &parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    const QString type = mimeType();
    if (!data || !data->hasFormat(type))
        return false;
    // A finished report takes no drop, and a target must be a cell of this model.
    if (m_readOnly || (parent.isValid() && parent.model() != this))
        return false;
    const QString table = tableName();
    const QByteArray bytes = data->data(type);
    if (action == Qt::CopyAction)
        return isRowTable(table) ? dropCopy(bytes, parent) : true;
    if (action == Qt::MoveAction) {
        if (table == PhotoTable)
            return dropPhotoBlock(bytes, parent);
        return isRowTable(table) ? dropRowMove(bytes, parent) : true;
    }
    return true;
}

// The source row the payload names; -1 when it names none of this model's rows.
int KVXSqlTableModel::dropSourceRow(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return -1;
    QByteArray text = bytes;
    if (carriesType(tableName())) {
        QDataStream stream(bytes);
        stream >> text;
        if (stream.status() != QDataStream::Ok)
            return -1;
    }
    int row = -1;
    if (!toRow(text, &row) || row < 0 || row >= rowCount(QModelIndex(), true))
        return -1;
    return row;
}

bool KVXSqlTableModel::dropTypesMatch(const QByteArray &bytes, int targetRow) const
{
    if (!carriesType(tableName()))
        return true;
    QDataStream stream(bytes);
    QByteArray rowText;
    stream >> rowText;
    if (stream.atEnd())
        return false;
    QByteArray typeText;
    stream >> typeText;
    int sourceType = 0;
    if (stream.status() != QDataStream::Ok || !toRow(typeText, &sourceType))
        return false;
    return sourceType == fieldData(targetRow, QStringLiteral("type")).toInt();
}

bool KVXSqlTableModel::dropCopy(const QByteArray &bytes, const QModelIndex &target)
{
    QuietDrop quiet(this);
    const QString table = tableName();
    const int source = dropSourceRow(bytes);
    if (source < 0)
        return false;
    // Time records stay in the buffer until the time-recording dialog stores them.
    if (table != TimeRecordingTable)
        quiet.submit();
    // Storing may have dropped rows, so the numbers are checked again.
    const int rows = rowCount(QModelIndex(), true);
    if (!target.isValid() || source >= rows || target.row() >= rows)
        return false;
    const int targetRow = target.row();
    const QString idField = QStringLiteral("id");
    if (fieldData(source, idField).toInt() == fieldData(targetRow, idField).toInt())
        return false;
    if (!dropTypesMatch(bytes, targetRow))
        return false;

    const QSqlRecord fields = record();
    for (int column = 0; column < columnCount(); ++column) {
        if (keepsTargetValue(table, fields.fieldName(column)))
            continue;
        setData(index(targetRow, column), data(index(source, column), Qt::EditRole), Qt::EditRole);
    }
    if (table != TimeRecordingTable)
        quiet.submit();
    quiet.finish();
    markDocumentModified();
    const QModelIndex focus = cellIndex(targetRow, target.column());
    if (focus.isValid())
        emit setItemFocus(focus);
    if (table == TimeRecordingTable)
        emit calculateHours4TimeRecording();
    return true;
}

bool KVXSqlTableModel::dropRowMove(const QByteArray &bytes, const QModelIndex &target)
{
    QuietDrop quiet(this);
    const int source = dropSourceRow(bytes);
    if (source < 0)
        return false;
    quiet.submit();
    const int rows = rowCount(QModelIndex(), true);
    if (!target.isValid() || source >= rows || target.row() >= rows)
        return false;
    const int targetRow = target.row();
    // Workforce rows are shown by position and their ids are referred to by
    // time records, so there the positions rotate and the ids stay.
    const QString key
        = tableName() == WorkforceTable ? QStringLiteral("pos") : QStringLiteral("id");
    int carried = fieldData(source, key).toInt();
    if (carried == fieldData(targetRow, key).toInt())
        return false;
    if (!dropTypesMatch(bytes, targetRow))
        return false;

    QSqlRecord moved = record(source);
    m_movingRows = true;
    removeRows(source, 1);
    quiet.submit();
    // Each key change is stored at once, so no two rows ever share a key.
    const auto takeKey = [&](int row) {
        const int remembered = fieldData(row, key).toInt();
        setFieldData(row, key, carried);
        quiet.submit();
        carried = remembered;
    };
    int insertAt = targetRow;
    if (source > targetRow) {
        for (int row = source - 1; row >= targetRow; --row)
            takeKey(row);
    } else {
        for (int row = source; row < targetRow; ++row)
            takeKey(row);
        insertAt = targetRow - 1;
    }
    moved.setValue(key, carried);
    insertRecord(insertAt, moved);
    quiet.submit();
    m_movingRows = false;
    quiet.finish();
    markDocumentModified();
    const QModelIndex focus = cellIndex(targetRow, target.column());
    if (focus.isValid())
        emit setItemFocus(focus);
    return true;
}

bool KVXSqlTableModel::dropPhotoBlock(const QByteArray &bytes, const QModelIndex &target)
{
    QuietDrop quiet(this);
    QList<int> block;
    QDataStream stream(bytes);
    while (!stream.atEnd()) {
        QByteArray text;
        stream >> text;
        int row = -1;
        if (stream.status() != QDataStream::Ok || !toRow(text, &row))
            return false;
        block.append(row);
    }
    std::sort(block.begin(), block.end());
    const int rows = rowCount(QModelIndex(), true);
    if (block.isEmpty() || block.first() < 0 || block.last() >= rows)
        return false;
    for (int i = 1; i < block.size(); ++i) {
        if (block.at(i) != block.at(i - 1) + 1) {
            m_document->user().tell(KVXError::information(
                tr("Drag&Drop-Fehler"),
                tr("Sie können nur einzelne Bilder oder geschlossene Bereiche verschieben!")));
            return false;
        }
    }
    const int count = block.size();
    const int first = block.first();
    const int last = block.last();
    quiet.submit();
    const QString pos = QStringLiteral("pos");
    // A block dropped onto itself has nowhere to go.
    if (!target.isValid() || target.row() >= rowCount(QModelIndex(), true)
        || (target.row() >= first && target.row() <= last) || last >= rowCount())
        return false;
    const int targetRow = target.row();
    const int targetPos = fieldData(targetRow, pos).toInt();
    int newFirst = 0;
    if (targetRow < first) {
        for (int row = targetRow; row < first; ++row)
            setFieldData(row, pos, fieldData(row, pos).toInt() + count);
        for (int i = 0; i < count; ++i)
            setFieldData(first + i, pos, targetPos + i);
        newFirst = targetRow;
    } else {
        for (int row = last + 1; row <= targetRow; ++row)
            setFieldData(row, pos, fieldData(row, pos).toInt() - count);
        for (int i = 0; i < count; ++i)
            setFieldData(first + i, pos, targetPos - count + 1 + i);
        newFirst = targetRow + 1 - count;
    }
    quiet.submit();
    quiet.finish();
    markDocumentModified();
    emit setItemFocus(newFirst, target.column());
    emit reselectRows(newFirst, count);
    return true;
}
