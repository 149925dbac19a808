#include "platform/kvxftp.h"

#include <QHash>
#include <QHostAddress>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <climits>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

// What the running command waits for from the server.
enum Step {
    StepGreeting,
    StepUser,
    StepPass,
    StepSimple,
    StepType,
    StepPassive,
    StepDataConnect,
    StepTransfer,
    StepSize
};

int s_defaultTimeoutMs = 30000;
int s_defaultCommandTimeoutMs = 120000;

bool isSafeArgument(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    }
    return true;
}

} // namespace

KVXUrlInfo KVXUrlInfo::fromMlsdLine(const QString &line)
{
    KVXUrlInfo info;
    const int blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return info;
    const QString name = line.mid(blank + 1);
    const QStringList facts = line.left(blank).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QString type;
    qint64 size = -1;
    for (const QString &fact : facts) {
        const int equals = fact.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = fact.left(equals).toLower();
        if (key == QLatin1String("type"))
            type = fact.mid(equals + 1).toLower();
        else if (key == QLatin1String("size") && !KVXFtp::readSize(fact.mid(equals + 1), &size))
            size = -1;
    }
    if (type == QLatin1String("cdir") || type == QLatin1String("pdir") || name.isEmpty()
        || name == QLatin1String(".") || name == QLatin1String(".."))
        return KVXUrlInfo();
    info.setName(name);
    info.setDir(type == QLatin1String("dir"));
    info.setSymLink(type.startsWith(QLatin1String("os.unix=symlink")));
    info.setSize(size);
    return info;
}

KVXUrlInfo KVXUrlInfo::fromListLine(const QString &line)
{
    // drwxr-xr-x 2 user group 4096 Jan 01 12:00 name
    static const QRegularExpression unixLine(
        QStringLiteral("^([-dlcbps])[-rwxsStT]{9}\\S*\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\d+\\s+"
                       "\\S+\\s+\\S+\\s+\\S+\\s(.*)$"));
    KVXUrlInfo info;
    const QRegularExpressionMatch match = unixLine.match(line);
    if (!match.hasMatch())
        return info;
    QString name = match.captured(2);
    const QChar kind = match.captured(1).at(0);
    if (kind == QLatin1Char('l')) {
        const int arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0)
            name = name.left(arrow);
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return info;
    info.setName(name);
    info.setDir(kind == QLatin1Char('d'));
    info.setSymLink(kind == QLatin1Char('l'));
    return info;
}

