#ifndef KVX_TESTS_FTPSERVER_H
#define KVX_TESTS_FTPSERVER_H

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// A real FTP server on 127.0.0.1 (Debian's pyftpdlib) with one user, rooted
// in a temporary folder, for as long as the object lives.
class KvxFtpServer
{
public:
    static constexpr const char *User = "kvx";
    static constexpr const char *Password = "geheim";

    // Options as ftpserver.py takes them after the password.
    bool start(const QStringList &options = QStringList())
    {
        if (!m_root.isValid())
            return false;
        return run(QStringLiteral("ftpserver.py"),
                   QStringList { m_root.path(), QLatin1String(User), QLatin1String(Password) }
                       + options);
    }

    // As start, the server logging every session's start, commands and end
    // (ftpserver.py --log), for the tests that wait for a session's end.
    bool startLogged(const QStringList &options = QStringList())
    {
        return m_logDir.isValid()
            && start(options + QStringList { QStringLiteral("--log"), logPath() });
    }

    QString logPath() const { return m_logDir.filePath(QStringLiteral("ftp.log")); }

    QStringList logLines() const
    {
        QFile file(logPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        lines.removeAll(QString());
        return lines;
    }

    // Whether every session the log shows beginning at line from or later
    // has ended.
    bool sessionsEndedSince(int from) const
    {
        const QStringList lines = logLines();
        QStringList open;
        for (int i = from; i < lines.size(); ++i) {
            const QStringList words = lines.at(i).split(QLatin1Char(' '));
            if (words.first() == QLatin1String("connect"))
                open << words.value(1);
            else if (words.first() == QLatin1String("disconnect"))
                open.removeAll(words.value(1));
        }
        return open.isEmpty();
    }

    // A session of its own, greeted and quit, that has ended on the server:
    // the sessions whose connections were made before it have been taken up
    // by then (the server takes them in order), and what they sent has been
    // read once they ended too. Returns the line of the probe's start in the
    // log, -1 when the probe failed.
    int probeSession(int timeoutMs = 20000)
    {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
        if (!probe.waitForConnected(timeoutMs))
            return -1;
        QByteArray greeting;
        while (!greeting.contains('\n') && probe.waitForReadyRead(timeoutMs))
            greeting += probe.readAll();
        if (!greeting.startsWith("220"))
            return -1;
        const QString port = QString::number(probe.localPort());
        probe.write("QUIT\r\n");
        probe.waitForDisconnected(timeoutMs);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QStringList lines = logLines();
            if (lines.contains(QStringLiteral("disconnect ") + port))
                return lines.indexOf(QStringLiteral("connect ") + port);
            QTest::qWait(20);
        }
        return -1;
    }

    // Instead of a real server, the hostile one of ftpflood.py, flooding or
    // cutting where the mode says; what a put left on it is kept in root().
    bool startFlood(const QString &mode)
    {
        return m_root.isValid() && run(QStringLiteral("ftpflood.py"), { mode, m_root.path() });
    }

    ~KvxFtpServer()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    int port() const { return m_port; }
    QString root() const { return m_root.path(); }

private:
    bool run(const QString &fixture, const QStringList &arguments)
    {
        const QString script
            = qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + fixture;
        // Debian's interpreter: the server library is installed for it.
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList { script } + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        QByteArray line;
        QElapsedTimer timer;
        timer.start();
        while (!line.contains('\n') && timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            line += m_process.readAllStandardOutput();
        }
        m_port = line.trimmed().toInt();
        return m_port > 0;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_logDir;
    QProcess m_process;
    int m_port = 0;
};

#endif // KVX_TESTS_FTPSERVER_H
