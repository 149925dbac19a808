#include "kvxerror.h"

KVXError KVXError::make(Severity severity, const QString &title, const QString &userText,
                        const QString &detail)
{
    KVXError error;
    error.m_failed = true;
    error.m_severity = severity;
    error.m_title = title;
    error.m_userText = userText;
    error.m_detail = detail;
    return error;
}

KVXError KVXError::failure(const QString &userText, const QString &detail)
{
    return make(Severity::Critical, QString(), userText, detail);
}

KVXError KVXError::critical(const QString &title, const QString &userText, const QString &detail)
{
    return make(Severity::Critical, title, userText, detail);
}

KVXError KVXError::warning(const QString &title, const QString &userText, const QString &detail)
{
    return make(Severity::Warning, title, userText, detail);
}

KVXError KVXError::information(const QString &title, const QString &userText)
{
    return make(Severity::Information, title, userText, QString());
}

KVXError KVXError::question(const QString &title, const QString &userText)
{
    return make(Severity::Question, title, userText, QString());
}

KVXError KVXError::cancelled()
{
    KVXError error;
    error.m_failed = true;
    error.m_cancelled = true;
    return error;
}

KVXError KVXError::refusal(const QString &title, const QString &userText)
{
    KVXError error = make(Severity::Warning, title, userText, QString());
    error.m_refused = true;
    return error;
}

QString KVXError::fullText() const
{
    if (m_detail.isEmpty())
        return m_userText;
    if (m_userText.isEmpty())
        return m_detail;
    return m_userText + QStringLiteral("\n\n") + m_detail;
}
