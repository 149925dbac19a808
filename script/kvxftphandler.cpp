/*
 * Turns upload requests into commands on one KVXFtp object and translates its signals into
 * separate ones for each kind of command. Url, login data and timeouts have to be set before
 * connectAndLogin, which reads them once. m_ftp is empty while there is no connection, and
 * requests made then send nothing. A failed connect, login, list or mkdir closes the connection, a
 * failed cd or put leaves it open. Files being uploaded wait in m_uploads under their command id
 * until that command finishes.
 */
#include "script/kvxftphandler.h"

#include "core/kvxlog.h"
#include "core/kvxtempdir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <memory>

KVXFtpHandler::KVXFtpHandler(QObject *parent)
    : QObject(parent)
{
}

KVXFtpHandler::~KVXFtpHandler()
{
    // The client goes first, because it may still hold pointers to the files deleted next. Left to
    // the QObject parent, it would be deleted after them. qDeleteAll frees the QFile objects and
    // does not remove the files on disk.
    delete m_ftp.data();
    qDeleteAll(m_uploads);
    m_uploads.clear();
}

// A url without user information comes back exactly as it was set, not in the spelling QUrl would
// give it.
QString KVXFtpHandler::displayUrl() const
{
    QUrl url(m_url);
    if (!url.isValid() || url.userInfo().isEmpty())
        return m_url;
    url.setUserInfo(QString());
    return url.toString();
}

void KVXFtpHandler::connectAndLogin()
{
    if (m_ftp) {
        // Nothing of the old connection may reach this one: its done after
        // the abort would close the new connection.
        KVXFtp *old = m_ftp;
        m_ftp.clear();
        old->disconnect(this);
        old->abort();
        // Deleted later, since this method may be running inside a slot called by the old client.
        old->deleteLater();
        m_dirList.clear();
    }
    KVXFtp *ftp = new KVXFtp(this);
    // The initial -1 means unset and keeps the client's default; 0 is a value of its own and is
    // passed on.
    if (m_timeoutMs >= 0)
        ftp->setTimeout(m_timeoutMs);
    if (m_commandTimeoutMs >= 0)
        ftp->setCommandTimeout(m_commandTimeoutMs);
    m_ftp = ftp;
    // The signals are connected before the first command is given, so that its start is not
    // missed.
    connect(ftp, &KVXFtp::commandStarted, this, &KVXFtpHandler::slot_commandStarted);
    connect(ftp, &KVXFtp::commandFinished, this, &KVXFtpHandler::slot_commandFinished);
    connect(ftp, &KVXFtp::dataTransferProgress, this,
            &KVXFtpHandler::slot_updateDataTransferProgress);
    connect(ftp, &KVXFtp::done, this, &KVXFtpHandler::slot_done);
    connect(ftp, &KVXFtp::listInfo, this, &KVXFtpHandler::slot_addToDirList);
    connect(ftp, &KVXFtp::sizeUnconfirmed, this, &KVXFtpHandler::ftpSizeUnconfirmed);
    const QUrl url(m_url);
    // Port 21 is used when the url names none. The path of the url is not used here; changing the
    // folder is left to cd.
    ftp->connectToHost(url.host(), static_cast<quint16>(url.port(21)));
    ftp->login(m_user, m_password);
}

// The entries arrive one by one in slot_addToDirList, so the old ones are cleared first or they
// would mix with the new. fileName does not filter the listing, it is just kept for fileName().
void KVXFtpHandler::list(const QString &fileName, bool connectFirst)
{
    if (!m_dirList.isEmpty())
        m_dirList.clear();
    m_fileName = fileName;
    if (connectFirst)
        connectAndLogin();
    if (m_ftp)
        m_ftp->list();
}

void KVXFtpHandler::cd(const QString &folder)
{
    if (m_ftp)
        m_ftp->cd(folder);
}

