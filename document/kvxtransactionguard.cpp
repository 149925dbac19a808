/*
 * Ends its transaction level once: end clears m_active before the call, so the destructor after an
 * explicit end does nothing.
 */
#include "document/kvxtransactionguard.h"

#include "document/kvxdocument.h"

KVXTransactionGuard::KVXTransactionGuard(KVXDocument *document)
    : m_document(document)
    , m_active(true)
{
    m_document->beginTransaction();
}

KVXTransactionGuard::~KVXTransactionGuard()
{
    end();
}

bool KVXTransactionGuard::end()
{
    if (!m_active)
        return true;
    m_active = false;
    return m_document->endTransaction();
}
