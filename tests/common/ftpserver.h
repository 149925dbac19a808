#ifndef KVX_TESTS_FTPSERVER_H
#define KVX_TESTS_FTPSERVER_H

#include <QProcess>
#include <QString>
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
    QProcess m_process;
    int m_port = 0;
};

#endif // KVX_TESTS_FTPSERVER_H
