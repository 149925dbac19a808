#ifndef KVXFTP_H
#define KVXFTP_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QIODevice;
class QSocketNotifier;
class QTcpSocket;

// One entry of a remote folder listing.
class KVXUrlInfo
{
public:
    QString name() const { return m_name; }
    bool isDir() const { return m_isDir; }
    bool isFile() const { return !m_isDir && !m_isSymLink; }
    bool isSymLink() const { return m_isSymLink; }
    bool isValid() const { return !m_name.isEmpty(); }
    // The size an MLSD line names; -1 where it names none.
    qint64 size() const { return m_size; }

    void setName(const QString &name) { m_name = name; }
    void setDir(bool dir) { m_isDir = dir; }
    void setSymLink(bool link) { m_isSymLink = link; }
    void setSize(qint64 size) { m_size = size; }

    // One line of an MLSD answer ("type=dir;size=0; name"), or of a Unix-style
    // LIST answer. An invalid info for lines that name no entry ("." and "..",
    // totals, garbage).
    static KVXUrlInfo fromMlsdLine(const QString &line);
    static KVXUrlInfo fromListLine(const QString &line);

private:
    QString m_name;
    bool m_isDir = false;
    bool m_isSymLink = false;
    qint64 m_size = -1;
};

// A small FTP client for the photo-album upload, with the queue of commands
// that the upload relies on: commands run one after another on one control
// connection (so the folder of a cd carries to the following put), each
// reports Started and Finished, a failed command drops the commands queued
// behind it, commands queued from a Finished slot still run, and done()
// follows the last command - also after abort().
//
// Outside input is kept in bounds: names holding CR, LF or NUL never reach a
// command line; a server reply line is capped; a final reply or data that
// moves must come within the idle time-out (a preliminary reply does not
// count), and every command must end within its own bound however the server
// keeps the line busy (preliminary replies, a trickle of data): the command
// time-out, plus one second for each minimumRate bytes that went through its
// data connection of a put (a listing earns no time: it is small). A put
// counts, for its progress and its time, the bytes the server's side took,
// not those handed to the local socket, and it succeeds only when the whole
// file went out and the server ended the data connection after reading its
// end; a server that drops it early fails the put, whatever it answers.
// After the put the server is asked the file's SIZE: one that holds another
// size, or names it in a shape that is no size, fails the put with its words.
// Where it gives no 213 answer, the folder's MLSD listing is asked once the
// puts into that folder are done (the last of them waits for it), and any
// entry of it that names another size fails the put; a file no
// answer gives a size for is reported by sizeUnconfirmed(), the put standing.
// Data connections are passive (EPSV, else PASV) and always go to the
// address of the control connection, whatever a PASV answer names.
class KVXFtp : public QObject
{
    Q_OBJECT

public:
    enum Command { None, ConnectToHost, Login, List, Cd, Put, Mkdir };

    explicit KVXFtp(QObject *parent = nullptr);
    ~KVXFtp() override;

    int connectToHost(const QString &host, quint16 port = 21);
    int login(const QString &user, const QString &password);
    // Lists the current remote folder.
    int list();
    int cd(const QString &folder);
    int mkdir(const QString &folder);
    // Sends the device's bytes as they are (binary). The device is read when
    // the command runs; it is opened then if it is not open yet. It must live
    // until the command has finished.
    int put(QIODevice *device, const QString &remoteName);

    // Stops the running command and drops every queued one; commandFinished()
    // (error) for a running command and done(true) follow from the event loop.
    void abort();

    Command currentCommand() const { return m_current.command; }
    QString errorString() const { return m_errorString; }

    // Milliseconds a reply or a data transfer may stay silent.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // Milliseconds a command may take in all, apart from its data; and the
    // bytes per second a transfer must average to be given more time.
    void setCommandTimeout(int milliseconds) { m_commandTimeoutMs = milliseconds; }
    void setMinimumRate(int bytesPerSecond) { m_minimumRate = qMax(1, bytesPerSecond); }

    // The bounds a new client starts with (tests make them short).
    static void setDefaultTimeouts(int idleMs, int commandMs);

    // Longest reply line and the whole reply kept from the server.
    static constexpr int MaxReplyLine = 4096;
    static constexpr int MaxReply = 32768;
    // What one turn of the event loop takes from the server: however fast a
    // server sends, the program keeps painting and its time-outs keep
    // striking. The sockets hold no more than this unread.
    static constexpr int MaxBytesPerTurn = 64 * 1024;
    // The kernel's send buffer of a put's data connection.
    static constexpr int SendBuffer = 32 * 1024;
    // Largest folder listing taken: some ten thousand entries.
    static constexpr int MaxListing = 2 * 1024 * 1024;

