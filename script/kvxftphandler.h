#ifndef KVXFTPHANDLER_H
#define KVXFTPHANDLER_H

#include "platform/kvxftp.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QFile;

// One FTP connection of the photo-album upload: the uploader's requests
// become queued FTP commands, each command kind reports through a signal of
// its own, failures become messages for the user, and a fatal failure closes
// the connection. The album's local HTML pages are deleted once uploaded.
class KVXFtpHandler : public QObject
{
    Q_OBJECT

public:
    explicit KVXFtpHandler(QObject *parent = nullptr);
    ~KVXFtpHandler() override;

    void setUrl(const QString &url) { m_url = url; }
    void setUser(const QString &user) { m_user = user; }
    void setPassword(const QString &password) { m_password = password; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QString fileName() const { return m_fileName; }

    void connectAndLogin();
    void list(const QString &fileName, bool connectFirst);
    void cd(const QString &folder);
    void mkdir(const QString &folder);
    bool put(const QString &localPath, const QString &remoteName);
    void abortAndClose();

    // Milliseconds a server may stay silent before a command fails, and
    // that a command may take in all (apart from its data); unset, the FTP
    // client's defaults hold.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void setCommandTimeout(int milliseconds) { m_commandTimeoutMs = milliseconds; }

    // The url as shown in messages: without user name or password.
    QString displayUrl() const;

signals:
    void ftpConnectStarted(int id);
    void ftpLoginStarted(int id);
    void ftpListStarted(int id);
    void ftpPutStarted(int id);
    void ftpConnectFinished(bool error);
    void ftpLoginFinished(bool error);
    void ftpListFinished(bool error, const QList<KVXUrlInfo> &listing);
    void ftpPutFinished(bool error);
    void ftpChangeDirFinished(bool error);
    void ftpMakeDirFinished(bool error);
    void ftpDone(bool error);
    void ftpError(const QString &message);
    void ftpProgress(qint64 done, qint64 total);
    // A file put whole whose size the server would not tell.
    void ftpSizeUnconfirmed(const QString &remoteName);

private slots:
    void slot_commandStarted(int id);
    void slot_commandFinished(int id, bool error);
    void slot_updateDataTransferProgress(qint64 done, qint64 total);
    void slot_done(bool error);
    void slot_addToDirList(const KVXUrlInfo &info);

private:
    QString failureMessage(const QString &text) const;
    void releaseUploadedFile(int id);

    QPointer<KVXFtp> m_ftp;
    QString m_url;
    QString m_user;
    QString m_password;
    QString m_fileName;
    QList<KVXUrlInfo> m_dirList;
    QString m_mkdirFolder;
    QMap<int, QFile *> m_uploads;
    int m_timeoutMs = -1;
    int m_commandTimeoutMs = -1;
};

#endif // KVXFTPHANDLER_H
