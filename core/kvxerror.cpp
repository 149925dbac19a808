#include "kvxerror.h"

KvxError KvxError::make(Severity severity, const QString &title, const QString &userText,
                        const QString &detail)
{
    KvxError error;
    error.m_failed = true;
    error.m_severity = severity;
    error.m_title = title;
    error.m_userText = userText;
    error.m_detail = detail;
    return error;
}

KvxError KvxError::failure(const QString &userText, const QString &detail)
{
    return make(Severity::Critical, QString(), userText, detail);
}

KvxError KvxError::critical(const QString &title, const QString &userText, const QString &detail)
{
    return make(Severity::Critical, title, userText, detail);
}

KvxError KvxError::warning(const QString &title, const QString &userText, const QString &detail)
{
    return make(Severity::Warning, title, userText, detail);
}

KvxError KvxError::information(const QString &title, const QString &userText)
{
    return make(Severity::Information, title, userText, QString());
}

KvxError KvxError::question(const QString &title, const QString &userText)
{
    return make(Severity::Question, title, userText, QString());
}

KvxError KvxError::cancelled()
{
    KvxError error;
    error.m_failed = true;
    error.m_cancelled = true;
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
