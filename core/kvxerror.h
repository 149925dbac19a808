#ifndef KVXERROR_H
#define KVXERROR_H

#include <QString>

// What a floor below the window hands up when something failed: the text a
// site manager can act on, and the technical detail (driver message, file,
// statement) that belongs beside it, never in place of it. A default value is
// success. Lower floors return it, or, where their work goes on after it,
// hand it to the KVXMessage::User their caller gave them; the window shows
// it (KVXMessage::showError), so every failure reads the same way.
class [[nodiscard]] KVXError
{
public:
    // How the box that shows it looks; a failure is critical unless it says
    // otherwise. A notice is no failure, but travels the same way where the
    // user must read it before the work goes on.
    enum class Severity { Information, Warning, Critical, Question };

    KVXError() = default;
    static KVXError failure(const QString &userText, const QString &detail = QString());
    // A message with the box title it is known by.
    static KVXError critical(const QString &title, const QString &userText,
                             const QString &detail = QString());
    static KVXError warning(const QString &title, const QString &userText,
                            const QString &detail = QString());
    static KVXError information(const QString &title, const QString &userText);
    static KVXError question(const QString &title, const QString &userText);
    // The user stopped the operation at one of its questions: it did not
    // happen, and nothing more is to be said about it.
    static KVXError cancelled();
    // The failure was told to the user already, where it happened (a box of
    // its own, a question answered): the one failure showError leaves alone
    // besides a cancel.
    static KVXError alreadyShown();
    // What a failure handed up as an error value that is none becomes
    // (KVXResult reports that fault): it still fails, and says that it did.
    static KVXError failureWithoutError();
    // The operation was not begun, for a reason the user can change (another
    // name, another folder): nothing changed, and the warning says what to do.
    static KVXError refusal(const QString &title, const QString &userText);

    bool isError() const { return m_failed; }
    bool isOk() const { return !m_failed; }
    bool isCancelled() const { return m_cancelled; }
    bool isAlreadyShown() const { return m_alreadyShown; }
    // A refusal or a cancel: the operation did not happen, nothing failed half-way.
    bool isRefused() const { return m_refused || m_cancelled; }
    QString userText() const { return m_userText; }
    QString detail() const { return m_detail; }
    QString title() const { return m_title; }
    Severity severity() const { return m_severity; }
    // The user text, with the detail on its own paragraph where there is one.
    QString fullText() const;

    // A caller's fault found at run time (the value of a failed result read,
    // a failure made without words, a result made from no error): the
    // program logs it with the error and goes on; a test program and the
    // development harness install a handler that stops them, so the suite
    // names the caller. Returns the previous handler; null puts the logging
    // one back.
    using FaultHandler = void (*)(const QString &fault, const KVXError &error);
    static FaultHandler setFaultHandler(FaultHandler handler);
    static void reportFault(const QString &fault, const KVXError &error);

private:
    static KVXError make(Severity severity, const QString &title, const QString &userText,
                         const QString &detail);

    bool m_failed = false;
    bool m_cancelled = false;
    bool m_refused = false;
    bool m_alreadyShown = false;
    Severity m_severity = Severity::Critical;
    QString m_title;
    QString m_userText;
    QString m_detail;
};

#endif // KVXERROR_H
