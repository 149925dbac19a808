/*
 * Presents table company as one read-only list, extended by companies that so far exist only in
 * the followed lists. Rows come in two blocks: first those the base class read from the table,
 * then the ids in m_unstored, so an unstored row's number is the stored row count plus its
 * position there. takeUpLists() runs when a followed list signals a change and rebuilds
 * m_listRows, which value() asks before the table, so edits show before they are stored. select()
 * reads the table again and drops ids from m_unstored once the table has them.
 */
#include "document/allcompanymodel.h"

#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {
QSqlDatabase documentDatabase()
{
    QSqlDatabase *db = KVXDocument::database();
    return db ? *db : QSqlDatabase();
}

const QString IdField = QStringLiteral("id");
} // namespace

AllCompanyModel::AllCompanyModel(QObject *parent)
    : QSqlTableModel(parent, documentDatabase())
{
    if (!database().isOpen())
        return;
    setTable(QStringLiteral("company"));
    select();
}

void AllCompanyModel::followLists(const QList<KVXSqlTableModel *> &lists)
{
    // Old connections go first; a list followed again would otherwise call takeUpLists() twice for
    // each change. A list destroyed meanwhile reads as null here.
    for (const QPointer<KVXSqlTableModel> &list : qAsConst(m_lists)) {
        if (list)
            disconnect(list, nullptr, this, nullptr);
    }
    m_lists.clear();
    for (KVXSqlTableModel *list : lists) {
        if (!list)
            continue;
        m_lists << list;
        connect(list, &QAbstractItemModel::modelReset, this, &AllCompanyModel::takeUpLists);
        connect(list, &QAbstractItemModel::layoutChanged, this, &AllCompanyModel::takeUpLists);
        connect(list, &QAbstractItemModel::rowsInserted, this, &AllCompanyModel::takeUpLists);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &AllCompanyModel::takeUpLists);
        connect(list, &QAbstractItemModel::dataChanged, this, &AllCompanyModel::takeUpLists);
    }
    takeUpLists();
}

void AllCompanyModel::takeUpLists()
{
    // Row numbers shift when a list gains, loses or sorts rows, so the map is rebuilt each time.
    m_listRows.clear();
    QList<int> unstored;
    for (const QPointer<KVXSqlTableModel> &list : qAsConst(m_lists)) {
        if (!list)
            continue;
        const int column = list->fieldIndex(IdField);
        for (int row = 0; column >= 0 && row < list->rowCount(); ++row) {
            const int id = list->knownCellData(row, column).toInt();
            // An id met twice belongs to the first row found, in the order of the lists; ids of 0
            // or less are not offered.
            if (id <= 0 || m_listRows.contains(id))
                continue;
            m_listRows.insert(id, { list, row });
            if (!m_storedIds.contains(id))
                unstored << id;
        }
    }
    // A row keeps its place while it stays, so a choice of it stays too.
    const int stored = storedRowCount();
    // Going backwards keeps the positions still to be visited valid. With 10 stored rows and
    // m_unstored 41, 42, 43, losing 42 removes row 11, and 43 moves up from row 12 to 11.
    for (int i = m_unstored.size() - 1; i >= 0; --i) {
        if (unstored.contains(m_unstored.at(i)))
            continue;
        beginRemoveRows(QModelIndex(), stored + i, stored + i);
        m_unstored.removeAt(i);
        endRemoveRows();
    }
    for (int id : qAsConst(unstored)) {
        if (m_unstored.contains(id))
            continue;
        const int row = stored + m_unstored.size();
        beginInsertRows(QModelIndex(), row, row);
        m_unstored << id;
        endInsertRows();
    }
    // Stored rows may read differently too, since value() prefers the lists, so the whole model is
    // reported as changed.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

Qt::ItemFlags AllCompanyModel::flags(const QModelIndex &index) const
{
    if (index.isValid() && index.row() >= storedRowCount())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return QSqlTableModel::flags(index) & ~Qt::ItemIsEditable;
}

int AllCompanyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : storedRowCount() + m_unstored.size();
}

