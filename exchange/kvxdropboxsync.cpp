#include "exchange/kvxdropboxsync.h"

#include "core/kvxplainfile.h"
#include "core/scopedoverridecursor.h"
#include "document/kvxbackupwarning.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "document/kvxleftworkingcopy.h"
#include "exchange/kvxcompleterexchange.h"
#include "platform/kvxdropboxhost.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>

#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

const char SyncGroup[] = "syncFileList";
const char SyncArray[] = "syncFiles";
const qint64 BytesPerMegabyte = 1000000;
const qint64 LargeFileMegabytes = 10;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString dropboxCopyOf(const QString &appFolder, const QString &localPath)
{
    return native(appFolder + QLatin1Char('/') + QFileInfo(localPath).fileName());
}

QDateTime toSecond(const QDateTime &time)
{
    return time.isValid() ? QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch()) : time;
}

// File times as the synchronisation compares them: to the second, since
// not every file system or device on the way keeps more. Invalid for a
// file that does not exist.
QDateTime fileTime(const QString &path)
{
    return toSecond(QFileInfo(path).lastModified());
}

qint64 sizeInMegabytes(const QString &path)
{
    return QFileInfo(path).size() / BytesPerMegabyte;
}

// What tells one state of a file from another without reading it.
QByteArray fileIdentity(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':'
        + QByteArray::number(qulonglong(info.st_ino)) + ':'
        + QByteArray::number(qlonglong(info.st_size)) + ':'
        + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(info.st_mtim.tv_nsec)) + ':'
        + QByteArray::number(qlonglong(info.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(info.st_ctim.tv_nsec));
}

// The state of a file as a failed upload remembers it: a copy replaced or
// written anew since then differs.
QByteArray copyState(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    return QByteArray::number(qulonglong(info.st_dev)) + ':'
        + QByteArray::number(qulonglong(info.st_ino)) + ':'
        + QByteArray::number(qlonglong(info.st_size)) + ':'
        + QByteArray::number(qlonglong(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(info.st_mtim.tv_nsec));
}

// Two names of one file (the same name, a link, a folder reached twice).
bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The findings of the whole-document check, as many as a message can show.
QString findingsText(const QStringList &findings)
{
    const int shown = 10;
    QStringList lines = findings.mid(0, shown);
    if (findings.size() > shown)
        lines << QStringLiteral("…");
    return lines.join(QLatin1Char('\n'));
}

QString fileErrorText(const KVXFileCopy::Outcome &outcome)
{
    return KVXDropboxSync::tr("Fehler ") + QString::number(int(outcome.error)) + QLatin1Char('\n')
        + outcome.errorText;
}

// What a run the program starts by itself adds to its one notice that the
// Dropbox folder cannot be reached.
QString outageNote()
{
    return KVXDropboxSync::tr("Bis zum nächsten Programmstart wird nicht mehr automatisch über "
                              "Dropbox synchronisiert, und dieser Hinweis erscheint nicht noch "
                              "einmal. Ihre Dokumente bleiben unverändert.");
}

// Gives the local file a modification time later than every time a conflict
// involved. Its upload and the recorded last synchronisation carry that time,
// so another PC finds the Dropbox copy newer than its own last
// synchronisation and takes it, instead of finding it older and deciding the
// conflict once more, the other way.
bool stampLaterThan(const QString &path, const QDateTime &latest)
{
    qint64 seconds = QDateTime::currentSecsSinceEpoch();
    if (latest.isValid() && seconds <= latest.toSecsSinceEpoch())
        seconds = latest.toSecsSinceEpoch() + 1;
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { time_t(seconds), 0 } };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
        == 0;
}

// The box without buttons that shows while a large file is copied. It is not
// modal: the copy runs on, and the events are let through once so it paints.
class ProgressBox
{
public:
    explicit ProgressBox(QWidget *parent)
        : m_parent(parent)
    {
    }
    ~ProgressBox() { hide(); }
    void show(const QString &title, const QString &text)
    {
        if (!m_box) {
            m_box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::NoButton,
                                    m_parent);
            // Without this the box adds an OK button of its own when shown.
            m_box->setStandardButtons(QMessageBox::NoButton);
            m_box->setTextFormat(Qt::PlainText);
            m_box->setWindowModality(Qt::NonModal);
        } else {
            m_box->setWindowTitle(title);
            m_box->setText(text);
        }
        m_box->show();
        QApplication::processEvents();
    }
    void hide()
    {
        if (!m_box)
            return;
        // A box without buttons has no escape button and ignores close().
        m_box->hide();
        m_box->deleteLater();
        m_box = nullptr;
        QApplication::processEvents();
    }

private:
    QWidget *m_parent;
    QPointer<QMessageBox> m_box;
};

// What every copy in or out of the app folder shares: the wait cursor, the
// progress box for a large file, and the failure that takes both down before
// it is told.
class CopyRun
{
public:
    CopyRun(KVXDropboxSync::User &user, bool quiet, const QString &sizedPath)
        : m_user(user)
        , m_quiet(quiet)
        , m_large(sizeInMegabytes(sizedPath) > LargeFileMegabytes)
        , m_progress(user.progressParent())
    {
        m_cursor.emplace(Qt::WaitCursor);
    }
    void showProgress(const QString &text)
    {
        if (!m_quiet && m_large)
            m_progress.show(KVXDropboxSync::tr("Dropbox Synchronisation"), text);
    }
    void end()
    {
        m_cursor.reset();
        m_progress.hide();
    }
    template<typename Result>
    Result fail(Result result, const QString &text,
                const QString &title = KVXDropboxSync::tr("Dateifehler"))
    {
        end();
        if (!m_quiet) {
            KVXMessage::Request request;
            request.icon = QMessageBox::Critical;
            request.title = title;
            request.text = text;
            request.textFormat = Qt::PlainText;
            m_user.message(request);
        }
        return result;
    }

private:
    KVXDropboxSync::User &m_user;
    bool m_quiet;
    bool m_large;
    ProgressBox m_progress;
    std::optional<ScopedOverrideCursor> m_cursor;
};

} // namespace

KVXDropboxSync::KVXDropboxSync(User &user)
    : m_user(user)
{
    load();
}

bool KVXDropboxSync::switchesOff(SyncResult result)
{
    return result == SyncResult::DropboxCopyMissing || result == SyncResult::LocalFileMissing
        || result == SyncResult::BothMissing || result == SyncResult::NoLastSync;
}

QMessageBox::StandardButton
KVXDropboxSync::box(QMessageBox::Icon icon, const QString &title, const QString &text,
                    QMessageBox::StandardButtons buttons,
                    const QMap<QMessageBox::StandardButton, QString> &buttonTexts,
                    QMessageBox::StandardButton defaultButton)
{
    KVXMessage::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.buttonTexts = buttonTexts;
    request.defaultButton = defaultButton;
    // Every box here names files, some of them from other devices.
    request.textFormat = Qt::PlainText;
    return m_user.message(request);
}

// --- the app folder ------------------------------------------------------------

QString KVXDropboxSync::appFolderName()
{
    return native(QStringLiteral("Apps/Tarnholm"));
}

QString KVXDropboxSync::appFolder(const QString &dropboxFolder)
{
    return native(dropboxFolder + QLatin1Char('/') + QStringLiteral("Apps/Tarnholm"));
}

QString KVXDropboxSync::appFolderMissingText(const QString &dropboxFolder)
{
    return tr("Fehler im Dropbox-Ordner:\nDer Unterordner '%1' existiert nicht im "
              "Dropbox-Ordner\n %2.")
        .arg(appFolderName(), native(dropboxFolder));
}

// --- the list of synchronised documents -------------------------------------

QStringList KVXDropboxSync::filePaths() const
{
    QStringList paths;
    for (const KVXSyncFileRecord &record : m_syncFileList)
        paths << record.filePath;
    return paths;
}