bool KVXFtp::readSize(const QString &text, qint64 *size)
{
    int begin = 0;
    int end = text.size();
    while (begin < end
           && (text.at(begin) == QLatin1Char(' ') || text.at(begin) == QLatin1Char('\t')))
        ++begin;
    while (end > begin
           && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    if (begin == end)
        return false;
    qint64 value = 0;
    for (int i = begin; i < end; ++i) {
        const ushort c = text.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        if (value > (LLONG_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *size = value;
    return true;
}

void KVXFtp::setDefaultTimeouts(int idleMs, int commandMs)
{
    s_defaultTimeoutMs = idleMs;
    s_defaultCommandTimeoutMs = commandMs;
}

KVXFtp::KVXFtp(QObject *parent)
    : QObject(parent)
    , m_timeoutMs(s_defaultTimeoutMs)
    , m_commandTimeoutMs(s_defaultCommandTimeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &KVXFtp::onTimeout);
    // The kernel sends what it holds without telling: what the server took
    // meanwhile is looked up now and then.
    m_takenPoll.setInterval(100);
    connect(&m_takenPoll, &QTimer::timeout, this, &KVXFtp::noteTaken);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &KVXFtp::onDeadline);
}

KVXFtp::~KVXFtp()
{
    m_timer.stop();
    m_deadline.stop();
    m_takenPoll.stop();
    dropDataSocket();
    dropControlSocket();
}

int KVXFtp::connectToHost(const QString &host, quint16 port)
{
    Pending pending;
    pending.command = ConnectToHost;
    pending.arg1 = host;
    pending.port = port;
    return enqueue(pending);
}

int KVXFtp::login(const QString &user, const QString &password)
{
    Pending pending;
    pending.command = Login;
    pending.arg1 = user.isEmpty() ? QStringLiteral("anonymous") : user;
    pending.arg2 = password;
    return enqueue(pending);
}

int KVXFtp::list()
{
    Pending pending;
    pending.command = List;
    return enqueue(pending);
}

int KVXFtp::cd(const QString &folder)
{
    Pending pending;
    pending.command = Cd;
    pending.arg1 = folder;
    return enqueue(pending);
}

int KVXFtp::mkdir(const QString &folder)
{
    Pending pending;
    pending.command = Mkdir;
    pending.arg1 = folder;
    return enqueue(pending);
}

int KVXFtp::put(QIODevice *device, const QString &remoteName)
{
    Pending pending;
    pending.command = Put;
    pending.arg1 = remoteName;
    pending.device = device;
    return enqueue(pending);
}

void KVXFtp::abort()
{
    if (!m_busy && m_queue.isEmpty())
        return;
    m_queue.clear();
    m_nextScheduled = false;
    m_timer.stop();
    m_deadline.stop();
    dropDataSocket();
    // Where a command was cut short the server's state is unknown: the
    // connection is not used again.
    dropControlSocket();
    // Called while a finished command is being reported: that report ends
    // the queue with one done of its own, so a second one must not follow.
    if (m_reportingFinish && !m_busy)
        return;
    const bool wasBusy = m_busy;
    const int id = m_current.id;
    m_busy = false;
    m_errorString = tr("Abgebrochen");
    QPointer<KVXFtp> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, wasBusy, id]() {
            if (!self)
                return;
            if (wasBusy)
                emit self->commandFinished(id, true);
            if (!self)
                return;
            self->m_current = Pending();
            emit self->done(true);
        },
        Qt::QueuedConnection);
}

int KVXFtp::enqueue(const Pending &pending)
{
    Pending queued = pending;
    queued.id = ++m_lastId;
    m_queue.append(queued);
    if (!m_busy)
        scheduleNext();
    return queued.id;
}

void KVXFtp::scheduleNext()
{
    if (m_nextScheduled)
        return;
    m_nextScheduled = true;
    QMetaObject::invokeMethod(this, &KVXFtp::startNext, Qt::QueuedConnection);
}