    // A size as RFC 3659 writes it: decimal digits, blanks around them, at
    // most what a qint64 holds. False for every other shape.
    static bool readSize(const QString &text, qint64 *size);

signals:
    void commandStarted(int id);
    void commandFinished(int id, bool error);
    void done(bool error);
    void listInfo(const KVXUrlInfo &info);
    void dataTransferProgress(qint64 done, qint64 total);
    // A file put whole whose size the server told neither by SIZE nor in
    // its folder's listing.
    void sizeUnconfirmed(const QString &remoteName);

private:
    struct Pending
    {
        int id = 0;
        Command command = None;
        QString arg1;
        QString arg2;
        quint16 port = 0;
        QPointer<QIODevice> device;
    };

    int enqueue(const Pending &pending);
    void scheduleNext();
    void startNext();
    void finishCurrent(bool error, const QString &message = QString());
    void fail(const QString &message);

    void sendLine(const QString &line);
    void onControlReadyRead();
    // Reads on in a later turn of the event loop what this one left.
    void scheduleControlRead();
    void scheduleDataRead();
    // The command's deadline has passed: true after failing it.
    bool failIfPastDeadline();
    void onControlDisconnected();
    void onReply(int code, const QString &text);
    void onTimeout();
    void armTimer();
    void armDeadline();
    void onDeadline();
    qint64 deadlineRemaining() const;

    void openPassive();
    void onPassiveReply(int code, const QString &text);
    void onDataConnected();
    void onDataReadyRead();
    void onDataBytesWritten(qint64 bytes);
    qint64 bytesTakenByServer() const;
    void noteTaken();
    void onDataClosed();
    void sendTransferCommand();
    void checkTransferDone();
    // The server's answer to the SIZE that follows a put.
    void onSizeReply(int code, const QString &text);
    // The put is over; sizes still unknown are looked up first where no
    // further put into the same folder follows.
    void finishPut();
    void checkListedSizes();
    // The listing gave nothing: the files wait unconfirmed.
    void endSizeListingUnconfirmed();
    // The command reads a listing: a List, or a put asking its folder's.
    bool readsListing() const { return m_current.command == List || m_sizeListing; }
    bool sendsFile() const { return m_current.command == Put && !m_sizeListing; }
    QString heldSizeMessage(const QString &name, qint64 held, qint64 sent) const;
    void writeMoreData();
    // Every byte of the file is with the socket: its end is sent and the
    // server's end of the data connection awaited.
    void endPutData();
    void onPutEndReadable();
    void failCutPut();
    void dropDataSocket();
    void dropControlSocket();

    QTcpSocket *m_control = nullptr;
    QTcpSocket *m_data = nullptr;
    QList<Pending> m_queue;
    Pending m_current;
    bool m_busy = false;
    bool m_nextScheduled = false;
    bool m_reportingFinish = false;
    int m_lastId = 0;
    QString m_errorString;
    int m_timeoutMs = 30000;
    int m_commandTimeoutMs = 120000;
    int m_minimumRate = 1024;
    QTimer m_timer;
    QTimer m_deadline;
    QTimer m_takenPoll;
    QElapsedTimer m_commandClock;
    // Since the last final reply or moving data.
    QElapsedTimer m_idleClock;
    qint64 m_transferred = 0;

    // The reply being read: lines are taken from m_bufferPos on, and what
    // has been taken is dropped once per turn, not line by line.
    QByteArray m_buffer;
    int m_bufferPos = 0;
    bool m_controlReadScheduled = false;
    bool m_dataReadScheduled = false;
    QString m_replyText;
    int m_replyCode = 0;
    bool m_inMultiLine = false;

    // Steps within the running command.
    int m_step = 0;
    bool m_mlsdUnsupported = false;
    bool m_useMlsd = true;
    bool m_epsvFailed = false;
    bool m_transferReplyDone = false;
    bool m_dataClosed = false;
    QByteArray m_listData;
    qint64 m_putTotal = 0;
    // Taken by the server's side; handed to the local socket.
    qint64 m_putDone = 0;
    qint64 m_putHanded = 0;
    bool m_putAllRead = false;
    // Files put whole whose size the server has not told yet, and whether
    // the running put is asking its folder's listing for them.
    struct SentFile
    {
        QString name;
        qint64 size = 0;
    };
    QList<SentFile> m_unchecked;
    bool m_sizeListing = false;
    // After endPutData(): the data connection, taken from its socket, whose
    // sending side is shut, and the watch for the server's end of it.
    int m_putEndFd = -1;
    QSocketNotifier *m_putEndWatch = nullptr;
};

#endif // KVXFTP_H