void KVXFtpHandler::mkdir(const QString &folder)
{
    // Kept for the error message, since the finished signal brings the command id and no folder.
    m_mkdirFolder = folder;
    if (m_ftp)
        m_ftp->mkdir(folder);
}

// True means that the upload has been handed to the client, not that it is done; the outcome comes
// with ftpPutFinished. An empty name or an unreadable file is reported and closes the connection,
// while a missing connection gives false without a message.
bool KVXFtpHandler::put(const QString &localPath, const QString &remoteName)
{
    if (localPath.isEmpty()) {
        emit ftpError(tr("Quelldatei ist leer.\nFotoalbum konnte nicht erstellt werden."));
        abortAndClose();
        return false;
    }
    if (remoteName.isEmpty()) {
        emit ftpError(tr("Ziel-Dateiname ist leer.\nFotoalbum konnte nicht erstellt werden."));
        abortAndClose();
        return false;
    }
    // Opened just to find out whether it can be read, then closed again before the client gets it.
    QFile *file = new QFile(localPath);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        emit ftpError(tr("Temporäre HTML-Datei konnte nicht geöffnet werden.\nFotoalbum konnte "
                         "nicht erstellt werden."));
        abortAndClose();
        return false;
    }
    file->close();
    if (!m_ftp) {
        delete file;
        return false;
    }
    const int id = m_ftp->put(file, remoteName);
    // The handler keeps ownership, and the id lets releaseUploadedFile find the file again.
    m_uploads.insert(id, file);
    return true;
}

// The done signal stays connected, so that a done the client still sends reaches the receiver as
// ftpDone. The client is deleted later because this is also called from slots that it triggers
// itself. The files in m_uploads stay, as the client lives on until the event loop deletes it.
void KVXFtpHandler::abortAndClose()
{
    if (m_ftp) {
        KVXFtp *ftp = m_ftp;
        disconnect(ftp, &KVXFtp::commandStarted, this, &KVXFtpHandler::slot_commandStarted);
        disconnect(ftp, &KVXFtp::commandFinished, this, &KVXFtpHandler::slot_commandFinished);
        disconnect(ftp, &KVXFtp::dataTransferProgress, this,
                   &KVXFtpHandler::slot_updateDataTransferProgress);
        disconnect(ftp, &KVXFtp::listInfo, this, &KVXFtpHandler::slot_addToDirList);
        disconnect(ftp, &KVXFtp::sizeUnconfirmed, this, &KVXFtpHandler::ftpSizeUnconfirmed);
        ftp->abort();
        ftp->deleteLater();
        m_ftp.clear();
    }
    m_dirList.clear();
}

// Has to be called before abortAndClose, which clears m_ftp and with it the way to the error text.
QString KVXFtpHandler::failureMessage(const QString &text) const
{
    return text + (m_ftp ? m_ftp->errorString() : QString());
}

void KVXFtpHandler::slot_commandStarted(int id)
{
    if (!m_ftp)
        return;
    switch (m_ftp->currentCommand()) {
    case KVXFtp::ConnectToHost:
        emit ftpConnectStarted(id);
        break;
    case KVXFtp::Login:
        emit ftpLoginStarted(id);
        break;
    case KVXFtp::List:
        emit ftpListStarted(id);
        break;
    case KVXFtp::Put:
        emit ftpPutStarted(id);
        break;
    // Cd and mkdir have no started signal and end up here.
    default:
        break;
    }
}