void KVXFtp::startNext()
{
    m_nextScheduled = false;
    if (m_busy || m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    m_busy = true;
    m_errorString.clear();
    m_transferred = 0;
    m_commandClock.start();
    m_idleClock.start();
    armDeadline();
    QPointer<KVXFtp> self(this);
    emit commandStarted(m_current.id);
    if (!self || !m_busy)
        return;

    if (!isSafeArgument(m_current.arg1) || !isSafeArgument(m_current.arg2)) {
        fail(tr("Ungültiger Name: Zeilenumbrüche und Nullzeichen sind nicht erlaubt."));
        return;
    }
    if (m_current.command != ConnectToHost
        && (!m_control || m_control->state() != QAbstractSocket::ConnectedState)) {
        fail(tr("Nicht mit einem FTP-Server verbunden."));
        return;
    }

    switch (m_current.command) {
    case ConnectToHost: {
        dropControlSocket();
        m_buffer.clear();
        m_bufferPos = 0;
        m_inMultiLine = false;
        m_mlsdUnsupported = false;
        m_epsvFailed = false;
        m_unchecked.clear();
        m_control = new QTcpSocket(this);
        m_control->setReadBufferSize(MaxBytesPerTurn);
        connect(m_control, &QTcpSocket::readyRead, this, &KVXFtp::onControlReadyRead);
        connect(m_control, &QTcpSocket::disconnected, this, &KVXFtp::onControlDisconnected);
        connect(m_control, &QAbstractSocket::errorOccurred, this, [this]() {
            if (m_busy && m_current.command == ConnectToHost && m_step == StepGreeting)
                fail(m_control ? m_control->errorString() : QString());
        });
        m_step = StepGreeting;
        armTimer();
        m_control->connectToHost(m_current.arg1, m_current.port);
        break;
    }
    case Login:
        m_step = StepUser;
        sendLine(QStringLiteral("USER ") + m_current.arg1);
        break;
    case Cd:
        m_step = StepSimple;
        sendLine(QStringLiteral("CWD ") + m_current.arg1);
        break;
    case Mkdir:
        m_step = StepSimple;
        sendLine(QStringLiteral("MKD ") + m_current.arg1);
        break;
    case List:
        m_useMlsd = !m_mlsdUnsupported;
        m_listData.clear();
        m_step = StepType;
        sendLine(QStringLiteral("TYPE A"));
        break;
    case Put:
        if (!m_current.device) {
            fail(tr("Die Quelldatei fehlt."));
            return;
        }
        if (!m_current.device->isOpen() && !m_current.device->open(QIODevice::ReadOnly)) {
            fail(m_current.device->errorString());
            return;
        }
        m_putTotal = m_current.device->size();
        m_putDone = 0;
        m_putHanded = 0;
        m_putAllRead = false;
        m_step = StepType;
        sendLine(QStringLiteral("TYPE I"));
        break;
    case None:
        finishCurrent(false);
        break;
    }
}

void KVXFtp::finishCurrent(bool error, const QString &message)
{
    m_timer.stop();
    m_deadline.stop();
    if (error && !message.isEmpty())
        m_errorString = message;
    m_sizeListing = false;
    // After a failure the run is over: nothing is left to confirm.
    if (error)
        m_unchecked.clear();
    dropDataSocket();
    const int id = m_current.id;
    m_busy = false;
    if (error)
        m_queue.clear();
    QPointer<KVXFtp> self(this);
    m_reportingFinish = true;
    emit commandFinished(id, error);
    if (!self)
        return;
    m_reportingFinish = false;
    if (m_busy)
        return;
    m_current = Pending();
    if (m_queue.isEmpty()) {
        emit done(error);
        return;
    }
    scheduleNext();
}

void KVXFtp::fail(const QString &message)
{
    finishCurrent(true, message);
}

void KVXFtp::sendLine(const QString &line)
{
    if (!m_control)
        return;
    m_control->write(line.toUtf8() + "\r\n");
    armTimer();
}

void KVXFtp::armTimer()
{
    m_idleClock.start();
    if (m_timeoutMs > 0)
        m_timer.start(m_timeoutMs);
}

void KVXFtp::onTimeout()
{
    if (!m_busy)
        return;
    dropControlSocket();
    fail(tr("Zeitüberschreitung: Der FTP-Server antwortet nicht."));
}

qint64 KVXFtp::deadlineRemaining() const
{
    const qint64 allowed
        = qint64(m_commandTimeoutMs) + m_transferred * 1000 / qMax(1, m_minimumRate);
    return allowed - m_commandClock.elapsed();
}

void KVXFtp::armDeadline()
{
    if (m_commandTimeoutMs <= 0)
        return;
    m_deadline.start(int(qBound<qint64>(1, deadlineRemaining(), INT_MAX)));
}

// Every reply and every byte re-arm the idle time-out; this bound they do not.
void KVXFtp::onDeadline()
{
    if (!m_busy)
        return;
    if (deadlineRemaining() > 0) {
        armDeadline(); // data went through meanwhile: its time is added
        return;
    }
    dropControlSocket();
    fail(tr("Zeitüberschreitung: Der FTP-Server hat nicht in %1 Sekunden geantwortet.")
             .arg(qMax<qint64>(1, (deadlineRemaining() + m_commandClock.elapsed()) / 1000)));
}

void KVXFtp::onControlDisconnected()
{
    if (!m_busy)
        return;
    fail(tr("Die Verbindung zum FTP-Server wurde unterbrochen."));
}

void KVXFtp::scheduleControlRead()
{
    if (m_controlReadScheduled)
        return;
    m_controlReadScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_controlReadScheduled = false;
            onControlReadyRead();
        },
        Qt::QueuedConnection);
}

bool KVXFtp::failIfPastDeadline()
{
    // A server that never lets the loop rest would keep the timers from
    // striking: both bounds are looked at here too.
    if (!m_busy)
        return false;
    if (m_timeoutMs > 0 && m_idleClock.isValid() && m_idleClock.elapsed() >= m_timeoutMs) {
        onTimeout();
        return true;
    }
    if (m_commandTimeoutMs <= 0 || deadlineRemaining() > 0)
        return false;
    onDeadline();
    return true;
}

