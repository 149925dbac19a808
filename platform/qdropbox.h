#ifndef QDROPBOX_H
#define QDROPBOX_H

#include <QObject>
#include <QString>
#include <QUrl>

class QOAuth1;

// The storage service's OAuth 1.0 client, as far as the program uses it: the
// request token, the authorisation page for it and the access token. Both
// token calls block in a local event loop; afterwards error() and
// errorString() tell how they ended. The tokens live in this object only and
// go nowhere else: no log, no settings.
class QDropbox : public QObject
{
    Q_OBJECT

public:
    enum OAuthMethod { Plaintext = 0, HMACSHA1 = 1 };

    enum Error {
        NoError = 0,
        CommunicationError = 1,
        ResponseParseError = 2,
        NotConfigured = 3,
        TimedOut = 4,
        // The service refused the request (HTTP status 401).
        TokenExpired = 12
    };

    // apiUrl: the service's API base; the token requests go to
    // apiUrl + "/oauth/request_token" and "/oauth/access_token".
    // authorizeUrl: the page the user grants access on.
    QDropbox(const QString &appKey, const QString &appSecret, OAuthMethod method,
             const QUrl &apiUrl, const QUrl &authorizeUrl, QObject *parent = nullptr);
    ~QDropbox() override;

    bool requestTokenAndWait();
    bool requestAccessTokenAndWait();
    void setAuthMethod(int method);
    // The method the requests are signed with: PLAINTEXT sends the secrets
    // as they are, so it is used only over https.
    OAuthMethod effectiveAuthMethod() const;
    QUrl authorizeLink() const;

    int error() const { return m_error; }
    QString errorString() const { return m_errorString; }

    // How long one token request may take before it counts as failed; a
    // request that gets no byte of its answer for a third of that (the name
    // lookup and the connect included) fails then.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    static constexpr int IdleParts = 3;

    // A token answer is a line of two short values: a service that sends
    // more than this is cut off at once rather than held in memory until
    // the time-out.
    static constexpr qint64 MaxAnswer = 64 * 1024;

private:
    bool tokenRequest(const QString &path);
    void setError(int code, const QString &text);

    QOAuth1 *m_oauth = nullptr;
    QUrl m_apiUrl;
    QUrl m_authorizeUrl;
    OAuthMethod m_method = Plaintext;
    bool m_configured = false;
    int m_timeoutMs = 60000;
    int m_error = NoError;
    QString m_errorString;
};

#endif // QDROPBOX_H