// On a fatal failure the order is message, finished signal, close: the message needs the client's
// error text, and the receiver learns of the failure before the connection goes.
void KVXFtpHandler::slot_commandFinished(int id, bool error)
{
    if (!m_ftp)
        return;
    switch (m_ftp->currentCommand()) {
    case KVXFtp::ConnectToHost:
        if (error) {
            emit ftpError(failureMessage(
                tr("Verbinden mit dem FTP server:\n %1\nfehlgeschlagen.\nFTP-Fehler:\n")
                    .arg(displayUrl())));
            emit ftpConnectFinished(true);
            abortAndClose();
        } else {
            qCDebug(kvxDiagnostics) << "FTP connected";
            emit ftpConnectFinished(false);
        }
        break;
    case KVXFtp::Login:
        if (error) {
            emit ftpError(
                failureMessage(tr("Login bei dem FTP server:\n %1\nfehlgeschlagen.\nFTP-Fehler:\n")
                                   .arg(displayUrl())));
            emit ftpLoginFinished(true);
            abortAndClose();
        } else {
            qCDebug(kvxDiagnostics) << "FTP logged in";
            emit ftpLoginFinished(false);
        }
        break;
    case KVXFtp::List: {
        // A copy, because a receiver of ftpListFinished may call list again, which clears
        // m_dirList while the signal's argument is still in use.
        const QList<KVXUrlInfo> listing = m_dirList;
        if (error) {
            emit ftpError(failureMessage(tr("Zugriff auf die Dateiliste des Server:\n "
                                            "%1\nfehlgeschlagen.\nFTP-Fehler:\n")
                                             .arg(displayUrl())));
            emit ftpListFinished(true, listing);
            abortAndClose();
        } else {
            qCDebug(kvxDiagnostics) << "FTP listed";
            emit ftpListFinished(false, listing);
        }
        break;
    }
    case KVXFtp::Cd:
        // A failed cd gives no message and keeps the connection, so the receiver can still go on,
        // for instance with mkdir.
        emit ftpChangeDirFinished(error);
        break;
    case KVXFtp::Mkdir:
        if (error) {
            emit ftpError(failureMessage(
                tr("Ordner %1 konnte auf dem Server nicht angelegt werden.\nFTP-Fehler:\n")
                    .arg(m_mkdirFolder)));
            emit ftpMakeDirFinished(true);
            abortAndClose();
        } else {
            m_mkdirFolder.clear();
            emit ftpMakeDirFinished(false);
        }
        break;
    case KVXFtp::Put:
        if (error)
            emit ftpError(failureMessage(tr("Hochladen der Datei fehlgeschlagen.\nFTP-Fehler:\n")));
        else
            qCDebug(kvxDiagnostics) << "FTP upload done";
        emit ftpPutFinished(error);
        // Released after success and failure alike, and after the signal, so receivers still find
        // the local file.
        releaseUploadedFile(id);
        break;
    default:
        break;
    }
}

// The album's pages are written to the program's temporary folder for the
// upload only; pictures and anything outside that folder are the user's.
void KVXFtpHandler::releaseUploadedFile(int id)
{
    // take removes the entry and hands ownership to the pointer, so the QFile is freed on each
    // return below; an unknown id gives null.
    const std::unique_ptr<QFile> file(m_uploads.take(id));
    if (!file)
        return;
    file->close();
    const QString name = file->fileName();
    if (!name.endsWith(QLatin1String("html")) && !name.endsWith(QLatin1String("htm")))
        return;
    const QString tempFolder = KVXTempDir::path();
    if (tempFolder.isEmpty())
        return;
    // Canonical paths make the comparison hold across symbolic links. The page must lie directly
    // in the folder: with a temporary folder /tmp/a, /tmp/a/index.html is removed and
    // /tmp/a/sub/index.html stays.
    const QString folder = QFileInfo(name).absoluteDir().canonicalPath();
    if (folder != QDir(tempFolder).canonicalPath())
        return;
    file->remove();
}

void KVXFtpHandler::slot_updateDataTransferProgress(qint64 done, qint64 total)
{
    emit ftpProgress(done, total);
}

void KVXFtpHandler::slot_done(bool error)
{
    // Closed before ftpDone goes out, so a receiver that connects again at once starts without an
    // old client. If abortAndClose has already cleared m_ftp, just the signal is left to send.
    if (m_ftp)
        abortAndClose();
    emit ftpDone(error);
}

void KVXFtpHandler::slot_addToDirList(const KVXUrlInfo &info)
{
    m_dirList.append(info);
}