void KVXDropboxSync::load()
{
    m_syncFileList.clear();
    m_syncedContent.clear();
    m_failedUploads.clear();
    QSettings settings;
    settings.beginGroup(QLatin1String(SyncGroup));
    const int count = settings.beginReadArray(QLatin1String(SyncArray));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        KVXSyncFileRecord record;
        record.filePath = settings.value(QStringLiteral("filePath")).toString();
        record.lastSync = settings.value(QStringLiteral("lastSync")).toDateTime();
        bool sized = false;
        const qint64 size = settings.value(QStringLiteral("lastSyncSize")).toLongLong(&sized);
        const QByteArray hash = settings.value(QStringLiteral("lastSyncHash")).toByteArray();
        // Both or neither: a hash without its size tells nothing reliable.
        if (sized && size >= 0 && !hash.isEmpty())
            m_syncedContent.insert(record.filePath, { size, hash });
        const QByteArray failedState
            = settings.value(QStringLiteral("failedUploadDropboxState")).toByteArray();
        if (!failedState.isEmpty())
            m_failedUploads.insert(
                record.filePath,
                { failedState, settings.value(QStringLiteral("failedUploadBackup")).toString() });
        m_syncFileList.append(record);
    }
    settings.endArray();
    settings.endGroup();
}

void KVXDropboxSync::save()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SyncGroup));
    settings.remove(QString());
    settings.beginWriteArray(QLatin1String(SyncArray), m_syncFileList.size());
    for (int i = 0; i < m_syncFileList.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("filePath"), m_syncFileList.at(i).filePath);
        settings.setValue(QStringLiteral("lastSync"), m_syncFileList.at(i).lastSync);
        const SyncedContent content = m_syncedContent.value(m_syncFileList.at(i).filePath);
        if (!content.hash.isEmpty()) {
            settings.setValue(QStringLiteral("lastSyncSize"), content.size);
            settings.setValue(QStringLiteral("lastSyncHash"), QString::fromLatin1(content.hash));
        }
        const auto failed = m_failedUploads.constFind(m_syncFileList.at(i).filePath);
        if (failed != m_failedUploads.constEnd()) {
            settings.setValue(QStringLiteral("failedUploadDropboxState"),
                              QString::fromLatin1(failed->dropboxState));
            settings.setValue(QStringLiteral("failedUploadBackup"), failed->backup);
        }
    }
    settings.endArray();
    settings.endGroup();
}

bool KVXDropboxSync::isSyncFile(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath == absolute)
            return true;
    }
    return false;
}

QDateTime KVXDropboxSync::lastSyncTime(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDateTime time;
    for (const KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath == absolute)
            time = record.lastSync;
    }
    return toSecond(time);
}

bool KVXDropboxSync::setLastSyncTime(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QDateTime time = fileTime(absolute);
    const qint64 size = QFileInfo(absolute).size();
    const QByteArray hash = isSyncFile(absolute) ? contentHash(absolute) : QByteArray();
    bool matched = false;
    for (KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath == absolute) {
            record.lastSync = time;
            matched = true;
        }
    }
    if (hash.isEmpty())
        m_syncedContent.remove(absolute);
    else if (matched)
        m_syncedContent.insert(absolute, { size, hash });
    // Both sides agree again: nothing is left over from a failed upload.
    m_failedUploads.remove(absolute);
    if (matched)
        save();
    return matched;
}

void KVXDropboxSync::addSyncFile(const QString &path, const QDateTime &lastSync)
{
    KVXSyncFileRecord record;
    record.filePath = QFileInfo(path).absoluteFilePath();
    record.lastSync = toSecond(lastSync);
    // Content recorded at another time says nothing about this one.
    m_syncedContent.remove(record.filePath);
    m_failedUploads.remove(record.filePath);
    m_syncFileList.removeAll(record);
    m_syncFileList.prepend(record);
    save();
    if (m_syncFileList.size() == 1)
        createCompleterExchangeFile();
    m_user.syncListChanged();
}

void KVXDropboxSync::removeSyncFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int i = m_syncFileList.size() - 1; i >= 0; --i) {
        if (m_syncFileList.at(i).filePath == absolute)
            m_syncFileList.removeAt(i);
    }
    m_syncedContent.remove(absolute);
    m_failedUploads.remove(absolute);
    save();
    if (m_syncFileList.isEmpty())
        removeCompleterExchangeFile();
    m_user.syncListChanged();
}

void KVXDropboxSync::stopAll(bool ask)
{
    if (ask) {
        QString text = tr("Für folgende Dokumente ist die Synchronisation über Dropbox "
                          "eingeschaltet:\n");
        for (const KVXSyncFileRecord &record : qAsConst(m_syncFileList))
            text += native(record.filePath) + QLatin1Char('\n');
        text += QStringLiteral("\n")
            + tr("Beim Ausschalten bleiben die Dokumente und ihre Dateien im Dropbox-Ordner "
                 "unverändert; um wieder zu synchronisieren, muss die Synchronisation für jedes "
                 "Dokument neu eingeschaltet werden.\nIst der Dropbox-Ordner nur vorübergehend "
                 "nicht erreichbar, wählen Sie \"Abbrechen\": die Synchronisation bleibt "
                 "eingeschaltet und wird beim nächsten Programmstart wieder versucht.")
            + QStringLiteral("\n\n")
            + tr("Synchronisation über Dropbox für diese Dokumente jetzt ausschalten?");
        if (box(QMessageBox::Warning, tr("Dropbox Synchronisation"), text,
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Synchronisation ausschalten") },
                  { QMessageBox::No, tr("Abbrechen") } })
            != QMessageBox::Yes)
            return;
    }
    m_syncFileList.clear();
    m_syncedContent.clear();
    m_failedUploads.clear();
    save();
    removeCompleterExchangeFile();
    m_user.syncListChanged();
}

QByteArray KVXDropboxSync::contentHash(const QString &path)
{
    const QByteArray identity = fileIdentity(path);
    if (identity.isEmpty() || KVXFileCopy::entryAt(path) != KVXFileCopy::Entry::RegularFile)
        return QByteArray();
    const QPair<QByteArray, QByteArray> known = m_hashes.value(path);
    if (known.first == identity)
        return known.second;
    QFile file;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!KVXPlainFile::open(file, path, QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    const QByteArray result = hash.result().toHex();
    m_hashes.insert(path, qMakePair(identity, result));
    return result;
}

QDateTime KVXDropboxSync::syncTime(const QString &localPath, const QString &file)
{
    const QDateTime time = fileTime(file);
    const QString absolute = QFileInfo(localPath).absoluteFilePath();
    const SyncedContent content = m_syncedContent.value(absolute);
    if (!time.isValid() || content.hash.isEmpty() || time != lastSyncTime(absolute))
        return time;
    if (QFileInfo(file).size() == content.size && contentHash(file) == content.hash)
        return time;
    return time.addSecs(1);
}

bool KVXDropboxSync::changedSinceLastSync(const QString &localPath, const QString &file)
{
    const QDateTime lastSync = lastSyncTime(localPath);
    return !lastSync.isValid() || syncTime(localPath, file) != lastSync;
}

QString KVXDropboxSync::findSyncFileContaining(const QString &text) const
{
    for (const KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath.contains(text))
            return record.filePath;
    }
    return QString();
}

// --- the Dropbox folder -------------------------------------------------------

