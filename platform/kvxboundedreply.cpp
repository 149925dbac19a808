#include "platform/kvxboundedreply.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait of the transfer's thread between two looks at its stop
// flag and its bounds; a stop also wakes it at once.
constexpr int LongestPollMs = 200;

// A body up to this size is given its whole room at its first byte; a
// larger one grows as it comes and may take twice its bytes meanwhile.
constexpr qint64 ReservedBody = 64 * 1024 * 1024;

// Bytes that reach neither the header count nor the body (chunk sizes, the
// extensions the library skips behind them, the line ends around chunks)
// may come up to the header bound, this much, and so many per body byte (a
// body sent in chunks of one byte takes some six). Beyond that the server
// sends bytes that carry nothing, and would keep the transfer busy to its
// last second.
constexpr qint64 FramingAllowance = 64 * 1024;
constexpr qint64 FramingPerBodyByte = 8;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The lookup of one name, shared by every request to that name while it
// runs. A name server that never answers keeps a lookup's thread (and what
// the resolver holds) for good: neither glibc nor the transfer library can
// end one. So a name is looked up once at a time, whatever asks for it, and
// only so many names at once; a request ends by its own bounds while the
// lookup goes on, and the lookup's end frees its name for the next one.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // In the form the transfer library takes for a name it need not look
    // up ("a.b.c.d,[v6]"); empty where the name has no address.
    std::string addresses;
};

// Names whose lookup still runs beyond this many: something holds every
// lookup, and another thread would only be left beside the others.
constexpr std::size_t MostLookupsHeld = 4;
// Addresses of one name handed to the transfer library: it tries them in
// turn, and a name server may answer thousands.
constexpr int MostAddresses = 32;

std::mutex &lookupsMutex()
{
    static auto *const mutex = new std::mutex;
    return *mutex;
}

// Never destroyed: a lookup's thread may outlive everything else.
std::map<std::string, std::shared_ptr<Lookup>> &runningLookups()
{
    static auto *const running = new std::map<std::string, std::shared_ptr<Lookup>>;
    return *running;
}

std::string addressList(const addrinfo *found)
{
    std::string list;
    int count = 0;
    for (const addrinfo *entry = found; entry && count < MostAddresses; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        std::string address;
        if (entry->ai_family == AF_INET
            && inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr,
                         text, sizeof text))
            address = text;
        else if (entry->ai_family == AF_INET6
                 && inet_ntop(AF_INET6,
                              &reinterpret_cast<const sockaddr_in6 *>(entry->ai_addr)->sin6_addr,
                              text, sizeof text))
            address = std::string("[") + text + "]";
        if (address.empty() || ("," + list + ",").find("," + address + ",") != std::string::npos)
            continue;
        if (!list.empty())
            list += ',';
        list += address;
        ++count;
    }
    return list;
}