// Lines are cut from a buffer that is compacted once per turn, and a turn
// takes at most MaxBytesPerTurn bytes: a server that floods replies costs
// time in proportion to what is read, and the event loop turns between the
// portions.
void KVXFtp::onControlReadyRead()
{
    if (!m_control)
        return;
    if (m_bufferPos > 0) {
        m_buffer.remove(0, m_bufferPos);
        m_bufferPos = 0;
    }
    if (m_buffer.size() < MaxBytesPerTurn)
        m_buffer += m_control->read(MaxBytesPerTurn - m_buffer.size());
    for (;;) {
        if (failIfPastDeadline())
            return;
        const int newline = m_buffer.indexOf('\n', m_bufferPos);
        if (newline < 0) {
            if (m_buffer.size() - m_bufferPos > MaxReplyLine) {
                dropControlSocket();
                fail(tr("Die Antwort des FTP-Servers ist zu lang."));
                return;
            }
            break;
        }
        if (newline - m_bufferPos > MaxReplyLine) {
            dropControlSocket();
            fail(tr("Die Antwort des FTP-Servers ist zu lang."));
            return;
        }
        QByteArray raw = m_buffer.mid(m_bufferPos, newline - m_bufferPos);
        m_bufferPos = newline + 1;
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        const bool startsWithCode = line.size() >= 3 && line.at(0).isDigit() && line.at(1).isDigit()
            && line.at(2).isDigit();
        const QChar separator = line.size() > 3 ? line.at(3) : QLatin1Char(' ');
        if (!m_inMultiLine) {
            if (!startsWithCode) {
                dropControlSocket();
                fail(tr("Der FTP-Server hat unverständlich geantwortet."));
                return;
            }
            m_replyCode = line.left(3).toInt();
            m_replyText = line.mid(4);
            if (separator == QLatin1Char('-')) {
                m_inMultiLine = true;
                continue;
            }
        } else {
            if (m_replyText.size() + line.size() > MaxReply) {
                dropControlSocket();
                fail(tr("Die Antwort des FTP-Servers ist zu lang."));
                return;
            }
            if (startsWithCode && line.left(3).toInt() == m_replyCode
                && separator != QLatin1Char('-')) {
                m_inMultiLine = false;
                m_replyText += QLatin1Char('\n') + line.mid(4);
            } else {
                m_replyText += QLatin1Char('\n') + line;
                continue;
            }
        }
        QPointer<KVXFtp> self(this);
        onReply(m_replyCode, m_replyText);
        if (!self || !m_control)
            return;
    }
    // What is left, in the buffer or the socket, is read in the next turn;
    // a socket with unread bytes says nothing more until new ones arrive.
    if (m_buffer.indexOf('\n', m_bufferPos) >= 0 || m_control->bytesAvailable() > 0)
        scheduleControlRead();
}

