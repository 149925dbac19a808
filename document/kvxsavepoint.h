#ifndef KVXSAVEPOINT_H
#define KVXSAVEPOINT_H

#include "document/kvxtransactionguard.h"

#include <QString>

class KVXDocument;

// A piece of work on the document that is undone alone when it fails, also
// when an outer transaction of the document is open: one level of the
// document's transaction and an SQL savepoint inside it. Without commit()
// the work is rolled back when the scope ends.
class KVXSavepoint
{
public:
    // The name goes into SQL text: it must be a plain identifier, or the
    // savepoint is not made and commit() fails.
    KVXSavepoint(KVXDocument *document, const QString &name);
    ~KVXSavepoint();
    KVXSavepoint(const KVXSavepoint &) = delete;
    KVXSavepoint &operator=(const KVXSavepoint &) = delete;

    // Keeps the work; false when it did not reach the file (the savepoint
    // could not be made, or the outermost COMMIT failed).
    bool commit();
    // Undoes everything since the savepoint was made.
    void rollback();

private:
    bool finish(bool keep);

    KVXTransactionGuard m_transaction;
    QString m_name;
    bool m_open = false;
    bool m_done = false;
};

#endif // KVXSAVEPOINT_H