// The running lookup of name, or one started; none where too many names
// are still looked up or no thread can be started.
std::shared_ptr<Lookup> lookupOf(const std::string &name)
{
    const std::lock_guard<std::mutex> lock(lookupsMutex());
    auto &running = runningLookups();
    const auto found = running.find(name);
    if (found != running.end())
        return found->second;
    if (running.size() >= MostLookupsHeld)
        return nullptr;
    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([name, lookup] {
            addrinfo hints = {};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *found = nullptr;
            const int error = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
            const std::string addresses = error == 0 ? addressList(found) : std::string();
            if (found)
                ::freeaddrinfo(found);
            {
                const std::lock_guard<std::mutex> lock(lookupsMutex());
                auto &running = runningLookups();
                const auto mine = running.find(name);
                if (mine != running.end() && mine->second == lookup)
                    running.erase(mine);
            }
            {
                const std::lock_guard<std::mutex> lock(lookup->mutex);
                lookup->addresses = addresses;
                lookup->done = true;
            }
            lookup->ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return nullptr;
    }
    running.emplace(name, lookup);
    return lookup;
}

bool isNumericAddress(const std::string &host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1
        || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The status as the line says it: its second word, three digits; 0 for
// anything else.
int statusSaid(const QByteArray &line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.size() < 2 || words.at(1).size() != 3)
        return 0;
    bool ok = false;
    const int status = words.at(1).toInt(&ok);
    return ok && status >= 100 ? status : 0;
}

qint64 plainNumber(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

} // namespace

struct KVXBoundedReply::Transfer
{
    Limits limits;
    CURL *easy = nullptr;
    CURLM *multi = nullptr;
    curl_slist *headers = nullptr;
    curl_slist *resolved = nullptr;
    // The name looked up before the transfer starts, where the address
    // names one; the port the transfer connects to.
    std::string host;
    long port = 0;
    std::shared_ptr<Lookup> lookup;
    std::atomic<bool> stop { false };
    std::thread thread;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The thread's own until it has been joined.
    Outcome outcome = Running;
    // The next header line begins an answer (the first, or the one after
    // an interim answer).
    bool atStatusLine = true;
    int lineStatus = 0;
    int status = 0;
    qint64 headerBytes = 0;
    // Every byte of the answer the library received, before any decoding.
    qint64 received = 0;
    qint64 announced = -1;
    QByteArray body;
    QString errorText;
    int errorCode = 0;
    Clock::time_point started;
    Clock::time_point moved;

    ~Transfer()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
        curl_slist_free_all(resolved);
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *user)
    {
        return static_cast<Transfer *>(user)->header(data, size * count);
    }
    static size_t onBody(char *data, size_t size, size_t count, void *user)
    {
        return static_cast<Transfer *>(user)->bodyPart(data, size * count);
    }
    // The library hands its debug function what it received as it came off
    // the connection, chunk framing included.
    static int onDebug(CURL *, curl_infotype type, char *, size_t size, void *user)
    {
        if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN)
            static_cast<Transfer *>(user)->received += qint64(size);
        return 0;
    }

    bool carriesNothing() const
    {
        const qint64 counted = headerBytes + qint64(body.size());
        return received - counted
            > limits.maxHeader + FramingAllowance + FramingPerBodyByte * qint64(body.size());
    }

    // Returning less than was handed over ends the transfer there.
    size_t header(const char *data, size_t size)
    {
        if (stop)
            return 0;
        moved = Clock::now();
        headerBytes += qint64(size);
        if (headerBytes > limits.maxHeader) {
            outcome = TooLarge;
            return 0;
        }
        const QByteArray line = QByteArray(data, int(size)).trimmed();
        if (atStatusLine) {
            // Each answer, interim or final, begins with its own status, and
            // the library has read it before it hands the line on. Where it
            // read another number than the line says (it takes any line
            // beginning "http/" that is not "HTTP/x.y nnn" for an HTTP/1.0
            // 200 whose body is all the rest), the two would go on reading
            // different answers.
            atStatusLine = false;
            long read = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &read);
            if (read != statusSaid(line)) {
                outcome = Unreadable;
                errorText = QStringLiteral("status line the transfer library reads as %1: %2")
                                .arg(read)
                                .arg(QString::fromLatin1(line.left(80)));
                return 0;
            }
            lineStatus = int(read);
            announced = -1;
            return size;
        }
        if (line.isEmpty()) {
            // A 1xx header ends and another answer is still to come.
            if (lineStatus < 200) {
                atStatusLine = true;
                return size;
            }
            status = lineStatus;
            if (limits.maxBody <= 0) {
                outcome = Complete;
                return 0;
            }
            // Said before it comes: no need to take the bytes in first.
            if (announced > limits.maxBody) {
                outcome = TooLarge;
                return 0;
            }
            return size;
        }
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            announced = plainNumber(line.mid(colon + 1));
        return size;
    }

    size_t bodyPart(const char *data, size_t size)
    {
        if (stop)
            return 0;
        moved = Clock::now();
        if (qint64(body.size()) + qint64(size) > limits.maxBody) {
            outcome = TooLarge;
            body.clear();
            return 0;
        }
        if (body.isEmpty() && limits.maxBody <= ReservedBody)
            body.reserve(int(limits.maxBody));
        body.append(data, int(size));
        return size;
    }

    void finishedWith(CURLcode code)
    {
        if (code == CURLE_OK) {
            outcome = status > 0 ? Complete : Failed;
            if (outcome == Failed)
                errorText = QStringLiteral("no HTTP status");
            return;
        }
        // The library's own bound on one header line.
        if (code == CURLE_OUT_OF_MEMORY || code == CURLE_FILESIZE_EXCEEDED) {
            outcome = TooLarge;
            body.clear();
            return;
        }
        if (code == CURLE_OPERATION_TIMEDOUT) {
            outcome = TimedOut;
            return;
        }
        outcome = Failed;
        errorCode = int(code);
        errorText = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    }

    // Waits for the name's lookup within the bounds; false where the answer
    // ended meanwhile. The library is then handed the addresses found, so
    // it starts no lookup of its own.
    bool lookedUp(Clock::time_point endBy)
    {
        if (!lookup)
            return true;
        {
            std::unique_lock<std::mutex> lock(lookup->mutex);
            if (!lookup->ended.wait_until(lock, endBy, [this] { return lookup->done || stop; })) {
                outcome = TimedOut;
                return false;
            }
        }
        if (stop) {
            outcome = Failed;
            errorText = QStringLiteral("cancelled");
            return false;
        }
        if (lookup->addresses.empty()) {
            outcome = Failed;
            errorCode = int(CURLE_COULDNT_RESOLVE_HOST);
            errorText
                = QStringLiteral("Could not resolve host: %1").arg(QString::fromStdString(host));
            return false;
        }
        resolved = curl_slist_append(
            nullptr, (host + ':' + std::to_string(port) + ':' + lookup->addresses).c_str());
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolved);
        return true;
    }

    void run()
    {
        started = moved = Clock::now();
        const auto total = std::chrono::milliseconds(limits.totalMs);
        const auto idle = std::chrono::milliseconds(limits.idleMs);
        if (!host.empty() && !lookup) {
            outcome = Failed;
            errorCode = int(CURLE_COULDNT_RESOLVE_HOST);
            errorText = QStringLiteral("name lookups still waiting: %1 not looked up")
                            .arg(QString::fromStdString(host));
        }
        if (outcome != Running || !lookedUp(started + std::min(total, idle))) {
            curl_easy_cleanup(easy);
            easy = nullptr;
            return;
        }
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            outcome = Failed;
            errorText = QStringLiteral("transfer not started");
            return;
        }
        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(multi, &running);
            if (outcome != Running)
                break;
            if (performed != CURLM_OK) {
                outcome = Failed;
                errorText = QString::fromUtf8(curl_multi_strerror(performed));
                break;
            }
            if (carriesNothing()) {
                outcome = TooLarge;
                break;
            }
            if (running == 0) {
                int left = 0;
                CURLcode code = CURLE_RECV_ERROR;
                while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
                    if (message->msg == CURLMSG_DONE)
                        code = message->data.result;
                }
                finishedWith(code);
                break;
            }
            if (stop) {
                outcome = Failed;
                errorText = QStringLiteral("cancelled");
                break;
            }
            const Clock::time_point now = Clock::now();
            if (now - started >= total || now - moved >= idle) {
                outcome = TimedOut;
                break;
            }
            const auto remaining = std::min(started + total - now, moved + idle - now);
            const int waitMs = int(std::clamp<qint64>(
                std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count() + 1, 1,
                LongestPollMs));
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
        // Closes the connection here, on this thread: nothing of the answer
        // is read past this point.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        easy = nullptr;
        if (outcome == TooLarge)
            body.clear();
    }
};