bool AllCompanyModel::select()
{
    const bool ok = QSqlTableModel::select();
    // Read whole: a choice of a company past the first rows fetched would
    // read as none, and be stored as none.
    while (QSqlTableModel::canFetchMore())
        QSqlTableModel::fetchMore();
    m_storedIds.clear();
    for (int row = 0; row < storedRowCount(); ++row)
        m_storedIds.insert(storedId(row));
    // Rows stored since are offered where the stored rows are now.
    const int stored = storedRowCount();
    // Say 41 was unstored and is now among 11 stored rows: it also still shows as row 11 + 0, and
    // that second showing is removed.
    for (int i = m_unstored.size() - 1; i >= 0; --i) {
        if (!m_storedIds.contains(m_unstored.at(i)))
            continue;
        beginRemoveRows(QModelIndex(), stored + i, stored + i);
        m_unstored.removeAt(i);
        endRemoveRows();
    }
    return ok;
}

bool AllCompanyModel::refresh()
{
    if (tableName().isEmpty())
        return true;
    return select();
}

QString AllCompanyModel::lastErrorText() const
{
    return databaseErrorText(lastError());
}

// Asks the base class directly: this class's data() needs idForRow(), which calls back here, so
// going through it would never end.
int AllCompanyModel::storedId(int row) const
{
    return QSqlTableModel::data(QSqlTableModel::index(row, fieldIndex(IdField)), Qt::EditRole)
        .toInt();
}

QVariant AllCompanyModel::value(int row, const QString &field) const
{
    const int id = idForRow(row);
    const auto listed = m_listRows.constFind(id);
    // The list may be gone or shorter before takeUpLists() has run again, so the noted row is
    // checked before use.
    if (listed != m_listRows.constEnd() && listed->list && listed->row < listed->list->rowCount())
        return listed->list->fieldData(listed->row, field);
    if (row >= storedRowCount())
        return QVariant();
    return QSqlTableModel::data(QSqlTableModel::index(row, fieldIndex(field)), Qt::EditRole);
}

QVariant AllCompanyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const bool listed = m_listRows.contains(idForRow(index.row()));
    if (role == NamesRole) {
        QStringList names;
        const QString first = value(index.row(), QStringLiteral("firstname")).toString();
        const QString last = value(index.row(), QStringLiteral("lastname")).toString();
        // "Ann", "Lee" and "Firm" give "Ann", "Lee", "Ann Lee" and "Firm"; trimming reduces the
        // full name to one half when the other is missing.
        for (const QString &name : { first, last, first + QLatin1Char(' ') + last,
                                     value(index.row(), QStringLiteral("company")).toString() }) {
            if (!name.trimmed().isEmpty())
                names << name.trimmed();
        }
        return names;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return index.row() < storedRowCount() ? QSqlTableModel::data(index, role) : QVariant();
    }
    if (role == Qt::EditRole || index.column() != 1) {
        if (!listed)
            return index.row() < storedRowCount() ? QSqlTableModel::data(index, role) : QVariant();
        return value(index.row(), record().fieldName(index.column()));
    }
    const auto field = [&](const char *name) {
        return value(index.row(), QString::fromLatin1(name)).toString();
    };
    // With type "Client" the same row reads "Ann Lee, Firm (Client)"; a company alone gets no
    // comma.
    QString text = field("firstname");
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    text += field("lastname");
    const QString company = field("company");
    if (!text.isEmpty() && !company.isEmpty())
        text += QStringLiteral(", ");
    text += company;
    const QString type = field("type");
    if (!type.isEmpty())
        text += QStringLiteral(" (%1)").arg(type);
    return text;
}

int AllCompanyModel::idForRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    const int stored = storedRowCount();
    return row < stored ? storedId(row) : m_unstored.at(row - stored);
}

int AllCompanyModel::rowForId(int id) const
{
    if (fieldIndex(IdField) < 0)
        return -1;
    for (int row = 0; row < storedRowCount(); ++row) {
        if (storedId(row) == id)
            return row;
    }
    // With 10 stored rows, an id at position 2 of m_unstored is row 12, the reverse of idForRow().
    const int unstored = m_unstored.indexOf(id);
    return unstored < 0 ? -1 : storedRowCount() + unstored;
}