void KVXFtp::onReply(int code, const QString &text)
{
    if (!m_busy)
        return; // an unasked reply, e.g. a 421 before closing
    const int kind = code / 100;
    // "Wait" and "coming" say nothing of progress: a server repeating them
    // gains no time.
    if (kind != 1)
        armTimer();
    switch (m_step) {
    case StepGreeting:
        if (kind == 1)
            return;
        if (kind == 2)
            finishCurrent(false);
        else
            fail(text);
        return;
    case StepUser:
        if (kind == 2) {
            finishCurrent(false);
        } else if (kind == 3) {
            m_step = StepPass;
            sendLine(QStringLiteral("PASS ") + m_current.arg2);
        } else {
            fail(text);
        }
        return;
    case StepPass:
        if (kind == 2)
            finishCurrent(false);
        else
            fail(text);
        return;
    case StepSimple:
        if (kind == 2)
            finishCurrent(false);
        else if (kind != 1)
            fail(text);
        return;
    case StepType:
        if (kind != 2) {
            if (m_sizeListing)
                endSizeListingUnconfirmed();
            else
                fail(text);
            return;
        }
        openPassive();
        return;
    case StepPassive:
        onPassiveReply(code, text);
        return;
    case StepDataConnect:
        // Nothing is asked while the data connection is made.
        return;
    case StepSize:
        onSizeReply(code, text);
        return;
    case StepTransfer:
        if (kind == 1) {
            if (sendsFile())
                writeMoreData();
            return;
        }
        if (kind == 2) {
            m_transferReplyDone = true;
            checkTransferDone();
            return;
        }
        if (m_current.command == List && m_useMlsd
            && (code == 500 || code == 501 || code == 502 || code == 504)) {
            // The server knows no MLSD: ask the old way.
            m_mlsdUnsupported = true;
            m_useMlsd = false;
            dropDataSocket();
            m_listData.clear();
            openPassive();
            return;
        }
        if (m_sizeListing) {
            // No listing, or none in MLSD's form: the sizes stay untold.
            if (code == 500 || code == 501 || code == 502 || code == 504)
                m_mlsdUnsupported = true;
            endSizeListingUnconfirmed();
            return;
        }
        fail(text);
        return;
    }
}

void KVXFtp::openPassive()
{
    m_step = StepPassive;
    m_transferReplyDone = false;
    m_dataClosed = false;
    sendLine(m_epsvFailed ? QStringLiteral("PASV") : QStringLiteral("EPSV"));
}

void KVXFtp::onPassiveReply(int code, const QString &text)
{
    int port = -1;
    if (code == 229) {
        static const QRegularExpression epsv(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
        const QRegularExpressionMatch match = epsv.match(text);
        if (match.hasMatch())
            port = match.captured(2).toInt();
    } else if (code == 227) {
        static const QRegularExpression pasv(
            QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
        const QRegularExpressionMatch match = pasv.match(text);
        if (match.hasMatch())
            port = match.captured(5).toInt() * 256 + match.captured(6).toInt();
    } else if (!m_epsvFailed && code / 100 == 5) {
        m_epsvFailed = true;
        sendLine(QStringLiteral("PASV"));
        return;
    } else {
        if (m_sizeListing)
            endSizeListingUnconfirmed();
        else
            fail(text);
        return;
    }
    if (port <= 0 || port > 65535) {
        if (m_sizeListing)
            endSizeListingUnconfirmed();
        else
            fail(tr("Der FTP-Server hat keine gültige Datenverbindung angeboten."));
        return;
    }
    dropDataSocket();
    m_data = new QTcpSocket(this);
    m_data->setReadBufferSize(MaxBytesPerTurn);
    connect(m_data, &QTcpSocket::connected, this, &KVXFtp::onDataConnected);
    connect(m_data, &QTcpSocket::readyRead, this, &KVXFtp::onDataReadyRead);
    connect(m_data, &QTcpSocket::bytesWritten, this, &KVXFtp::onDataBytesWritten);
    connect(m_data, &QTcpSocket::disconnected, this, &KVXFtp::onDataClosed);
    connect(m_data, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) {
            onDataClosed();
            return;
        }
        if (m_busy && m_step == StepDataConnect)
            fail(m_data ? m_data->errorString() : QString());
        else if (m_busy && sendsFile())
            failCutPut();
    });
    m_step = StepDataConnect;
    armTimer();
    // Only ever to the peer of the control connection: a PASV answer naming
    // another address is not followed.
    m_data->connectToHost(m_control->peerAddress(), static_cast<quint16>(port));
}

void KVXFtp::onDataConnected()
{
    if (!m_busy || m_step != StepDataConnect)
        return;
    // Little waits in the kernel, so that what the socket has taken is
    // close to what the server has.
    if (sendsFile())
        m_data->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBuffer);
    sendTransferCommand();
}