qint64 KVXBoundedReply::heldAtMost(const Limits &limits)
{
    const qint64 body = std::max<qint64>(limits.maxBody, 0);
    return (body <= ReservedBody ? body : 2 * body) + limits.maxHeader + CURL_MAX_HTTP_HEADER
        + CURL_MAX_WRITE_SIZE;
}

KVXBoundedReply *KVXBoundedReply::get(const QNetworkRequest &request, const Limits &limits,
                                      QObject *parent)
{
    return new KVXBoundedReply(request, nullptr, limits, parent);
}

KVXBoundedReply *KVXBoundedReply::post(const QNetworkRequest &request, const QByteArray &data,
                                       const Limits &limits, QObject *parent)
{
    return new KVXBoundedReply(request, &data, limits, parent);
}

KVXBoundedReply::KVXBoundedReply(const QNetworkRequest &request, const QByteArray *postData,
                                 const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_transfer(new Transfer)
{
    initLibrary();
    Transfer &t = *m_transfer;
    t.limits = limits;
    t.easy = curl_easy_init();
    t.multi = curl_multi_init();
    if (!t.easy || !t.multi) {
        m_outcome = Failed;
        m_errorText = QStringLiteral("transfer not started");
        QMetaObject::invokeMethod(this, &KVXBoundedReply::finished, Qt::QueuedConnection);
        return;
    }

    for (const QByteArray &name : request.rawHeaderList())
        t.headers
            = curl_slist_append(t.headers, (name + ": " + request.rawHeader(name)).constData());
    if (request.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt()
        == QNetworkRequest::AlwaysNetwork) {
        t.headers = curl_slist_append(t.headers, "Cache-Control: no-cache");
        t.headers = curl_slist_append(t.headers, "Pragma: no-cache");
    }
    // A post is sent whole at once, not after an interim answer.
    t.headers = curl_slist_append(t.headers, "Expect:");

    CURL *easy = t.easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url().toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // No proxy from the environment: the program never used one.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The name is looked up before the transfer starts, once at a time
    // however many ask (lookupOf); should the library still look one up,
    // its lookup is not waited for when the transfer ends.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    const QUrl url = request.url();
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    if (!host.empty() && !isNumericAddress(host)) {
        t.host = host;
        t.port = url.port(
            url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
        t.lookup = lookupOf(host);
    }
    // What came off the connection is counted through the debug function;
    // nothing is written anywhere.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &Transfer::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     curl_off_t(std::max<qint64>(limits.maxBody, 0)));
    if (postData) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postData->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, postData->constData());
    }

    Transfer *transfer = &t;
    t.thread = std::thread([this, transfer] {
        transfer->run();
        QMetaObject::invokeMethod(
            this, [this] { takeResult(); }, Qt::QueuedConnection);
    });
}