void KVXDropboxSync::decodeBase64(const QByteArray &input, char *output, int size)
{
    if (!output || size <= 0)
        return;
    static const char alphabet[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int length = 0;
    output[0] = '\0';
    int group[4] = { 0, 0, 0, 0 };
    int filled = 0;
    // Appends the bytes of a group up to its first zero byte, never past
    // the buffer's last place, which keeps the terminating zero.
    auto flush = [&]() {
        const unsigned char bytes[3] = {
            static_cast<unsigned char>((group[0] << 2 | group[1] >> 4) & 0xff),
            static_cast<unsigned char>((group[1] << 4 | group[2] >> 2) & 0xff),
            static_cast<unsigned char>((group[2] << 6 | group[3]) & 0xff),
        };
        for (unsigned char byte : bytes) {
            if (byte == 0 || length >= size - 1)
                break;
            output[length++] = static_cast<char>(byte);
        }
        output[length] = '\0';
        group[0] = group[1] = group[2] = group[3] = 0;
        filled = 0;
    };
    for (const char c : input) {
        if (c == '=') {
            flush();
            return;
        }
        const char *found = c ? std::strchr(alphabet, c) : nullptr;
        if (!found)
            continue;
        group[filled++] = int(found - alphabet);
        if (filled == 4)
            flush();
    }
}

int KVXDropboxSync::readDropboxFolderFromHostDb(QString &folder)
{
    QString hostDb;
    if (!KVXDropboxHost::hostDbPath(hostDb))
        return 1;
    QFile file;
    // host.db is the client's small text file; a FIFO or a huge file under
    // its name must not hang or flood the program.
    if (KVXFileCopy::entryAt(hostDb) != KVXFileCopy::Entry::RegularFile
        || !KVXPlainFile::open(file, hostDb, QIODevice::ReadOnly | QIODevice::Text))
        return 2;
    file.readLine(64 * 1024);
    const QByteArray line = file.readLine(64 * 1024);
    file.close();
    QByteArray buffer(4096, '\0');
    decodeBase64(line, buffer.data(), buffer.size());
    // The client writes the path in UTF-8 on this system.
    folder = QString::fromUtf8(buffer.constData());
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? 0 : 2;
}

int KVXDropboxSync::getDropboxFolder(QString &folder, bool automatic)
{
    const int read = readDropboxFolderFromHostDb(folder);
    if (read == 0)
        return 0;

    const QString choose = tr("Dropbox-Ordner wählen");
    QString text;
    if (folder.isEmpty() || read == 1) {
        text = tr("Es wurde kein Dropbox-Ordner auf Ihrem System gefunden!\nUm über Dropbox "
                  "synchronisieren zu können, müssen Sie sich auf ")
            + QStringLiteral(KVX_DROPBOX_WEB_ADDRESS)
            + tr(" registrieren und die Dropbox-Software installieren.\nFalls dies bereits "
                 "geschehen ist und Sie über die Dropbox-Software einen Dropbox-Ordner "
                 "festgelegt haben,klicken Sie auf ")
            + QLatin1Char('"') + choose + QLatin1Char('"')
            + tr(" und wählen Sie diesen Ordner aus.");
    } else if (!QFileInfo(folder).isDir()) {
        text = tr("Der Dropbox-Ordner\n%1\nexistiert nicht.\nFalls dies nicht der von Ihnen "
                  "genutzte Dropbox-Ordner ist,klicken Sie auf ")
                   .arg(native(folder))
            + QLatin1Char('"') + choose + QStringLiteral("\".");
    } else {
        text = tr("Fehler beim Zugriff auf Dropbox-Ordner\n%1.\nFalls dies nicht der von Ihnen "
                  "genutzte Dropbox-Ordner ist, klicken Sie auf ")
                   .arg(native(folder))
            + QLatin1Char('"') + choose + QStringLiteral("\".");
    }
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Dropbox Fehler");
    request.text = text + QStringLiteral("\n\n")
        + tr("Bei Auswahl des Dropbox-Ordners müssen Sie den Dropbox-Hauptordner auswählen.\n"
             "Die Auswahl eines Dropbox-Unterordners führt dazu, dass keine Synchronisation "
             "stattfindet.");
    if (automatic)
        request.text += QStringLiteral("\n\n") + outageNote();
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.buttonTexts = { { QMessageBox::Yes, choose }, { QMessageBox::No, tr("Abbrechen") } };
    request.textFormat = Qt::PlainText;

    QString chosen;
    if (m_user.message(request) == QMessageBox::Yes)
        chosen = m_user.chooseDropboxFolder();
    if (chosen.isEmpty()) {
        if (!m_syncFileList.isEmpty())
            stopAll(true);
        return 1;
    }
    folder = chosen;
    m_chosenDropboxFolder = chosen;
    return 0;
}

QString KVXDropboxSync::automaticAppFolder(bool offerSwitchOff)
{
    QString folder;
    if (readDropboxFolderFromHostDb(folder) != 0) {
        folder.clear();
        // A folder the user chose serves the whole run: nobody is asked twice.
        if (!m_chosenDropboxFolder.isEmpty() && QFileInfo(m_chosenDropboxFolder).isDir()) {
            folder = m_chosenDropboxFolder;
        } else {
            if (m_outageTold)
                return QString();
            m_outageTold = true;
            if (getDropboxFolder(folder, true) != 0)
                return QString();
        }
    }
    const QString appFolder = KVXDropboxSync::appFolder(folder);
    if (QFileInfo(appFolder).isDir()) {
        // Reached again: a later outage is worth a notice of its own.
        m_outageTold = false;
        return appFolder;
    }
    if (!m_outageTold) {
        m_outageTold = true;
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            appFolderMissingText(folder) + QStringLiteral("\n\n") + outageNote());
        if (offerSwitchOff && !m_syncFileList.isEmpty())
            stopAll(true);
    }
    return QString();
}

// --- copies ---------------------------------------------------------------------

KVXDropboxSync::Upload KVXDropboxSync::copyToDropbox(const QString &localPath,
                                                     const QString &dropboxPath, bool quiet)
{
    CopyRun run(m_user, quiet, localPath);
    const QString fileName = QFileInfo(localPath).fileName();
    const QString failedText = tr("Kopieren des Dokuments %1 in den Dropbox Ordner\n%2\n"
                                  "fehlgeschlagen.\n\n")
                                   .arg(fileName, native(dropboxPath));
    run.showProgress(tr("Das Dokument %1 wird in den Dropbox Ordner\n%2\nkopiert.")
                         .arg(fileName, native(dropboxPath)));

    // Only a plain file is ever replaced in the app folder: a link there
    // could lead the copy anywhere.
    if (KVXFileCopy::entryAt(dropboxPath) == KVXFileCopy::Entry::Other)
        return run.fail(Upload::NotAPlainFile,
                        failedText
                            + tr("Im Dropbox-Ordner liegt unter diesem Namen keine gewöhnliche "
                                 "Datei."));
    // The shared copy is what a mobile device or a new PC fetches: a damaged
    // local file never takes its place.
    const QStringList findings = KVXDocument::wholeDocumentFindings(localPath);
    if (!findings.isEmpty())
        return run.fail(Upload::NotWholeDocument,
                        tr("Das lokale Dokument\n%1\nist unvollständig oder beschädigt und wird "
                           "nicht in den Dropbox-Ordner kopiert; die Dropbox-Datei\n%2\nbleibt "
                           "unverändert.\n\n")
                                .arg(native(localPath), native(dropboxPath))
                            + findingsText(findings),
                        tr("Fehler Dropbox Synchronisation"));
    // File times keep whole seconds. An upload whose time is not later than
    // the copy it replaces, or than the last synchronisation, would look
    // unchanged to every other device, which would then overwrite it.
    if (KVXFileCopy::entryAt(dropboxPath) == KVXFileCopy::Entry::RegularFile) {
        QDateTime latest = syncTime(localPath, dropboxPath);
        const QDateTime lastSync = lastSyncTime(localPath);
        if (lastSync.isValid() && (!latest.isValid() || lastSync > latest))
            latest = lastSync;
        if (latest.isValid() && fileTime(localPath) <= latest)
            stampLaterThan(localPath, latest);
    }
    const KVXFileCopy::Outcome outcome = KVXFileCopy::replace(localPath, dropboxPath);
    if (!outcome.ok)
        return run.fail(Upload::Failed, failedText + fileErrorText(outcome));
    run.end();
    setLastSyncTime(localPath);
    return Upload::Copied;
}

