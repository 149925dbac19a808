/*
 * Runs the blocking token exchange of an OAuth 1.0 login: fetch a request token, build the link to
 * the page where the user grants it, then trade it for an access token. Both requests go through
 * tokenRequest, which signs an empty POST, waits for the answer and turns a failure into an error
 * code and text. The steps share the credentials in m_oauth, so their order matters: the link and
 * the access request use the token stored there before.
 */
#include "platform/qdropbox.h"

#include "platform/kvxboundedreply.h"

#include <QNetworkRequest>
#include <QScopedPointer>
#include <QUrlQuery>
#include <QtNetworkAuth/QOAuth1>

#include <algorithm>

namespace {

// QOAuth1 signs a request only for its subclasses; this one lends the
// signing to the client without running QOAuth1's own grant flow, whose
// waits and callbacks do not fit blocking calls.
class Signer : public QOAuth1
{
public:
    using QOAuth1::QOAuth1;
    // The map is empty because the POST has no body to sign; the verb is part of an HMAC signature
    // and must match the one sent.
    void sign(QNetworkRequest *request) { setup(request, QVariantMap(), "POST"); }
};

} // namespace

QDropbox::QDropbox(const QString &appKey, const QString &appSecret, OAuthMethod method,
                   const QUrl &apiUrl, const QUrl &authorizeUrl, QObject *parent)
    : QObject(parent)
    , m_apiUrl(apiUrl)
    , m_authorizeUrl(authorizeUrl)
{
    // A relative URL such as "/1" passes isValid(), hence the separate host checks.
    m_configured = !appKey.isEmpty() && !appSecret.isEmpty() && apiUrl.isValid()
        && !apiUrl.host().isEmpty() && authorizeUrl.isValid() && !authorizeUrl.host().isEmpty();
    // Only its signing is used: it sends nothing, so it gets no network.
    m_oauth = new Signer(appKey, appSecret, nullptr, this);
    setAuthMethod(method);
}

QDropbox::~QDropbox() = default;

void QDropbox::setAuthMethod(int method)
{
    // Anything but Plaintext counts as HMACSHA1, so a stray number such as 7 cannot end up in
    // m_method.
    m_method = method == Plaintext ? Plaintext : HMACSHA1;
    m_oauth->setSignatureMethod(effectiveAuthMethod() == Plaintext
                                    ? QOAuth1::SignatureMethod::PlainText
                                    : QOAuth1::SignatureMethod::Hmac_Sha1);
}

QDropbox::OAuthMethod QDropbox::effectiveAuthMethod() const
{
    if (m_method == Plaintext && m_apiUrl.scheme() == QLatin1String("https"))
        return Plaintext;
    return HMACSHA1;
}

QUrl QDropbox::authorizeLink() const
{
    QUrl link = m_authorizeUrl;
    QUrlQuery query(link);
    // addQueryItem expects encoded text: a token "a&b" goes in as "a%26b" and so cannot split the
    // query.
    query.addQueryItem(QStringLiteral("oauth_token"),
                       QString::fromLatin1(QUrl::toPercentEncoding(m_oauth->token())));
    link.setQuery(query);
    return link;
}

bool QDropbox::requestTokenAndWait()
{
    // An earlier token would otherwise be signed into this request; after a failure the
    // credentials stay empty.
    m_oauth->setTokenCredentials(QString(), QString());
    return tokenRequest(QStringLiteral("/oauth/request_token"));
}

bool QDropbox::requestAccessTokenAndWait()
{
    return tokenRequest(QStringLiteral("/oauth/access_token"));
}

void QDropbox::setError(int code, const QString &text)
{
    m_error = code;
    m_errorString = text;
}

bool QDropbox::tokenRequest(const QString &path)
{
    setError(NoError, QString());
    if (!m_configured) {
        setError(NotConfigured,
                 tr("Für die Dropbox-Autorisierung sind in dieser Version keine Zugangsdaten "
                    "und keine Dienstadressen eingerichtet."));
        return false;
    }

    QUrl url = m_apiUrl;
    QString base = url.path();
    // A base path "/1/" becomes "/1", so the joined path has no double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Signed once the URL is final, since an HMAC signature covers it. The cast holds because the
    // constructor stores a Signer in m_oauth.
    static_cast<Signer *>(m_oauth)->sign(&request);
    KVXBoundedReply::Limits limits;
    limits.maxBody = MaxAnswer;
    // A token answer is a line: a third of the whole without a byte of it
    // ends the request long before the whole is up.
    limits.idleMs = std::max(1, m_timeoutMs / IdleParts);
    limits.totalMs = m_timeoutMs;
    const QScopedPointer<KVXBoundedReply> reply(
        KVXBoundedReply::post(request, QByteArray(), limits));
    reply->waitForFinished();

    if (reply->outcome() == KVXBoundedReply::TooLarge) {
        setError(ResponseParseError, tr("Die Antwort des Dropbox-Dienstes ist zu groß."));
        return false;
    }
    if (reply->outcome() == KVXBoundedReply::Unreadable) {
        setError(ResponseParseError,
                 tr("Die Statuszeile der Antwort des Dropbox-Dienstes ist nicht lesbar."));
        return false;
    }
    if (reply->outcome() == KVXBoundedReply::TimedOut) {
        setError(TimedOut, tr("Der Dropbox-Dienst hat nicht rechtzeitig geantwortet."));
        return false;
    }

    const int status = reply->status();
    // Tested before the general outcome check, so a 401 is reported as TokenExpired even when the
    // reply did not complete.
    if (status == 401) {
        setError(TokenExpired, tr("Der Dropbox-Dienst hat den Zugriff verweigert."));
        return false;
    }
    // The URL stays out of the text: a query could carry a token.
    if (reply->outcome() != KVXBoundedReply::Complete) {
        setError(CommunicationError,
                 tr("Der Dropbox-Dienst ist nicht erreichbar (Netzwerkfehler %1).")
                     .arg(reply->errorCode()));
        return false;
    }
    if (status < 200 || status > 299) {
        setError(CommunicationError,
                 tr("Der Dropbox-Dienst antwortete mit dem Status %1.").arg(status));
        return false;
    }

    // An answer "oauth_token=a%2Bb&oauth_token_secret=c" with a newline after it yields "a+b" and
    // "c"; without trimmed() the newline would end up in the secret.
    const QUrlQuery answer(QString::fromUtf8(reply->body()).trimmed());
    const QString token = answer.queryItemValue(QStringLiteral("oauth_token"), QUrl::FullyDecoded);
    const QString secret
        = answer.queryItemValue(QStringLiteral("oauth_token_secret"), QUrl::FullyDecoded);
    // Only a full pair replaces the credentials, so a failed access request leaves the request
    // token in place.
    if (token.isEmpty() || secret.isEmpty()) {
        setError(ResponseParseError, tr("Die Antwort des Dropbox-Dienstes ist unvollständig."));
        return false;
    }
    m_oauth->setTokenCredentials(token, secret);
    return true;
}
