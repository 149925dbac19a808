/*
 * Carries one album to the server as a chain of FTP commands, where the handler's finished signals
 * decide the next step. A run needs reset(), prepare() and start() in this order, with the layout
 * script between the last two. The target folder is entered level by level, then the album is
 * listed and its pages are sent, and last the picture folder is entered and filled. Replies about
 * folders arrive in the same slots in both phases; m_walkingPath tells which phase they belong to.
 * slot_ftpDone() closes the run and emits finished().
 */
#include "script/kvxphotoalbumuploader.h"

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "script/kvxftphandler.h"

#include <QFileInfo>
#include <QWidget>

namespace KVXAlbumUploadMessage {

// The callers go on at Yes alone, so a box that is closed in another way counts as a refusal.
QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text)
{
    // Names of files and folders on the server are outside text.
    KVXMessage::Request request;
    request.icon = QMessageBox::Question;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::NoButton;
    return KVXMessage::show(parent, request);
}

void tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    KVXMessage::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    KVXMessage::show(parent, request);
}

} // namespace KVXAlbumUploadMessage

using KVXAlbumUploadMessage::ask;
using KVXAlbumUploadMessage::tell;

// The window is both the owner of this object and the parent of the boxes it opens.
KVXPhotoAlbumUploader::KVXPhotoAlbumUploader(KVXDocument *document, QWidget *window)
    : QObject(window)
    , m_document(document)
    , m_window(window)
{
    m_ftpHandler = new KVXFtpHandler(this);
    KVXFtpHandler *ftp = m_ftpHandler;
    using U = KVXPhotoAlbumUploader;
    connect(ftp, &KVXFtpHandler::ftpConnectStarted, this, &U::slot_ftpConnectStarted);
    connect(ftp, &KVXFtpHandler::ftpLoginStarted, this, &U::slot_ftpLoginStarted);
    connect(ftp, &KVXFtpHandler::ftpListStarted, this, &U::slot_ftpListStarted);
    connect(ftp, &KVXFtpHandler::ftpPutStarted, this, &U::slot_ftpPutStarted);
    connect(ftp, &KVXFtpHandler::ftpConnectFinished, this, &U::slot_ftpConnectFinished);
    connect(ftp, &KVXFtpHandler::ftpLoginFinished, this, &U::slot_ftpLoginFinished);
    connect(ftp, &KVXFtpHandler::ftpListFinished, this, &U::slot_ftpListFinished);
    connect(ftp, &KVXFtpHandler::ftpPutFinished, this, &U::slot_ftpPutFinished);
    connect(ftp, &KVXFtpHandler::ftpChangeDirFinished, this, &U::slot_ftpChangeDirFinished);
    connect(ftp, &KVXFtpHandler::ftpMakeDirFinished, this, &U::slot_ftpMakeDirFinished);
    connect(ftp, &KVXFtpHandler::ftpError, this, &U::slot_ftpError);
    connect(ftp, &KVXFtpHandler::ftpDone, this, &U::slot_ftpDone);
    connect(ftp, &KVXFtpHandler::ftpProgress, this, &U::slot_ftpProgress);
    connect(ftp, &KVXFtpHandler::ftpSizeUnconfirmed, this, &U::slot_ftpSizeUnconfirmed);
}

KVXPhotoAlbumUploader::~KVXPhotoAlbumUploader()
{
    // Ends the handler while this object is still whole, instead of leaving it to the later
    // clean-up of the children.
    delete m_ftpHandler.data();
}

// Returns the state of a run to its start. Called before a run and after one that failed or was
// cancelled. Host, target folder and picture folder are not touched; prepare() sets them anew.
void KVXPhotoAlbumUploader::reset()
{
    m_cancelled = false;
    m_walkingPath = false;
    m_askBeforeCreatingFolders = true;
    m_pathLevels.clear();
    m_pathLevelIndex = 0;
    m_remoteFileName.clear();
    m_albumFileName.clear();
    m_remotePath.clear();
    m_unconfirmedFiles.clear();
    m_uploadedFileCount = 0;
}