KVXDropboxSync::Download KVXDropboxSync::copyFromDropbox(const QString &dropboxPath,
                                                         const QString &localPath, bool quiet)
{
    CopyRun run(m_user, quiet, dropboxPath);
    const QString fileName = QFileInfo(dropboxPath).fileName();
    const QString failedText = tr("Kopieren des Dokuments %1 in den Ordner\n%2\n"
                                  "fehlgeschlagen.\n\n")
                                   .arg(fileName, native(localPath));
    run.showProgress(
        tr("Das Dokument %1 wird in den Ordner\n%2\nkopiert.").arg(fileName, native(localPath)));

    if (KVXFileCopy::entryAt(dropboxPath) != KVXFileCopy::Entry::RegularFile)
        return run.fail(Download::NotReplaced,
                        failedText
                            + tr("Im Dropbox-Ordner liegt unter diesem Namen keine gewöhnliche "
                                 "Datei."));
    // A copy the Dropbox client has not finished, or one cut short on the
    // way, must never take the place of the intact document. Checked before
    // the backups turn over, and once more as written, since the client may
    // replace the file in between.
    const QString damagedText = failedText
        + tr("Die Dropbox-Datei\n%1\nist unvollständig oder beschädigt (zum Beispiel, weil "
             "die Dropbox-Software sie noch nicht vollständig übertragen hat). Sie wird nicht "
             "übernommen; das lokale Dokument bleibt unverändert.")
              .arg(native(dropboxPath));
    const QStringList findings = KVXDocument::wholeDocumentFindings(dropboxPath);
    if (!findings.isEmpty())
        return run.fail(Download::NotReplaced,
                        damagedText + QStringLiteral("\n\n") + findingsText(findings));

    // Open anywhere means its working copy is locked. A working copy nobody
    // holds would be taken up again in place of the new file at the next
    // open; it may hold the work of a run that ended without saving, so it
    // is set aside beside the document, not deleted.
    const KVXLeftWorkingCopy::Result left = KVXLeftWorkingCopy::setAside(localPath);
    if (left.outcome == KVXLeftWorkingCopy::Outcome::InUse)
        return run.fail(Download::DocumentOpen,
                        failedText + tr("Die Zieldatei ist momentan zur Bearbeitung geöffnet."));
    if (left.outcome == KVXLeftWorkingCopy::Outcome::Failed)
        return run.fail(Download::DocumentOpen,
                        failedText
                            + tr("Die Working Copy Datei\n%1\nmit nicht gespeicherten "
                                 "Änderungen konnte nicht beiseitegelegt werden.")
                                  .arg(native(localPath + QStringLiteral(".workingcopy"))));
    if (left.outcome == KVXLeftWorkingCopy::Outcome::SetAside && !quiet)
        box(QMessageBox::Warning, tr("Dropbox Konflikt"),
            tr("Zum Dokument\n%1\ngab es nicht gespeicherte Änderungen (eine Working Copy, zum "
               "Beispiel nach einem Absturz des Programms), und im Dropbox-Ordner liegt eine "
               "neuere Fassung.\nDie Änderungen wurden nicht verworfen, sondern unter\n%2\n"
               "beiseitegelegt. Öffnen Sie diese Datei, um sie zu übernehmen.\nDas Dokument "
               "wird durch die Dropbox-Datei ersetzt.")
                .arg(native(localPath), native(left.aside)));

    const int generations = KVXDocument::backupGenerations();
    if (generations > 0) {
        // The same turn-over as a save: nothing under a backup name that is
        // no plain file (a link, a FIFO) is written, renamed or removed.
        const KVXDocument::BackupRotation rotation
            = KVXDocument::rotateBackupFiles(localPath, generations);
        if (!rotation.removeFailed.isEmpty())
            return run.fail(Download::OldestBackupStays,
                            tr("Löschen der Backup-Datei\n%1\n fehlgeschlagen.")
                                .arg(native(rotation.removeFailed)));
        const QString newest = KVXDocument::backupName(localPath, 0);
        if (rotation.generations == 0 || !KVXDocument::writeNewestBackup(localPath))
            return run.fail(
                Download::NoBackup,
                tr("Erstellen der Backup-Datei\n%1\n fehlgeschlagen.\n\n").arg(native(newest))
                    + (rotation.notPlain.isEmpty()
                           ? QString()
                           : tr("Unter dem Namen\n%1\nliegt keine gewöhnliche Datei "
                                "(zum Beispiel eine Verknüpfung).")
                                 .arg(native(rotation.notPlain))));
        if (!rotation.notPlain.isEmpty() && !quiet)
            box(QMessageBox::Warning, tr("Datei-Warnung"),
                kvxNotPlainBackupText(rotation.notPlain));
    }

    // The local file is replaced in one step, never deleted first: a copy
    // that fails leaves the document as it was.
    const KVXFileCopy::Outcome outcome
        = KVXFileCopy::replace(dropboxPath, localPath, &KVXDocument::isWholeDocument);
    if (outcome.refused)
        return run.fail(Download::NotReplaced, damagedText);
    if (!outcome.ok)
        return run.fail(Download::NotReplaced, failedText + fileErrorText(outcome));
    setLastSyncTime(localPath);
    run.end();
    return Download::Copied;
}

QString KVXDropboxSync::backupFileName(const QString &folder, const QString &fileName)
{
    QString base = fileName;
    base.remove(QStringLiteral(".wj2"));
    base += QStringLiteral(".dropbox_backup");
    const QString candidate = folder + QLatin1Char('/') + base + QStringLiteral(".wj2");
    if (KVXFileCopy::entryAt(candidate) == KVXFileCopy::Entry::Missing)
        return native(candidate);
    for (int i = 1;; ++i) {
        const QString name = (i < 10 ? QStringLiteral("%1.0%2%3") : QStringLiteral("%1.%2%3"))
                                 .arg(base, QString::number(i), QStringLiteral(".wj2"));
        const QString path = folder + QLatin1Char('/') + name;
        if (KVXFileCopy::entryAt(path) == KVXFileCopy::Entry::Missing)
            return native(path);
    }
}

// --- synchronisation runs ----------------------------------------------------------

int KVXDropboxSync::checkFilesExist(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return 0;
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const KVXFileCopy::Entry dropboxEntry = KVXFileCopy::entryAt(dropboxPath);
    if (dropboxEntry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Die Datei\n%1\nkonnte nicht synchronisiert werden.\nIm Dropbox-Ordner liegt "
               "unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(localPath), native(dropboxPath)));
        return 4;
    }
    const bool localExists = QFileInfo(localPath).isFile();
    const bool dropboxExists = dropboxEntry == KVXFileCopy::Entry::RegularFile;
    if (localExists && dropboxExists)
        return 0;
    if (localExists) {
        box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die "
               "Dropbox-Datei nicht existiert, wird die Dropbox-Synchronisation für diese Datei "
               "ausgeschaltet.")
                .arg(native(localPath)));
        return 1;
    }
    if (dropboxExists) {
        if (box(QMessageBox::Warning, tr("Dropbox Synchronisation"),
                tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die "
                   "Datei nicht existiert, wird die Dropbox-Synchronisation für diese Datei "
                   "ausgeschaltet.\n\nSoll die zugehörige Dropbox-Datei gelöscht werden?")
                    .arg(native(localPath)),
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Dropbox-Datei löschen") },
                  { QMessageBox::No, tr("Dropbox-Datei behalten") } },
                QMessageBox::No)
                == QMessageBox::Yes
            && !QFile::remove(dropboxPath))
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
                   "löschen.")
                    .arg(native(dropboxPath)));
        return 2;
    }
    box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
        tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die Datei "
           "nicht existiert, wird die Dropbox-Synchronisation für diese Datei ausgeschaltet.")
            .arg(native(localPath)));
    return 3;
}

