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

#include "core/kvxhooks.h"

#include <QSqlQuery>
#include <QVector>

#include <algorithm>

namespace {

// The documents alive in the process. They share the one connection, so at
// most one of them is open and can hold unsaved rows; asking them all spares
// an order in which they must be made and deleted.
QVector<const KVXDocument *> &liveDocuments()
{
    static QVector<const KVXDocument *> documents;
    return documents;
}

bool anyDocumentHasUnsavedChanges()
{
    const QVector<const KVXDocument *> &documents = liveDocuments();
    return std::any_of(documents.cbegin(), documents.cend(),
                       [](const KVXDocument *document) { return document->hasUnsavedChanges(); });
}

} // namespace

KVXDocument::UnsavedChangesAnswer::UnsavedChangesAnswer(const KVXDocument *document)
    : m_document(document)
{
    liveDocuments().append(document);
    kvxHooks().documentHasUnsavedChanges = anyDocumentHasUnsavedChanges;
}

KVXDocument::UnsavedChangesAnswer::~UnsavedChangesAnswer()
{
    liveDocuments().removeOne(m_document);
}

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