// Splits the target into the names used on the server and passes those that the script needs to
// the document, which must exist. "projekte/projekt-1/fotos.html" gives the folder
// "projekte/projekt-1", the page "fotos.html" and the picture folder "fotos_images". A bare
// "album" becomes "album.htm" with "album_images".
void KVXPhotoAlbumUploader::prepare(const QString &host, const QString &user,
                                    const QString &password, const QString &target)
{
    // Anything the user typed that does not name the scheme gets it, so that
    // "ftp.example.org" reaches the server too.
    m_hostUrl = host.simplified();
    if (!m_hostUrl.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        m_hostUrl.prepend(QLatin1String("ftp://"));

    m_ftpHandler->setUrl(m_hostUrl);
    m_ftpHandler->setUser(user);
    m_ftpHandler->setPassword(password);

    // Typed the Windows way or not, the server's separator is the slash.
    const QFileInfo targetInfo(QString(target).replace(QLatin1Char('\\'), QLatin1Char('/')));
    m_remoteFileName = targetInfo.fileName();
    m_albumBaseName = targetInfo.completeBaseName();
    m_albumSuffix = targetInfo.suffix();
    if (m_albumSuffix != QLatin1String("htm") && m_albumSuffix != QLatin1String("html")) {
        m_remoteFileName += QLatin1String(".htm");
        m_albumSuffix = QStringLiteral("htm");
    }
    m_albumFileName = m_remoteFileName;
    // For a target without a folder QFileInfo gives ".", which startTransfer() and slot_ftpDone()
    // take as "no folder to enter".
    m_targetPath = targetInfo.path();
    m_document->setPhotoAlbumFileName(m_albumBaseName);
    m_document->setPhotoAlbumFileSuffix(m_albumSuffix);
    // Cuts off the suffix with its dot, 5 characters for ".html" and 4 for ".htm".
    m_imageFolderName = m_remoteFileName.left(m_remoteFileName.size()
                                              - (m_albumSuffix == QLatin1String("html") ? 5 : 4))
        + QLatin1String("_images");
    m_document->setPhotoAlbumDir(m_imageFolderName);
}

// Begins the transfer once the script has written its files. The local path and the remote name
// set here are those of the first page; queueAlbum() moves both on for further pages.
void KVXPhotoAlbumUploader::start(const QString &firstPage)
{
    m_localHtmlPath = firstPage;
    m_firstPageLocalPath = firstPage;
    m_unconfirmedFiles.clear();
    m_uploadedFileCount = 0;
    m_ftpHandler->setFileName(m_remoteFileName);
    m_remotePath = m_targetPath;
    startTransfer();
}

void KVXPhotoAlbumUploader::cancel()
{
    m_ftpHandler->abortAndClose();
    setCancelled();
}

// The way to tell a failure during a run: shown at once, or kept for takeHeldFailures() while the
// window has its question open.
void KVXPhotoAlbumUploader::report(QMessageBox::Icon icon, const QString &title,
                                   const QString &text)
{
    if (m_holdFailures) {
        KVXMessage::Request request;
        request.icon = icon;
        request.title = title;
        request.text = text;
        m_heldFailures << request;
        return;
    }
    tell(m_window, icon, title, text);
}

// The flag lets slot_ftpDone() report a run that ended without an FTP error as cancelled and not
// as uploaded.
void KVXPhotoAlbumUploader::setCancelled()
{
    emit cancelled();
    m_cancelled = true;
}

int KVXPhotoAlbumUploader::pageCount() const
{
    // At least 1, because the dialog sets the count to 0 before the script, and a script that
    // leaves it there made one page.
    return m_document ? qMax(1, m_document->photoAlbumPageCount()) : 1;
}

// Page 0 is the first page itself; the others take its name with a number, so "album.html" gives
// "album_2.html" for page 2. The 5 characters cut off are ".html", so the script's first page has
// to end that way.
QString KVXPhotoAlbumUploader::pageLocalPath(int page) const
{
    if (page == 0)
        return m_firstPageLocalPath;
    return m_firstPageLocalPath.left(m_firstPageLocalPath.size() - 5) + QLatin1Char('_')
        + QString::number(page) + QLatin1String(".html");
}

// Follows the same numbering as pageLocalPath(), but with the base name and suffix the user chose:
// the local "album_2.html" can become "fotos_2.htm" on the server.
QString KVXPhotoAlbumUploader::pageRemoteName(int page) const
{
    if (page == 0)
        return m_albumFileName;
    return m_albumBaseName + QLatin1Char('_') + QString::number(page) + QLatin1Char('.')
        + m_albumSuffix;
}

// With a target folder, logs in first and enters the folder one level at a time, so that a missing
// level can be created by itself.
void KVXPhotoAlbumUploader::startTransfer()
{
    if (!m_remotePath.isEmpty() && m_remotePath != QLatin1String(".")) {
        m_ftpHandler->connectAndLogin();
        m_walkingPath = true;
        // Empty parts are skipped, so a leading or doubled slash makes no level. A path of nothing
        // but slashes leaves none, and the album is queued on the connection already requested.
        m_pathLevels = m_remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        m_pathLevelIndex = 0;
        if (!m_pathLevels.isEmpty()) {
            m_ftpHandler->cd(m_pathLevels.first());
            return;
        }
        m_walkingPath = false;
        queueAlbum(false);
        return;
    }
    // No login was requested on this way, so the list command is told to connect first.
    queueAlbum(true);
}

// Issues the commands for the list and the pages. The list goes ahead of the puts, as
// slot_ftpListFinished() looks in it for names the album would overwrite.
void KVXPhotoAlbumUploader::queueAlbum(bool connectFirst)
{
    m_cancelled = false;
    m_ftpHandler->list(m_albumFileName, connectFirst);
    // Every page and picture of the run, summed once: the progress counts
    // against it from the first put on.
    m_bytesDone = 0;
    m_bytesCurrentFile = 0;
    m_bytesTotal = 0;
    for (int page = 0; page < pageCount(); ++page)
        m_bytesTotal += QFileInfo(pageLocalPath(page)).size();
    for (const QString &file : m_document->uploadFiles())
        m_bytesTotal += QFileInfo(file).size();
    bool queued = uploadFile(false);
    // The first page was queued above with the names from start(); this loop takes the rest and
    // stops at the first page that cannot be queued.
    for (int page = 1; queued && page < pageCount(); ++page) {
        m_localHtmlPath = pageLocalPath(page);
        m_remoteFileName = pageRemoteName(page);
        queued = uploadFile(false);
    }
    if (!queued) {
        m_ftpHandler->abortAndClose();
        return;
    }
    // Comes after the pages, which belong in the target folder itself. The reply reaches
    // slot_ftpChangeDirFinished(), which creates the folder or sends the pictures.
    m_ftpHandler->cd(m_imageFolderName);
}

bool KVXPhotoAlbumUploader::uploadFile(bool connectFirst)
{
    if (connectFirst)
        m_ftpHandler->connectAndLogin();
    if (m_localHtmlPath.isEmpty()) {
        report(QMessageBox::Critical, tr("Fehler"),
               tr("Quelldatei ist leer.\nFotoalbum konnte nicht erstellt werden."));
        return false;
    }
    m_ftpHandler->put(m_localHtmlPath, m_remoteFileName);
    return true;
}

// Runs when the picture folder is the current one on the server, so the bare file name is enough.
// Two pictures of the same name from different local folders would end up as one remote file.
void KVXPhotoAlbumUploader::uploadImages()
{
    for (const QString &file : m_document->uploadFiles()) {
        const QFileInfo info(file);
        m_ftpHandler->put(info.absoluteFilePath(), info.fileName());
    }
}

void KVXPhotoAlbumUploader::slot_ftpChangeDirFinished(bool error)
{
    if (m_walkingPath) {
        if (error) {
            // Asked at the first missing level alone; a Yes holds for the deeper ones. With
            // "a/b/c" where "b" is missing, the user is asked at "b", and "c" is then created
            // without a question.
            if (m_askBeforeCreatingFolders
                && ask(m_window, tr("Warnung"),
                       tr("Der Pfad \n %1 \nexistiert nicht auf dem Server!\nSollen die nötigen "
                          "Ordner angelegt werden?")
                           .arg(m_remotePath))
                    != QMessageBox::Yes) {
                m_ftpHandler->abortAndClose();
                return;
            }
            m_askBeforeCreatingFolders = false;
            // The index stays on this level: once the folder is made, slot_ftpMakeDirFinished()
            // enters it, and the success of that moves the index on.
            m_ftpHandler->mkdir(m_pathLevels.value(m_pathLevelIndex));
            return;
        }
        ++m_pathLevelIndex;
        if (m_pathLevelIndex < m_pathLevels.size()) {
            m_ftpHandler->cd(m_pathLevels.at(m_pathLevelIndex));
            return;
        }
        // Must be cleared before the album is queued, or the reply about the picture folder would
        // be taken for a level of the path.
        m_walkingPath = false;
        m_pathLevels.clear();
        m_pathLevelIndex = 0;
        queueAlbum(false);
        return;
    }
    // A folder that cannot be entered is taken as missing. After it is created it is entered
    // again, and that reply leads to the pictures.
    if (error)
        m_ftpHandler->mkdir(m_imageFolderName);
    else
        uploadImages();
}

// Repeats the cd that failed before, now that the folder exists. If it could not be created, the
// run counts as cancelled.
void KVXPhotoAlbumUploader::slot_ftpMakeDirFinished(bool error)
{
    if (error) {
        if (m_walkingPath) {
            m_pathLevels.clear();
            m_pathLevelIndex = 0;
            m_walkingPath = false;
        }
        setCancelled();
        return;
    }
    if (m_walkingPath)
        m_ftpHandler->cd(m_pathLevels.value(m_pathLevelIndex));
    else
        m_ftpHandler->cd(m_imageFolderName);
}

// Compares the server's list with the album's names before files are replaced. A file where the
// picture folder should be, or a folder where the page should be, ends the run; a match of the
// right kind needs the user's consent, asked separately for page and folder.
void KVXPhotoAlbumUploader::slot_ftpListFinished(bool error, const QList<KVXUrlInfo> &entries)
{
    if (error) {
        emit statusChanged(tr("Dateizugriff fehlgeschlagen."));
        return;
    }
    emit statusChanged(QString());
    bool albumFound = false;
    bool albumIsFolder = false;
    bool imagesFound = false;
    bool imagesIsFile = false;
    for (const KVXUrlInfo &entry : entries) {
        // Names are compared with their case, so "Fotos.html" does not match "fotos.html".
        if (!albumFound && entry.name() == m_albumFileName) {
            albumFound = true;
            albumIsFolder = entry.isDir();
        } else if (!imagesFound && entry.name() == m_imageFolderName) {
            imagesFound = true;
            imagesIsFile = entry.isFile();
        }
        if (albumFound && imagesFound)
            break;
    }
    auto refuse = [this] {
        m_ftpHandler->abortAndClose();
        setCancelled();
    };
    if (albumFound) {
        if (albumIsFolder) {
            report(QMessageBox::Warning, tr("Fehler"),
                   tr("Hochladen nicht möglich, da ein Verzeichnis mit dem Namen %1 existiert!")
                       .arg(m_albumFileName));
            refuse();
            return;
        }
        if (ask(m_window, tr("Warnung"),
                tr("Die Datei %1 existiert bereits auf dem Server!\nSoll die Datei "
                   "überschrieben werden?")
                    .arg(m_albumFileName))
            != QMessageBox::Yes) {
            refuse();
            return;
        }
    }
    if (imagesFound) {
        if (imagesIsFile) {
            report(QMessageBox::Warning, tr("Fehler"),
                   tr("Hochladen nicht möglich, da eine Datei mit dem Namen %1 existiert!")
                       .arg(m_imageFolderName));
            refuse();
            return;
        }
        if (ask(m_window, tr("Warnung"),
                tr("Der Ordner\n%1\nexistiert bereits auf dem Server!\nSollen die Foto-Dateien "
                   "in diesen Ordner hochgeladen werden?\nACHTUNG: Existierende Foto-Dateien "
                   "werden ohne weitere Nachfrage überschrieben!")
                    .arg(m_imageFolderName))
            != QMessageBox::Yes)
            refuse();
    }
}

void KVXPhotoAlbumUploader::slot_ftpConnectStarted(int)
{
    emit statusChanged(tr("Verbinden..."));
}

void KVXPhotoAlbumUploader::slot_ftpLoginStarted(int)
{
    emit statusChanged(tr("Anmelden..."));
}

void KVXPhotoAlbumUploader::slot_ftpListStarted(int)
{
    emit statusChanged(tr("Verbunden"));
}

void KVXPhotoAlbumUploader::slot_ftpPutStarted(int)
{
    // Only progress reports set the size of the file under way; a put that
    // sends none (an empty file) must not count the one before it again.
    m_bytesCurrentFile = 0;
    emit statusChanged(tr("Hochladen: ") + QLatin1String("0%"));
}

void KVXPhotoAlbumUploader::slot_ftpConnectFinished(bool error)
{
    emit statusChanged(error ? tr("Verbinden fehlgeschlagen.") : QString());
}

void KVXPhotoAlbumUploader::slot_ftpLoginFinished(bool error)
{
    if (error) {
        emit statusChanged(tr("Anmelden fehlgeschlagen."));
        return;
    }
    emit statusChanged(QString());
    emit loggedIn();
}

void KVXPhotoAlbumUploader::slot_ftpPutFinished(bool error)
{
    if (error) {
        emit statusChanged(tr("Hochladen fehlgeschlagen."));
        return;
    }
    // The whole size of the finished file joins the total, as learnt from its progress reports,
    // and the next file counts on from there.
    m_bytesDone += m_bytesCurrentFile;
    ++m_uploadedFileCount;
    emit statusChanged(QString());
}

void KVXPhotoAlbumUploader::slot_ftpSizeUnconfirmed(const QString &remoteName)
{
    // One entry here is enough to turn the end of the run into UploadedUnconfirmed.
    m_unconfirmedFiles << remoteName;
}

void KVXPhotoAlbumUploader::slot_ftpError(const QString &message)
{
    report(QMessageBox::Critical, tr("FTP-Fehler"), message);
}

void KVXPhotoAlbumUploader::slot_ftpProgress(qint64 done, qint64 total)
{
    m_bytesCurrentFile = total;
    // Share of the whole album, not of the current file: with 1000 bytes in total, 400 done and
    // 100 of the current file sent, it is 50. An album of 0 bytes gives 0 instead of a division by
    // zero.
    const qint64 percent = m_bytesTotal > 0 ? (done + m_bytesDone) * 100 / m_bytesTotal : 0;
    emit progressChanged(static_cast<int>(percent));
}

// Reports how the run ended. An error outranks a cancel. After a success the lists are left alone,
// because the dialog still reads the unconfirmed files and the file count, perhaps not before its
// question is answered.
void KVXPhotoAlbumUploader::slot_ftpDone(bool error)
{
    if (!error && !m_cancelled) {
        QString url = QStringLiteral("http") + m_hostUrl.mid(3);
        if (m_remotePath == QLatin1String("."))
            url += QLatin1Char('/') + m_albumFileName;
        else
            url += QLatin1Char('/') + m_remotePath + QLatin1Char('/') + m_albumFileName;
        emit finished(
            m_unconfirmedFiles.isEmpty() ? Outcome::Uploaded : Outcome::UploadedUnconfirmed, url);
        return;
    }
    emit finished(error ? Outcome::Failed : Outcome::Cancelled, QString());
    reset();
    m_hostUrl.clear();
}