KVXBoundedReply::~KVXBoundedReply()
{
    stopTransfer();
}

void KVXBoundedReply::stopTransfer()
{
    if (!m_transfer || !m_transfer->thread.joinable())
        return;
    m_transfer->stop = true;
    curl_multi_wakeup(m_transfer->multi);
    if (const std::shared_ptr<Lookup> lookup = m_transfer->lookup) {
        {
            const std::lock_guard<std::mutex> lock(lookup->mutex);
        }
        lookup->ended.notify_all();
    }
    m_transfer->thread.join();
}

void KVXBoundedReply::takeResult()
{
    if (m_outcome != Running || !m_transfer)
        return;
    stopTransfer();
    Transfer &t = *m_transfer;
    m_outcome = t.outcome == Running ? Failed : t.outcome;
    m_status = t.status;
    m_headerBytes = t.headerBytes;
    m_errorText = t.errorText;
    m_errorCode = t.errorCode;
    if (m_outcome == Complete)
        m_body = t.body;
    m_transfer.reset();
    emit finished();
}

void KVXBoundedReply::waitForFinished()
{
    if (isFinished())
        return;
    QEventLoop loop;
    connect(this, &KVXBoundedReply::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void KVXBoundedReply::abort()
{
    if (isFinished() || !m_transfer)
        return;
    stopTransfer();
    m_outcome = Failed;
    m_status = m_transfer->status;
    m_headerBytes = m_transfer->headerBytes;
    m_errorText = QStringLiteral("cancelled");
    m_transfer.reset();
    emit finished();
}
