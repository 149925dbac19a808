#ifndef KVXERROR_H
#define KVXERROR_H

#include <QString>

// What a floor below the window hands up when something failed: the text a
// site manager can act on, and the technical detail (driver message, file,
// statement) that belongs beside it, never in place of it. A default value is
// success. Lower floors return it; the window decides where it is shown.
class KvxError
{
public:
    KvxError() = default;
    static KvxError failure(const QString &userText, const QString &detail = QString());

    bool isError() const { return m_failed; }
    bool isOk() const { return !m_failed; }
    QString userText() const { return m_userText; }
    QString detail() const { return m_detail; }
    // The user text, with the detail on its own paragraph where there is one.
    QString fullText() const;

private:
    bool m_failed = false;
    QString m_userText;
    QString m_detail;
};

#endif // KVXERROR_H
