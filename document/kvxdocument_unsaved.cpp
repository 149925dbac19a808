// Whether the working copy holds work that is not in the document file.
//
// SQLite counts the rows that each connection inserts, updates and deletes
// (total_changes()); the document's one connection is its only writer, so
// every write of the document, through a model, a drop, the image store or
// plain SQL, moves that count. The count taken right after new, open and
// save is the saved state; anything above it is the user's. PRAGMA
// data_version would not do: it moves only for other connections' commits.
// Schema statements (the indexes that open adds) do not move the count at
// all, and the rows that open itself writes are behind the count it takes.
#include "document/kvxdocument.h"

#include <QSqlQuery>

qint64 KVXDocument::writtenRowCount() const
{
    QSqlDatabase *db = database();
    if (!db->isOpen())
        return 0;
    QSqlQuery query(*db);
    if (!query.exec(QStringLiteral("SELECT total_changes()")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

bool KVXDocument::hasUnsavedChanges() const
{
    return m_valid && (m_unsavedAcrossReconnect || writtenRowCount() != m_savedRowCount);
}

void KVXDocument::markChangesSaved()
{
    m_savedRowCount = writtenRowCount();
    m_unsavedAcrossReconnect = false;
}