void KVXFtp::sendTransferCommand()
{
    m_step = StepTransfer;
    if (readsListing()) {
        sendLine(m_useMlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"));
        return;
    }
    // The data go out once the server has taken the STOR: some servers drop
    // a data connection that ends before they are ready for it.
    sendLine(QStringLiteral("STOR ") + m_current.arg1);
}

void KVXFtp::writeMoreData()
{
    if (!m_data || !m_current.device || m_putAllRead)
        return;
    // Keep only a little in the socket's buffer, so the progress is true and
    // a large file is not read into memory at once.
    while (m_data->bytesToWrite() < 256 * 1024) {
        const QByteArray chunk = m_current.device->read(64 * 1024);
        if (chunk.isEmpty()) {
            m_putAllRead = true;
            if (m_data->bytesToWrite() == 0)
                endPutData();
            return;
        }
        m_data->write(chunk);
    }
}

qint64 KVXFtp::bytesTakenByServer() const
{
    const qintptr socket = m_data ? m_data->socketDescriptor() : qintptr(m_putEndFd);
    // Handed to the kernel, less what it still holds unsent or unacknowledged.
    int queued = 0;
    if (socket == -1 || ::ioctl(int(socket), TIOCOUTQ, &queued) != 0)
        return m_putDone;
    return qBound<qint64>(m_putDone, m_putHanded - queued, m_putHanded);
}

void KVXFtp::endPutData()
{
    if (!m_data || m_putEndFd != -1)
        return;
    if (m_putHanded != m_putTotal) {
        fail(tr("Die Datei hat sich beim Hochladen verändert (%1 statt %2 Bytes gelesen). "
                "Sie wurde nicht vollständig übertragen.")
                 .arg(m_putHanded)
                 .arg(m_putTotal));
        return;
    }
    // The socket would hide whether the server ended the connection after
    // the file's end or reset it halfway (it reads both as an end): the
    // connection is watched on a descriptor of its own, the socket let go.
    const int own = ::dup(int(m_data->socketDescriptor()));
    if (own == -1) {
        fail(tr("Die Datenverbindung zum FTP-Server konnte nicht beendet werden."));
        return;
    }
    if (::shutdown(own, SHUT_WR) != 0) {
        // Already reset by the server.
        ::close(own);
        failCutPut();
        return;
    }
    QTcpSocket *data = m_data;
    m_data = nullptr;
    data->disconnect(this);
    data->abort();
    data->deleteLater();
    m_putEndFd = own;
    m_putEndWatch = new QSocketNotifier(own, QSocketNotifier::Read, this);
    connect(m_putEndWatch, &QSocketNotifier::activated, this, &KVXFtp::onPutEndReadable);
}

// The server reads up to the file's end and then closes: an end read here
// with every byte acknowledged is the whole file. A reset, or an end while
// bytes are still unacknowledged, means the server stopped taking early.
void KVXFtp::onPutEndReadable()
{
    if (!m_busy || m_putEndFd == -1 || m_dataClosed)
        return;
    char scrap[16 * 1024];
    ssize_t got = 0;
    // Bytes a server sends here are dropped, one portion per turn.
    for (int round = 0; round < MaxBytesPerTurn / int(sizeof scrap); ++round) {
        got = ::recv(m_putEndFd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (got <= 0)
            break;
    }
    if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)))
        return;
    int pending = 0;
    const bool clean = got == 0 && ::ioctl(m_putEndFd, TIOCOUTQ, &pending) == 0 && pending == 0;
    if (!clean) {
        failCutPut();
        return;
    }
    m_putEndWatch->setEnabled(false);
    noteTaken();
    if (!m_busy)
        return;
    m_dataClosed = true;
    checkTransferDone();
}

void KVXFtp::failCutPut()
{
    if (!m_busy)
        return;
    // What the server's kernel acknowledged is no measure of what the
    // server kept: no count is named.
    fail(tr("Der FTP-Server hat die Datenverbindung beendet, bevor er die ganze Datei (%1 Bytes) "
            "gelesen hat. Die Datei auf dem Server ist unvollständig.")
             .arg(m_putTotal));
}

void KVXFtp::noteTaken()
{
    if (!m_busy || !sendsFile() || (!m_data && m_putEndFd == -1)) {
        m_takenPoll.stop();
        return;
    }
    const qint64 taken = bytesTakenByServer();
    if (taken <= m_putDone)
        return;
    m_transferred += taken - m_putDone;
    m_putDone = taken;
    armTimer();
    emit dataTransferProgress(m_putDone, m_putTotal);
}

