#ifndef KVXTRANSACTIONGUARD_H
#define KVXTRANSACTIONGUARD_H

class KVXDocument;

// Ties one level of the document's exclusive transaction to a scope: begins on
// construction and ends exactly once, through end() or at the latest in the
// destructor. It never rolls back.
class KVXTransactionGuard
{
public:
    explicit KVXTransactionGuard(KVXDocument *document);
    ~KVXTransactionGuard();
    KVXTransactionGuard(const KVXTransactionGuard &) = delete;
    KVXTransactionGuard &operator=(const KVXTransactionGuard &) = delete;

    // False when this end closed the transaction and its COMMIT failed.
    bool end();
    bool isActive() const { return m_active; }

private:
    KVXDocument *m_document;
    bool m_active;
};

#endif // KVXTRANSACTIONGUARD_H