int KVXDropboxSync::checkConflict(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return -1;
    switch (checkFilesExist(localPath, appFolder)) {
    case 1:
        return 1;
    case 2:
        return -3;
    case 3:
        return -4;
    case 4:
        return -8;
    default:
        break;
    }
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const QDateTime localTime = syncTime(localPath, localPath);
    const QDateTime dropboxTime = syncTime(localPath, dropboxPath);
    const QDateTime lastSync = lastSyncTime(localPath);
    if (!lastSync.isValid()) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            tr("Die Datei\n%1\nkonnte nicht synchronisiert werden, da kein Datum der letzten "
               "Synchronisation existiert.\nDie Dropbox-Synchronisation wird für diese Datei "
               "ausgeschaltet.")
                .arg(native(localPath)));
        return -7;
    }

    QString reason;
    if (localTime < lastSync)
        reason = tr("Das Datum der Datei\n%1\nist älter als bei der letzten Synchronisation.\n"
                    "(Mögliche Ursache: eine Backup-Datei wurde wiederhergestellt.)\n")
                     .arg(native(localPath));
    else if (dropboxTime < lastSync)
        reason = tr("Das Datum der Dropbox-Datei\n%1\nist älter als bei der letzten "
                    "Synchronisation.\n(Es wurde eine alte Dateiversion hochgeladen.)\n")
                     .arg(native(dropboxPath));
    else if (localTime > lastSync && dropboxTime > lastSync)
        reason = tr("Sowohl die lokale Datei\n%1\nals auch die Dropbox-Datei\n%2\nwurden seit "
                    "der letzten Synchronisation geändert.\n")
                     .arg(native(localPath), native(dropboxPath));
    if (reason.isEmpty())
        return 0;

    // The local file wins only when it is a whole document; the upload
    // would refuse it after the Dropbox copy was set aside for nothing.
    const QStringList findings = KVXDocument::wholeDocumentFindings(localPath);
    if (!findings.isEmpty()) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            tr("Das lokale Dokument\n%1\nist unvollständig oder beschädigt und wird nicht in den "
               "Dropbox-Ordner kopiert; die Dropbox-Datei\n%2\nbleibt unverändert.\n\n")
                    .arg(native(localPath), native(dropboxPath))
                + findingsText(findings));
        return -6;
    }

    // The Dropbox copy is already kept beside the document from a run whose
    // upload the Dropbox folder refused (one the user cannot write to):
    // another copy of it, and the conflict box once more at every run, would
    // tell nothing new. Only the upload is tried again. A kept copy the user
    // removed meanwhile is made again first.
    const QString absolute = QFileInfo(localPath).absoluteFilePath();
    const auto failed = m_failedUploads.constFind(absolute);
    if (failed != m_failedUploads.constEnd() && !failed->dropboxState.isEmpty()
        && failed->dropboxState == copyState(dropboxPath)
        && KVXFileCopy::entryAt(failed->backup) == KVXFileCopy::Entry::RegularFile) {
        const QString kept = failed->backup;
        if (copyToDropbox(localPath, dropboxPath, true) == Upload::Copied)
            return 2;
        if (!m_unwritableTold) {
            m_unwritableTold = true;
            box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
                tr("Das Dokument\n%1\nkann nicht in den Dropbox-Ordner\n%2\nkopiert werden: in "
                   "den Ordner kann nicht geschrieben werden (zum Beispiel, weil er "
                   "schreibgeschützt ist).\nDie Dropbox-Datei wurde bereits beim ersten Versuch "
                   "unter\n%3\ngesichert; es wird keine weitere Kopie angelegt. Das lokale "
                   "Dokument bleibt unverändert.\nSorgen Sie dafür, dass in den Dropbox-Ordner "
                   "geschrieben werden kann; die Synchronisation wird bei jedem Programmstart "
                   "erneut versucht.")
                    .arg(native(localPath), native(QFileInfo(dropboxPath).absolutePath()),
                         native(kept)));
        }
        // The upload may have given the local file a later time: the state
        // the next run compares with stays that of the Dropbox copy.
        return -6;
    }

    // The local file always wins; the Dropbox copy is kept beside it.
    const QString backup
        = backupFileName(QFileInfo(localPath).absolutePath(), QFileInfo(localPath).fileName());
    box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
        tr("Es ist ein Datei-Konflikt entstanden:\n\n") + reason
            + tr("\nDie Dropbox-Datei wird durch die lokale Datei ersetzt.\nEin Backup der "
                 "Dropbox-Datei finden Sie unter\n%1")
                  .arg(backup));
    if (!KVXFileCopy::copyNew(dropboxPath, backup).ok) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            tr("Dateifehler!\nBackup der Dropbox-Datei ist fehlgeschlagen.\nDie Dropbox "
               "Synchronisation wurde abgebrochen."));
        return -5;
    }
    stampLaterThan(localPath, qMax(qMax(localTime, dropboxTime), lastSync));
    if (copyToDropbox(localPath, dropboxPath, false) == Upload::Copied)
        return 2;
    // The Dropbox copy is safe beside the document; remembered, so that the
    // next run does not keep it once more while nothing changed.
    const QByteArray state = copyState(dropboxPath);
    if (!state.isEmpty()) {
        m_failedUploads.insert(absolute, { state, backup });
        save();
    }
    return -6;
}

KVXDropboxSync::SyncResult KVXDropboxSync::syncFile(const QString &localPath,
                                                    const QString &appFolder)
{
    if (localPath.isEmpty())
        return SyncResult::InStep;
    KVXFileCopy::removeStaleTemporaries(localPath);
    KVXFileCopy::removeStaleTemporaries(dropboxCopyOf(appFolder, localPath));
    switch (checkConflict(localPath, appFolder)) {
    case 1:
        return SyncResult::DropboxCopyMissing;
    case 2:
        return SyncResult::ConflictResolved;
    case -7:
        return SyncResult::NoLastSync;
    case -6:
    case -5:
        return SyncResult::ConflictBackupFailed;
    case -4:
        return SyncResult::BothMissing;
    case -3:
        return SyncResult::LocalFileMissing;
    case -1:
        return SyncResult::InStep;
    case -8:
        // Something other than a file under the document's name: nothing is
        // touched and the document stays listed for when it is cleared up.
        return SyncResult::NotAPlainFile;
    default:
        break;
    }
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const QDateTime localTime = syncTime(localPath, localPath);
    const QDateTime dropboxTime = syncTime(localPath, dropboxPath);
    if (!localTime.isValid() || !dropboxTime.isValid() || localTime == dropboxTime)
        return SyncResult::InStep;
    if (localTime > dropboxTime)
        return copyToDropbox(localPath, dropboxPath, false) == Upload::Copied
            ? SyncResult::Uploaded
            : SyncResult::UploadFailed;
    return copyFromDropbox(dropboxPath, localPath, false) == Download::Copied
        ? SyncResult::Downloaded
        : SyncResult::DownloadFailed;
}

void KVXDropboxSync::syncAll()
{
    if (m_syncFileList.isEmpty())
        return;
    const QString appFolder = automaticAppFolder(true);
    if (appFolder.isEmpty())
        return;

    ProgressBox running(m_user.progressParent());
    running.show(tr("Dropbox Synchronisation"), tr("Dropbox-Synchronisation läuft."));
    QStringList switchedOff;
    for (int i = 0; i < m_syncFileList.size(); ++i) {
        const QString path = m_syncFileList.at(i).filePath;
        if (switchesOff(syncFile(path, appFolder)))
            switchedOff << path;
    }
    running.hide();

    if (switchedOff.isEmpty())
        return;
    QString text = tr("Für folgende Dokumente wurde die Synchronisation über Dropbox "
                      "ausgeschaltet:\n");
    for (const QString &path : qAsConst(switchedOff)) {
        removeSyncFile(path);
        text += native(path) + QLatin1Char('\n');
    }
    box(QMessageBox::Information, tr("Dropbox Synchronisation"), text);
}