void KVXFtp::onDataBytesWritten(qint64 bytes)
{
    if (!m_busy || !sendsFile())
        return;
    m_putHanded += bytes;
    if (!m_takenPoll.isActive())
        m_takenPoll.start();
    QPointer<KVXFtp> self(this);
    noteTaken();
    if (!self || !m_data)
        return;
    if (m_putAllRead) {
        if (m_data->bytesToWrite() == 0)
            endPutData();
        return;
    }
    writeMoreData();
}

void KVXFtp::scheduleDataRead()
{
    if (m_dataReadScheduled)
        return;
    m_dataReadScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_dataReadScheduled = false;
            onDataReadyRead();
        },
        Qt::QueuedConnection);
}

// One portion per turn, as on the control connection. What a server sends
// on the data connection of a put is read and dropped, so that it cannot
// pile up unread; it earns no time.
void KVXFtp::onDataReadyRead()
{
    if (!m_data || !m_busy)
        return;
    if (failIfPastDeadline())
        return;
    const QByteArray bytes = m_data->read(MaxBytesPerTurn);
    if (readsListing()) {
        armTimer();
        m_listData += bytes;
        if (m_listData.size() > MaxListing) {
            fail(tr("Die Dateiliste des FTP-Servers ist zu groß."));
            return;
        }
    }
    if (m_data && m_data->bytesAvailable() > 0)
        scheduleDataRead();
}

void KVXFtp::onDataClosed()
{
    if (!m_busy || m_dataClosed)
        return;
    // A put's connection is ended by us, and its end watched apart: one
    // that ends before is cut short by the server.
    if (sendsFile()) {
        failCutPut();
        return;
    }
    if (m_data && readsListing()) {
        m_listData += m_data->readAll();
        if (m_listData.size() > MaxListing) {
            fail(tr("Die Dateiliste des FTP-Servers ist zu groß."));
            return;
        }
    }
    m_dataClosed = true;
    checkTransferDone();
}

void KVXFtp::checkTransferDone()
{
    if (!m_busy || !m_transferReplyDone || !m_dataClosed)
        return;
    if (m_sizeListing) {
        checkListedSizes();
        return;
    }
    if (m_current.command == Put && (m_putDone != m_putTotal || m_putHanded != m_putTotal)) {
        // A "226" alone does not make the file whole.
        failCutPut();
        return;
    }
    if (m_current.command == Put) {
        // A server may take every byte and keep fewer; where it tells the
        // size it holds, that size decides.
        m_step = StepSize;
        armTimer();
        sendLine(QStringLiteral("SIZE ") + m_current.arg1);
        return;
    }
    if (m_current.command == List) {
        const QList<QByteArray> lines = m_listData.split('\n');
        m_listData.clear();
        QPointer<KVXFtp> self(this);
        for (QByteArray raw : lines) {
            if (raw.endsWith('\r'))
                raw.chop(1);
            if (raw.isEmpty())
                continue;
            const QString line = QString::fromUtf8(raw);
            const KVXUrlInfo info
                = m_useMlsd ? KVXUrlInfo::fromMlsdLine(line) : KVXUrlInfo::fromListLine(line);
            if (info.isValid())
                emit listInfo(info);
            if (!self || !m_busy)
                return;
        }
    }
    finishCurrent(false);
}

void KVXFtp::onSizeReply(int code, const QString &text)
{
    if (code / 100 == 1)
        return;
    if (code != 213) {
        // No answer to SIZE (502, 550, ...): the folder's listing is asked.
        m_unchecked.append({ m_current.arg1, m_putTotal });
        finishPut();
        return;
    }
    // The last line of a reply carries its result; the lines before it are
    // words for people.
    const QString last = text.section(QLatin1Char('\n'), -1);
    qint64 held = 0;
    if (!readSize(last, &held)) {
        fail(tr("Der FTP-Server hat die Größe der Datei „%1“ nicht als Zahl genannt: „213 %2“. "
                "Gesendet wurden %3 Bytes; ob der Server sie alle gespeichert hat, ist nicht "
                "bestätigt.")
                 .arg(m_current.arg1, last, QLocale().toString(m_putTotal)));
        return;
    }
    if (held != m_putTotal) {
        fail(heldSizeMessage(m_current.arg1, held, m_putTotal));
        return;
    }
    finishPut();
}

