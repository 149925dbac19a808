#include "kvxerror.h"

KvxError KvxError::failure(const QString &userText, const QString &detail)
{
    KvxError error;
    error.m_failed = true;
    error.m_userText = userText;
    error.m_detail = detail;
    return error;
}

QString KvxError::fullText() const
{
    if (m_detail.isEmpty())
        return m_userText;
    if (m_userText.isEmpty())
        return m_detail;
    return m_userText + QStringLiteral("\n\n") + m_detail;
}