bool KVXDropboxSync::hasNewerDropboxVersion(const QString &path)
{
    if (path.isEmpty() || !isSyncFile(path) || !QFileInfo(path).isFile())
        return false;
    const QString appFolder = automaticAppFolder(false);
    if (appFolder.isEmpty())
        return false;
    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const QDateTime lastSync = lastSyncTime(path);
    if (!QFileInfo(appFolder).isDir()
        || KVXFileCopy::entryAt(dropboxPath) != KVXFileCopy::Entry::RegularFile
        || !lastSync.isValid())
        return false;
    return changedSinceLastSync(path, path) || changedSinceLastSync(path, dropboxPath);
}

QStringList KVXDropboxSync::filesWithNewerDropboxVersion()
{
    QStringList newer;
    const QStringList paths = filePaths();
    for (const QString &path : paths) {
        if (hasNewerDropboxVersion(path))
            newer << path;
    }
    return newer;
}

void KVXDropboxSync::syncBeforeOpen(const QString &path)
{
    if (!isSyncFile(path))
        return;
    const QString appFolder = automaticAppFolder(false);
    if (!appFolder.isEmpty() && switchesOff(syncFile(path, appFolder)))
        removeSyncFile(path);
}

void KVXDropboxSync::offerSyncBeforeClose()
{
    const QStringList newer = filesWithNewerDropboxVersion();
    if (newer.isEmpty())
        return;
    QString text = tr("Für folgende Dateien liegen neue Versionen vor:\n\n");
    for (const QString &path : newer)
        text += path + QLatin1Char('\n');
    text += tr("\nDropbox-Synchronisation jetzt starten?\n");
    if (box(QMessageBox::Question, tr("Dropbox Synchronisation"), text,
            QMessageBox::Yes | QMessageBox::No,
            { { QMessageBox::Yes, tr("Dropbox-Synchronisation starten") },
              { QMessageBox::No, tr("Abbrechen") } })
        == QMessageBox::Yes)
        syncAll();
}

// --- a document from another device ---------------------------------------------------

