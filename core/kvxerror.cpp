/*
 * Builds the error values that are handed up and passes misuse of them to a replaceable handler.
 * Values with a message come from make(), while cancelled() and alreadyShown() set their flags
 * alone and carry no text. The handler is one process-wide pointer that starts as the logging
 * function.
 */
#include "kvxerror.h"

#include <QCoreApplication>
#include <QtDebug>

namespace {

void logFault(const QString &fault, const KVXError &error)
{
    qCritical().noquote() << QStringLiteral("Programmfehler: %1 (%2)").arg(fault, error.fullText());
}

KVXError::FaultHandler g_faultHandler = &logFault;

} // namespace

// The value counts as failed whatever its severity, so isError() is true for an information or a
// question as well.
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
    KVXError error = make(Severity::Critical, QString(), userText, detail);
    // A detail alone is enough, since fullText() then returns it. With both texts empty, the
    // general sentence is filled in before the report, so the handler receives an error that has
    // words.
    if (error.fullText().isEmpty()) {
        error.m_userText
            = QCoreApplication::translate("KVXError", "Der Vorgang ist fehlgeschlagen.");
        reportFault(QStringLiteral("failure without words"), error);
    }
    return error;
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

KVXError KVXError::alreadyShown()
{
    KVXError error;
    error.m_failed = true;
    error.m_alreadyShown = true;
    return error;
}

// Calls make() rather than failure(), so no fault is reported from here.
KVXError KVXError::failureWithoutError()
{
    return make(Severity::Critical, QString(),
                QCoreApplication::translate("KVXError", "Der Vorgang ist fehlgeschlagen."),
                QString());
}

KVXError KVXError::refusal(const QString &title, const QString &userText)
{
    KVXError error = make(Severity::Warning, title, userText, QString());
    // Makes isRefused() true as a cancel does, but isCancelled() stays false.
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

KVXError::FaultHandler KVXError::setFaultHandler(FaultHandler handler)
{
    const FaultHandler previous = g_faultHandler;
    // Null becomes the logging handler here, which lets reportFault() call the pointer unchecked.
    g_faultHandler = handler ? handler : &logFault;
    return previous;
}

void KVXError::reportFault(const QString &fault, const KVXError &error)
{
    g_faultHandler(fault, error);
}