QString KVXFtp::heldSizeMessage(const QString &name, qint64 held, qint64 sent) const
{
    const QLocale locale;
    if (held < sent)
        return tr("Die Datei „%1“ ist auf dem FTP-Server unvollständig: der Server hat %2 von %3 "
                  "Bytes gespeichert.")
            .arg(name, locale.toString(held), locale.toString(sent));
    return tr("Die Datei „%1“ hat auf dem FTP-Server eine andere Größe: der Server nennt %2 "
              "Bytes, gesendet wurden %3 Bytes.")
        .arg(name, locale.toString(held), locale.toString(sent));
}

void KVXFtp::finishPut()
{
    // One listing serves every put into the folder: it is read once no
    // further put follows, before a change of folder or the end.
    const bool putFollows = !m_queue.isEmpty() && m_queue.first().command == Put;
    if (m_unchecked.isEmpty() || putFollows) {
        finishCurrent(false);
        return;
    }
    if (m_mlsdUnsupported) {
        endSizeListingUnconfirmed();
        return;
    }
    dropDataSocket();
    m_sizeListing = true;
    m_useMlsd = true;
    m_listData.clear();
    m_step = StepType;
    sendLine(QStringLiteral("TYPE A"));
}

void KVXFtp::checkListedSizes()
{
    // Every size the listing names for a name: a listing that names a file
    // twice (a half-written copy beside the whole one, a server listing two
    // stores) vouches for it only where every entry names the size sent.
    QHash<QString, QList<qint64>> listed;
    for (QByteArray raw : m_listData.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const KVXUrlInfo info = KVXUrlInfo::fromMlsdLine(QString::fromUtf8(raw));
        if (info.isValid() && info.isFile() && info.size() >= 0)
            listed[info.name()].append(info.size());
    }
    m_listData.clear();
    QStringList mismatches;
    QList<SentFile> untold;
    for (const SentFile &file : qAsConst(m_unchecked)) {
        const auto found = listed.constFind(file.name);
        if (found == listed.constEnd()) {
            untold << file;
            continue;
        }
        for (const qint64 size : found.value()) {
            if (size != file.size) {
                mismatches << heldSizeMessage(file.name, size, file.size);
                break;
            }
        }
    }
    if (!mismatches.isEmpty()) {
        QString message = mismatches.first();
        if (mismatches.size() > 1)
            message += QLatin1Char('\n')
                + tr("Anzahl weiterer Dateien mit einer anderen Größe auf dem FTP-Server: %1.")
                      .arg(mismatches.size() - 1);
        fail(message);
        return;
    }
    m_unchecked = untold;
    endSizeListingUnconfirmed();
}

void KVXFtp::endSizeListingUnconfirmed()
{
    const QList<SentFile> untold = std::exchange(m_unchecked, QList<SentFile>());
    m_sizeListing = false;
    dropDataSocket();
    QPointer<KVXFtp> self(this);
    for (const SentFile &file : untold) {
        emit sizeUnconfirmed(file.name);
        if (!self || !m_busy)
            return;
    }
    finishCurrent(false);
}

void KVXFtp::dropDataSocket()
{
    m_takenPoll.stop();
    if (m_putEndWatch) {
        m_putEndWatch->setEnabled(false);
        m_putEndWatch->deleteLater();
        m_putEndWatch = nullptr;
    }
    if (m_putEndFd != -1) {
        ::close(m_putEndFd);
        m_putEndFd = -1;
    }
    if (!m_data)
        return;
    QTcpSocket *data = m_data;
    m_data = nullptr;
    data->disconnect(this);
    data->abort();
    data->deleteLater();
}

void KVXFtp::dropControlSocket()
{
    if (!m_control)
        return;
    QTcpSocket *control = m_control;
    m_control = nullptr;
    control->disconnect(this);
    control->abort();
    control->deleteLater();
    m_buffer.clear();
    m_bufferPos = 0;
    m_inMultiLine = false;
}