void KVXDropboxSync::takeOverNewDocument()
{
    const QString title = tr("Dropbox Synchronisation");
    const QString appFolderName = KVXDropboxSync::appFolderName();

    if (box(QMessageBox::Information, title,
            tr("Um die Dropbox-Synchronisation für ein auf dem Mobilgerät neu erstelltes "
               "Dokument einzuschalten, muss das Dokument im Ihrem Dropbox-Ordner (Unterordner "
               "%1) liegen.\nDas Dokument wird in einen lokalen Ordner kopiert und steht dort "
               "zur Bearbeitung zur Verfügung.\nBearbeiten Sie immer die Datei in diesem Ordner "
               "und nie im Dropbox-Ordner!\nStellen Sie sicher, dass das Dokument nie "
               "gleichzeitig auf beiden Geräten bearbeitet wird, da sonst ein Konflikt "
               "auftritt.\n\nVorgang fortsetzen?")
                .arg(appFolderName),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;

    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return;
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir()) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            appFolderMissingText(dropboxFolder) + tr("\nDer Vorgang wird abgebrochen."));
        return;
    }

    box(QMessageBox::Information, title,
        tr("Wählen Sie im folgenden Dialog die neue Datei in Ihrem Dropbox-Ordner aus.\n"));
    const QString source = m_user.chooseDropboxDocument(appFolder);
    if (source.isEmpty())
        return;
    const QFileInfo sourceInfo(source);
    const QString fileName = sourceInfo.fileName();

    if (isSyncFile(source)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return;
    }
    // Only a plain file is a document another device left there; a link could
    // point anywhere on this PC.
    if (KVXFileCopy::entryAt(source) != KVXFileCopy::Entry::RegularFile) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("%1 ist keine gewöhnliche Datei und kann nicht übernommen werden.")
                .arg(native(source)));
        return;
    }

    box(QMessageBox::Information, title,
        tr("Wählen Sie im folgenden Dialog den Ordner, in dem Sie das Dokument bearbeiten und "
           "speichern wollen.\n"));
    QString folder = m_user.chooseTakeOverFolder();
    if (folder.isEmpty())
        return;
    QString target = native(folder + QLatin1Char('/') + fileName);

    bool replace = false;
    while (KVXFileCopy::entryAt(target) != KVXFileCopy::Entry::Missing) {
        // The app folder itself, or a way into it: replacing the file by
        // itself would list the Dropbox copy as its own local document, which
        // switching off would then delete, the only copy there is.
        if (sameFile(source, target)) {
            box(QMessageBox::Critical, title,
                tr("Das Dokument kann nicht übernommen werden:\n%1\nist die Datei im "
                   "Dropbox-Ordner selbst.\nWählen Sie einen lokalen Ordner außerhalb des "
                   "Dropbox-Ordners.")
                    .arg(target));
            return;
        }
        KVXMessage::Request request;
        request.icon = QMessageBox::Warning;
        request.title = title;
        request.text = tr("%1 besteht bereits.\n").arg(target);
        request.textFormat = Qt::PlainText;
        request.buttons = QMessageBox::Ok | QMessageBox::Open | QMessageBox::No;
        request.buttonTexts.insert(QMessageBox::Ok, tr("Datei ersetzen"));
        request.buttonTexts.insert(QMessageBox::Open, tr("Anderen Ordner wählen"));
        request.buttonTexts.insert(QMessageBox::No, tr("Abbrechen"));
        const QMessageBox::StandardButton answer = m_user.message(request);
        if (answer == QMessageBox::Ok) {
            replace = true;
            break;
        }
        if (answer != QMessageBox::Open)
            return;
        folder = m_user.chooseTakeOverFolder();
        if (folder.isEmpty())
            return;
        target = native(folder + QLatin1Char('/') + fileName);
    }

    const QString nativeFolder = native(folder);
    const QString failedText
        = tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
              .arg(fileName, nativeFolder);
    CopyRun run(m_user, false, source);
    run.showProgress(
        tr("Das Dokument %1 wird in den Ordner\n %2\n kopiert.").arg(fileName, nativeFolder));

    // Opening a document takes up a whole working copy in place of its file:
    // one that a crash or a deleted document of this name left behind would
    // bring old content back over the file taken over. It may hold the only
    // copy of that run's work, so it is set aside beside the target, as a
    // download sets it aside, never deleted. One in use means the document
    // is open. Checked also for a free target, where only a left working
    // copy can stand.
    const KVXLeftWorkingCopy::Result left = KVXLeftWorkingCopy::setAside(target);
    if (left.outcome == KVXLeftWorkingCopy::Outcome::InUse) {
        run.fail(0, failedText + tr("Das Dokument ist momentan zur Bearbeitung geöffnet."),
                 tr("Fehler"));
        return;
    }
    if (left.outcome == KVXLeftWorkingCopy::Outcome::Failed) {
        run.fail(0,
                 failedText
                     + tr("Die Working Copy Datei\n%1\nmit nicht gespeicherten Änderungen "
                          "konnte nicht beiseitegelegt werden.")
                           .arg(native(target + QStringLiteral(".workingcopy"))));
        return;
    }
    if (left.outcome == KVXLeftWorkingCopy::Outcome::SetAside)
        box(QMessageBox::Warning, title,
            tr("Zum Dokument\n%1\ngab es nicht gespeicherte Änderungen (eine Working Copy, zum "
               "Beispiel nach einem Absturz des Programms).\nDie Änderungen wurden nicht "
               "verworfen, sondern unter\n%2\nbeiseitegelegt. Öffnen Sie diese Datei, um sie "
               "zu übernehmen.\n")
                    .arg(target, native(left.aside))
                + (replace ? tr("Das Dokument wird durch die Datei aus dem Dropbox-Ordner "
                                "ersetzt.")
                           : tr("An seiner Stelle wird die Datei aus dem Dropbox-Ordner "
                                "übernommen.")));

    // Never deleted first: a failed copy leaves the old target as it was. A
    // copy cut short on the way, or one the Dropbox client has not finished,
    // never takes the place of a file there.
    const KVXFileCopy::Outcome copied = replace
        ? KVXFileCopy::replace(source, target, &KVXDocument::isWholeDocument)
        : KVXFileCopy::copyNew(source, target);
    if (copied.refused) {
        run.fail(0,
                 failedText
                     + tr("Die Datei\n%1\nist unvollständig oder beschädigt (zum Beispiel, weil "
                          "die Dropbox-Software sie noch nicht vollständig übertragen hat) und "
                          "wird nicht übernommen.")
                           .arg(native(source)));
        return;
    }
    if (!copied.ok) {
        run.fail(0, failedText + fileErrorText(copied));
        return;
    }
    run.end();

    // The copy keeps the source's time; the list holds the copy's as it is now.
    addSyncFile(target, QFileInfo(target).lastModified());
    setLastSyncTime(target);
    if (box(QMessageBox::Information, title,
            tr("Das Dokument %1 steht jetzt zur Bearbeitung im Ordner %2 zur Verfügung.\nDie "
               "Synchronisation über Dropbox wurde für das Dokument eingeschaltet.\nWenn die "
               "mobile Bearbeitung des Dokuments dauerhaft nicht mehr erforderlich ist, schalten "
               "Sie die Synchronisation aus, um den Speicherplatz in Ihrer Dropbox "
               "freizugeben.\n\nStellen Sie sicher, dass das Dokument nie gleichzeitig auf "
               "beiden Geräten bearbeitet wird, da sonst ein Konflikt auftritt.\n\nDokument zur "
               "Bearbeitung öffnen?")
                .arg(fileName, nativeFolder),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_user.openTakenDocument(target);
}

// --- suggestion texts ---------------------------------------------------------------

bool KVXDropboxSync::syncCompleterTexts()
{
    if (m_syncFileList.isEmpty())
        return true;
    const QString appFolder = automaticAppFolder(false);
    if (appFolder.isEmpty())
        return false;
    const KVXError error = KVXCompleterExchange::sync(appFolder);
    // A file another PC wrote stays refused until that PC writes it again:
    // saying so at every open and save would tell nothing new.
    if (error.isError() && !error.userText().isEmpty() && !m_completerErrorTold) {
        m_completerErrorTold = true;
        box(QMessageBox::Critical, tr("Fehler bei Synchronisation der Autovervollständigen-Texte"),
            error.userText());
    }
    return error.isOk();
}

// The exchange file goes with the list: whoever changes the list has been
// told already whether Dropbox can be reached, so this asks nobody.
QString KVXDropboxSync::reachableAppFolder() const
{
    QString folder;
    if (readDropboxFolderFromHostDb(folder) != 0)
        folder = m_chosenDropboxFolder;
    if (folder.isEmpty())
        return QString();
    const QString app = appFolder(folder);
    return QFileInfo(app).isDir() ? app : QString();
}

bool KVXDropboxSync::createCompleterExchangeFile()
{
    const QString appFolder = reachableAppFolder();
    return !appFolder.isEmpty() && KVXCompleterExchange::createFile(appFolder);
}

bool KVXDropboxSync::removeCompleterExchangeFile()
{
    const QString appFolder = reachableAppFolder();
    return !appFolder.isEmpty() && KVXCompleterExchange::removeFile(appFolder);
}

// --- switching on and off ----------------------------------------------------------

bool KVXDropboxSync::start()
{
    const QString title = tr("Dropbox Synchronisation");
    // The write protection a user sets is the file's mode, which an account
    // allowed to write anyway (root, for one) would not see in isWritable().
    const QFileInfo file(m_user.documentPath());
    if (!m_user.documentIsNew()
        && (!file.isWritable() || !(file.permissions() & QFileDevice::WriteOwner))) {
        box(QMessageBox::Warning, title,
            tr("Die Synchronisation kann für dieses Dokument nicht eingeschaltet werden,\nda die "
               "Datei %1 schreibgeschützt ist.")
                .arg(native(m_user.documentPath())));
        return false;
    }
    if (box(QMessageBox::Information, title,
            tr("Mit dem Einschalten der Synchronisation über Dropbox stellen Sie das Dokument "
               "zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung.\nDie Synchronisation erfolgt automatisch über ihren Dropbox-Ordner.\n"
               "Stellen Sie sicher, dass das Dokument nie gleichzeitig auf beiden Geräten "
               "bearbeitet wird, da sonst ein Konflikt auftritt.\nWenn die mobile Bearbeitung "
               "des Dokuments dauerhaft nicht mehr erforderlich ist, schalten Sie die "
               "Synchronisation aus, um den Speicherplatz in Ihrer Dropbox freizugeben.\n\n"
               "Vorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;

    auto saveFailed = [this]() {
        box(QMessageBox::Critical, tr("Fehler"),
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    };
    if (m_user.documentUpgraded()) {
        if (box(QMessageBox::Warning, title,
                tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nUm das "
                   "Dokument synchronisieren zu können, muss es jetzt im aktuellen Dateiformat "
                   "gespeichert werden.\nSie können das Dokument dann nicht mehr mit füheren "
                   "Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
                QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return false;
        const KVXDocument::SaveResult saved
            = m_user.saveDocument(User::Save::CurrentFormat, QString());
        if (saved != KVXDocument::Saved) {
            if (saved == KVXDocument::SaveFailed)
                saveFailed();
            return false;
        }
    }

    if (m_user.documentIsNew()) {
        if (box(QMessageBox::Question, tr("neues Dokument"),
                tr("Das Dokument wurde noch nicht gespeichert.\nSie müssen das Dokument "
                   "speichern, um es zur Synchronisation freizugeben."),
                QMessageBox::Save | QMessageBox::Cancel)
            != QMessageBox::Save)
            return false;
        const QString target = m_user.chooseNewDocumentPath(m_user.documentPath());
        if (target.isEmpty())
            return false;
        const KVXDocument::SaveResult saved = m_user.saveDocument(User::Save::NewFile, target);
        if (saved != KVXDocument::Saved) {
            if (saved == KVXDocument::SaveFailed)
                saveFailed();
            return false;
        }
    }

    const QString path = m_user.documentPath();
    if (path.isEmpty()) {
        box(QMessageBox::Critical, tr("Fehler"), tr("Die Dokument-Datei wurde nicht gefunden!"));
        return false;
    }
    if (isSyncFile(path)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return true;
    }
    const QString fileName = QFileInfo(path).fileName();
    // The name travels to other devices and stands on lines of their own in
    // the messages and lists; a line break in it would split it.
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control) {
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nDer Dateiname enthält Steuerzeichen "
                   "(zum Beispiel einen Zeilenumbruch).")
                    .arg(native(path)));
            return false;
        }
    }

    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return false;
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir() && !m_user.authorize(appFolder))
        return false;

    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht eingeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry == KVXFileCopy::Entry::RegularFile) {
        const QString listed = findSyncFileContaining(fileName);
        if (listed.isEmpty())
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nEs existiert bereits ein Dokument gleichen Namens im "
                   "Dropbox Ordner, das aus anderer Quelle stammt.")
                    .arg(native(path)));
        else
            box(QMessageBox::Critical, title,
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nSie haben die Synchronisation bereits für ein anderes "
                   "Dokument gleichen Namens eingeschaltet\n( %2 )\nSchalten Sie die vorhandene "
                   "Synchronisation aus und versuchen Sie es erneut.")
                    .arg(native(path), native(listed)));
        return false;
    }

    qint64 megabytes = sizeInMegabytes(path);
    ProgressBox progress(m_user.progressParent());
    if (m_user.documentHasUnsavedWork()) {
        const QMessageBox::StandardButton answer
            = box(QMessageBox::Question, tr("Dokument geändert"),
                  tr("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"),
                  QMessageBox::Save | QMessageBox::Cancel);
        // Without a save the file goes as it was last saved, and the edits
        // stay unsaved in the open document, still to be asked about.
        if (answer == QMessageBox::Save) {
            if (megabytes > LargeFileMegabytes)
                progress.show(title, tr("Das Dokument wird gespeichert."));
            const KVXDocument::SaveResult saved
                = m_user.saveDocument(User::Save::WithEdits, QString());
            if (saved != KVXDocument::Saved) {
                progress.hide();
                if (saved == KVXDocument::SaveFailed)
                    box(QMessageBox::Critical, title,
                        tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\nDie "
                           "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
                           "eingeschaltet werden.\n")
                            .arg(native(path)));
                return false;
            }
        }
    }

    {
        std::optional<ScopedOverrideCursor> cursor(std::in_place, Qt::WaitCursor);
        if (megabytes > LargeFileMegabytes)
            progress.show(title, tr("Das Dokument wird in den Dropbox-Ordner kopiert."));
        const KVXFileCopy::Outcome outcome = KVXFileCopy::copyNew(path, dropboxPath);
        progress.hide();
        cursor.reset();
        if (!outcome.ok) {
            box(QMessageBox::Critical, tr("Dateifehler"),
                tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
                        .arg(fileName, native(appFolder))
                    + fileErrorText(outcome));
            return false;
        }
    }
    addSyncFile(path, fileTime(path));
    // The copy just made is the synchronised state, content and all.
    setLastSyncTime(path);
    QString done = tr("Das Dokument wird jetzt im Hintergrund von der Dropbox-Software "
                      "hochgeladen.\n");
    if (megabytes > LargeFileMegabytes)
        done += tr("Dieser Vorgang kann mehrere Minuten dauern (Dateigröße: %1 MB)\n")
                    .arg(megabytes);
    done += tr("Anschließend steht das Dokument zur Bearbeitung auf dem Mobilgerät zur "
               "Verfügung.\n");
    box(QMessageBox::Information, title, done);
    return true;
}

bool KVXDropboxSync::stop()
{
    const QString title = tr("Dropbox Synchronisation");
    if (box(QMessageBox::Information, title,
            tr("Mit dem Ausschalten der Synchronisation über Dropbox steht das Dokument nicht "
               "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung.\n\nVorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;
    const QString path = m_user.documentPath();
    if (path.isEmpty() || !isSyncFile(path)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument nicht eingeschaltet."));
        return true;
    }
    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return false;

    auto switchedOff = [this, &title]() {
        box(QMessageBox::Information, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument steht nicht "
               "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung."));
    };
    auto offerSwitchOff = [&](const QString &problem) {
        if (box(QMessageBox::Critical, tr("Dropbox Fehler"),
                problem + tr("\n\nSynchronisation trotzdem ausschalten?"),
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Synchronisation ausschalten") },
                  { QMessageBox::No, tr("Abbrechen") } })
            != QMessageBox::Yes)
            return false;
        removeSyncFile(path);
        switchedOff();
        return true;
    };
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir())
        return offerSwitchOff(appFolderMissingText(dropboxFolder));
    const QString fileName = QFileInfo(path).fileName();
    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht ausgeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry == KVXFileCopy::Entry::Missing)
        return offerSwitchOff(tr("Fehler im Dropbox-Ordner:\nDie Datei %1 existiert nicht im "
                                 "Dropbox-Ordner\n %2.")
                                  .arg(fileName, native(appFolder)));
    // A document listed with its Dropbox copy as its own file (an older
    // version took one over into the app folder itself) has no other copy.
    if (sameFile(path, dropboxPath)) {
        removeSyncFile(path);
        box(QMessageBox::Information, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument\n%1\nliegt "
               "selbst im Dropbox-Ordner und ist seine einzige Kopie; es wurde nicht gelöscht.\n"
               "Kopieren Sie es in einen lokalen Ordner, bevor Sie es aus dem Dropbox-Ordner "
               "entfernen.")
                .arg(native(path)));
        return true;
    }

    if (fileTime(path) < fileTime(dropboxPath)) {
        bool takeOver = true;
        if (m_user.documentHasUnsavedWork()) {
            const QMessageBox::StandardButton answer
                = box(QMessageBox::Critical, tr("Dropbox Konflikt"),
                      tr("Sie haben Änderungen am Dokument vorgenommen, obwohl Änderungen vom "
                         "Mobilgerät zur Synchronisation anstehen.\n\nVorgang fortsetzen?"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                      { { QMessageBox::Yes, tr("aktuelle Änderungen verwerfen") },
                        { QMessageBox::No, tr("Änderungen des Mobilgeräts verwerfen") },
                        { QMessageBox::Cancel, tr("Abbrechen") } },
                      QMessageBox::Cancel);
            if (answer == QMessageBox::No) {
                takeOver = false;
                if (box(QMessageBox::Question, tr("Dokument geändert"),
                        tr("Möchten Sie die Änderungen jetzt speichern?"),
                        QMessageBox::Yes | QMessageBox::No,
                        { { QMessageBox::Yes, tr("Änderungen jetzt speichern") },
                          { QMessageBox::No, tr("Änderungen später speichern") } })
                    == QMessageBox::Yes) {
                    const KVXDocument::SaveResult saved
                        = m_user.saveDocument(User::Save::WithEdits, QString());
                    if (saved != KVXDocument::Saved) {
                        if (saved == KVXDocument::SaveFailed)
                            box(QMessageBox::Critical, title,
                                tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\n"
                                   "Die Synchronisation über Dropbox konnte für das Dokument\n"
                                   "%1\nnicht ausgeschaltet werden.\n")
                                    .arg(native(path)));
                        return false;
                    }
                }
            } else if (answer != QMessageBox::Yes) {
                return false;
            }
        }
        if (takeOver) {
            if (!m_user.closeDocument()) {
                box(QMessageBox::Critical, title,
                    tr("Fehler beim Schließen des Dokuments.\nDie Synchronisation über Dropbox "
                       "konnte für das Dokument\n%1\nnicht ausgeschaltet werden.\n")
                        .arg(native(path)));
                return false;
            }
            if (copyFromDropbox(dropboxPath, path, false) != Download::Copied)
                return false;
            if (!m_user.reopenDocument(path)) {
                box(QMessageBox::Critical, tr("Fehler"),
                    tr("Beim Öffnen des Dokuments ist ein Fehler aufgetreten!\nDie "
                       "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
                       "ausgeschaltet werden.\n")
                        .arg(native(path)));
                return false;
            }
        }
    }

    // The Dropbox copy goes only when the local document can stand for it.
    const QStringList findings = KVXDocument::wholeDocumentFindings(path);
    if (!findings.isEmpty()) {
        removeSyncFile(path);
        box(QMessageBox::Warning, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDie Dropbox-Datei\n%1\n"
               "wurde nicht gelöscht, da das lokale Dokument\n%2\nunvollständig oder beschädigt "
               "ist.\n\n")
                    .arg(native(dropboxPath), native(path))
                + findingsText(findings));
        return true;
    }
    {
        std::optional<ScopedOverrideCursor> cursor(std::in_place, Qt::WaitCursor);
        const bool removed = QFile::remove(dropboxPath);
        cursor.reset();
        if (!removed)
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
                   "löschen.")
                    .arg(native(dropboxPath)));
    }
    removeSyncFile(path);
    switchedOff();
    return true;
}
