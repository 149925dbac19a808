// Dropbox synchronisation of documents: the Dropbox folder, the list of
// synchronised documents, the copies to and from the app folder, the
// synchronisation runs and switching a document on and off.
//
// Everything runs on the GUI thread. The Dropbox folder is looked up afresh by
// every operation (the client may move it at any time); the list is stored
// after every change. A document counts as open while some program holds the
// lock on its working copy, so a download never replaces a file in use.
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxsynclistdialog.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjfiledialogs.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "editor/kvxentrywidget.h"
#include "platform/kvxdropboxhost.h"
#include "ui_kvxmainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QThread>

#include <cstring>
#include <fcntl.h>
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

// Every box of this file names files, some of them from other devices, so
// its text is never read as markup.
QMessageBox::StandardButton box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                const QString &text,
                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                const QMap<QMessageBox::StandardButton, QString> &buttonTexts = {})
{
    KVXMessage::Request request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.buttonTexts = buttonTexts;
    request.textFormat = Qt::PlainText;
    return KVXMessage::show(parent, request);
}

QString fileErrorText(const KVXFileCopy::Outcome &outcome)
{
    return KVXMainWindow::tr("Fehler ") + QString::number(int(outcome.error)) + QLatin1Char('\n')
        + outcome.errorText;
}

// What a run the program starts by itself adds to its one notice that the
// Dropbox folder cannot be reached.
QString outageNote()
{
    return KVXMainWindow::tr("Bis zum nächsten Programmstart wird nicht mehr automatisch über "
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

// The wait cursor for the length of a copy; restored before every message.
class WaitCursor
{
public:
    WaitCursor() { setWaitCursor(); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (m_set) {
            restoreCursor();
            m_set = false;
        }
    }

private:
    bool m_set = true;
};

} // namespace

// --- the app folder ------------------------------------------------------------

QString KVXMainWindow::dropboxAppFolderName()
{
    return native(QStringLiteral("Apps/Tarnholm"));
}

QString KVXMainWindow::dropboxAppFolder(const QString &dropboxFolder)
{
    return native(dropboxFolder + QLatin1Char('/') + QStringLiteral("Apps/Tarnholm"));
}

QString KVXMainWindow::dropboxAppFolderMissingText(const QString &dropboxFolder)
{
    return tr("Fehler im Dropbox-Ordner:\nDer Unterordner '%1' existiert nicht im "
              "Dropbox-Ordner\n %2.")
        .arg(dropboxAppFolderName(), native(dropboxFolder));
}

// --- the list of synchronised documents -------------------------------------

QStringList KVXMainWindow::syncFilePaths() const
{
    QStringList paths;
    for (const KVXSyncFileRecord &record : m_syncFileList)
        paths << record.filePath;
    return paths;
}

void KVXMainWindow::loadSyncFileList()
{
    m_syncFileList.clear();
    QSettings settings;
    settings.beginGroup(QLatin1String(SyncGroup));
    const int count = settings.beginReadArray(QLatin1String(SyncArray));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        KVXSyncFileRecord record;
        record.filePath = settings.value(QStringLiteral("filePath")).toString();
        record.lastSync = settings.value(QStringLiteral("lastSync")).toDateTime();
        m_syncFileList.append(record);
    }
    settings.endArray();
    settings.endGroup();
}

void KVXMainWindow::saveSyncFileList()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SyncGroup));
    settings.remove(QString());
    settings.beginWriteArray(QLatin1String(SyncArray), m_syncFileList.size());
    for (int i = 0; i < m_syncFileList.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("filePath"), m_syncFileList.at(i).filePath);
        settings.setValue(QStringLiteral("lastSync"), m_syncFileList.at(i).lastSync);
    }
    settings.endArray();
    settings.endGroup();
}

bool KVXMainWindow::isSyncFile(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath == absolute)
            return true;
    }
    return false;
}

QDateTime KVXMainWindow::lastSyncTime(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QDateTime time;
    for (const KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath == absolute)
            time = record.lastSync;
    }
    return toSecond(time);
}

bool KVXMainWindow::setLastSyncTime(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QDateTime time = fileTime(absolute);
    bool matched = false;
    for (KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath == absolute) {
            record.lastSync = time;
            matched = true;
        }
    }
    if (matched)
        saveSyncFileList();
    return matched;
}

void KVXMainWindow::addSyncFile(const QString &path, const QDateTime &lastSync)
{
    KVXSyncFileRecord record;
    record.filePath = QFileInfo(path).absoluteFilePath();
    record.lastSync = toSecond(lastSync);
    m_syncFileList.removeAll(record);
    m_syncFileList.prepend(record);
    saveSyncFileList();
    if (m_syncFileList.size() == 1)
        createCompleterExchangeFile();
    updateSyncFileActions();
}

void KVXMainWindow::removeSyncFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int i = m_syncFileList.size() - 1; i >= 0; --i) {
        if (m_syncFileList.at(i).filePath == absolute)
            m_syncFileList.removeAt(i);
    }
    saveSyncFileList();
    if (m_syncFileList.isEmpty())
        removeCompleterExchangeFile();
    updateSyncFileActions();
}

void KVXMainWindow::stopAllDropboxSync(bool ask)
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
        if (box(this, QMessageBox::Warning, tr("Dropbox Synchronisation"), text,
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Synchronisation ausschalten") },
                  { QMessageBox::No, tr("Abbrechen") } })
            != QMessageBox::Yes)
            return;
    }
    m_syncFileList.clear();
    saveSyncFileList();
    removeCompleterExchangeFile();
    updateSyncFileActions();
}

QString KVXMainWindow::findSyncFileContaining(const QString &text) const
{
    for (const KVXSyncFileRecord &record : m_syncFileList) {
        if (record.filePath.contains(text))
            return record.filePath;
    }
    return QString();
}

void KVXMainWindow::showDropboxSyncFiles()
{
    if (m_syncFileList.isEmpty()) {
        box(this, QMessageBox::Information, tr("Dropbox Synchronisation"),
            tr("Die Synchronisation über Dropbox ist für keine Datei eingeschaltet."));
        return;
    }
    KVXSyncListDialog dialog(this);
    dialog.setMainWindow(this);
    dialog.exec();
}

// --- the Dropbox folder -------------------------------------------------------

bool KVXMainWindow::dropboxHostDbPath(QString &path)
{
    return KVXDropboxHost::hostDbPath(path);
}

void KVXMainWindow::decodeBase64(const QByteArray &input, char *output, int size)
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

int KVXMainWindow::readDropboxFolderFromHostDb(QString &folder)
{
    QString hostDb;
    if (!dropboxHostDbPath(hostDb))
        return 1;
    QFile file(hostDb);
    // host.db is the client's small text file; a FIFO or a huge file under
    // its name must not hang or flood the program.
    if (KVXFileCopy::entryAt(hostDb) != KVXFileCopy::Entry::RegularFile
        || !file.open(QIODevice::ReadOnly | QIODevice::Text))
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

int KVXMainWindow::getDropboxFolder(QString &folder, bool automatic)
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
    if (KVXMessage::show(this, request) == QMessageBox::Yes)
        chosen = getExistingDirectory(this, tr("Dropbox-Hauptordner wählen"),
                                      QFileDialog::ShowDirsOnly, FileDialogNoPurpose);
    if (chosen.isEmpty()) {
        if (!m_syncFileList.isEmpty())
            stopAllDropboxSync(true);
        return 1;
    }
    folder = chosen;
    m_chosenDropboxFolder = chosen;
    return 0;
}

QString KVXMainWindow::automaticSyncAppFolder(bool offerSwitchOff)
{
    QString folder;
    if (readDropboxFolderFromHostDb(folder) != 0) {
        folder.clear();
        // A folder the user chose serves the whole run: nobody is asked twice.
        if (!m_chosenDropboxFolder.isEmpty() && QFileInfo(m_chosenDropboxFolder).isDir()) {
            folder = m_chosenDropboxFolder;
        } else {
            if (m_dropboxOutageTold)
                return QString();
            m_dropboxOutageTold = true;
            if (getDropboxFolder(folder, true) != 0)
                return QString();
        }
    }
    const QString appFolder = dropboxAppFolder(folder);
    if (QFileInfo(appFolder).isDir()) {
        // Reached again: a later outage is worth a notice of its own.
        m_dropboxOutageTold = false;
        return appFolder;
    }
    if (!m_dropboxOutageTold) {
        m_dropboxOutageTold = true;
        box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
            dropboxAppFolderMissingText(folder) + QStringLiteral("\n\n") + outageNote());
        if (offerSwitchOff && !m_syncFileList.isEmpty())
            stopAllDropboxSync(true);
    }
    return QString();
}

// --- copies ---------------------------------------------------------------------

int KVXMainWindow::copyToDropbox(const QString &localPath, const QString &dropboxPath, bool quiet)
{
    WaitCursor cursor;
    ProgressBox progress(this);
    const QString fileName = QFileInfo(localPath).fileName();
    const bool large = sizeInMegabytes(localPath) > LargeFileMegabytes;
    const QString failedText = tr("Kopieren des Dokuments %1 in den Dropbox Ordner\n%2\n"
                                  "fehlgeschlagen.\n\n")
                                   .arg(fileName, native(dropboxPath));
    if (!quiet && large)
        progress.show(tr("Dropbox Synchronisation"),
                      tr("Das Dokument %1 wird in den Dropbox Ordner\n%2\nkopiert.")
                          .arg(fileName, native(dropboxPath)));
    auto fail = [&](int result, const QString &title, const QString &text) {
        cursor.restore();
        progress.hide();
        if (!quiet)
            box(this, QMessageBox::Critical, title, text);
        return result;
    };

    // Only a plain file is ever replaced in the app folder: a link there
    // could lead the copy anywhere.
    if (KVXFileCopy::entryAt(dropboxPath) == KVXFileCopy::Entry::Other)
        return fail(1, tr("Dateifehler"),
                    failedText
                        + tr("Im Dropbox-Ordner liegt unter diesem Namen keine gewöhnliche "
                             "Datei."));
    const KVXFileCopy::Outcome outcome = KVXFileCopy::replace(localPath, dropboxPath);
    if (!outcome.ok)
        return fail(2, tr("Dateifehler"), failedText + fileErrorText(outcome));
    cursor.restore();
    progress.hide();
    setLastSyncTime(localPath);
    return 0;
}

int KVXMainWindow::copyFromDropbox(const QString &dropboxPath, const QString &localPath, bool quiet)
{
    WaitCursor cursor;
    ProgressBox progress(this);
    const QString fileName = QFileInfo(dropboxPath).fileName();
    const bool large = sizeInMegabytes(dropboxPath) > LargeFileMegabytes;
    const QString failedText = tr("Kopieren des Dokuments %1 in den Ordner\n%2\n"
                                  "fehlgeschlagen.\n\n")
                                   .arg(fileName, native(localPath));
    if (!quiet && large)
        progress.show(tr("Dropbox Synchronisation"),
                      tr("Das Dokument %1 wird in den Ordner\n%2\nkopiert.")
                          .arg(fileName, native(localPath)));
    auto fail = [&](int result, const QString &title, const QString &text) {
        cursor.restore();
        progress.hide();
        if (!quiet)
            box(this, QMessageBox::Critical, title, text);
        return result;
    };

    if (KVXFileCopy::entryAt(dropboxPath) != KVXFileCopy::Entry::RegularFile)
        return fail(4, tr("Dateifehler"),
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
    if (!KVXDocument::isWholeDatabaseFile(dropboxPath))
        return fail(4, tr("Dateifehler"), damagedText);

    // Open anywhere means its working copy is locked; a working copy nobody
    // holds is left over from a closed document and would be taken up again
    // in place of the new file at the next open.
    if (!KVXDocument::discardLeftWorkingCopy(localPath))
        return fail(1, tr("Dateifehler"),
                    failedText + tr("Die Zieldatei ist momentan zur Bearbeitung geöffnet."));

    const int generations = KVXDocument::backupGenerations();
    if (generations > 0) {
        // The same turn-over as a save: nothing under a backup name that is
        // no plain file (a link, a FIFO) is written, renamed or removed.
        const KVXDocument::BackupRotation rotation
            = KVXDocument::rotateBackupFiles(localPath, generations);
        if (!rotation.removeFailed.isEmpty())
            return fail(2, tr("Dateifehler"),
                        tr("Löschen der Backup-Datei\n%1\n fehlgeschlagen.")
                            .arg(native(rotation.removeFailed)));
        const QString newest = KVXDocument::backupName(localPath, 0);
        if (rotation.generations == 0 || !KVXDocument::writeNewestBackup(localPath))
            return fail(
                3, tr("Dateifehler"),
                tr("Erstellen der Backup-Datei\n%1\n fehlgeschlagen.\n\n").arg(native(newest))
                    + (rotation.notPlain.isEmpty()
                           ? QString()
                           : tr("Unter dem Namen\n%1\nliegt keine gewöhnliche Datei "
                                "(zum Beispiel eine Verknüpfung).")
                                 .arg(native(rotation.notPlain))));
        if (!rotation.notPlain.isEmpty() && !quiet)
            box(this, QMessageBox::Warning, tr("Datei-Warnung"),
                tr("Unter dem Namen der Backup-Datei\n%1\nliegt keine gewöhnliche Datei (zum "
                   "Beispiel eine Verknüpfung). Sie wird weder beschrieben noch umbenannt oder "
                   "gelöscht; die Backups werden nur bis zu diesem Namen weitergeführt.")
                    .arg(native(rotation.notPlain)));
    }

    // The local file is replaced in one step, never deleted first: a copy
    // that fails leaves the document as it was.
    const KVXFileCopy::Outcome outcome
        = KVXFileCopy::replace(dropboxPath, localPath, &KVXDocument::isWholeDatabaseFile);
    if (outcome.refused)
        return fail(4, tr("Dateifehler"), damagedText);
    if (!outcome.ok)
        return fail(4, tr("Dateifehler"), failedText + fileErrorText(outcome));
    setLastSyncTime(localPath);
    cursor.restore();
    progress.hide();
    return 0;
}

QString KVXMainWindow::dropboxBackupFileName(const QString &folder, const QString &fileName) const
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

int KVXMainWindow::checkSyncFilesExist(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return 0;
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const KVXFileCopy::Entry dropboxEntry = KVXFileCopy::entryAt(dropboxPath);
    if (dropboxEntry == KVXFileCopy::Entry::Other) {
        box(this, QMessageBox::Critical, tr("Dropbox Synchronisation"),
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
        box(this, QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die "
               "Dropbox-Datei nicht existiert, wird die Dropbox-Synchronisation für diese Datei "
               "ausgeschaltet.")
                .arg(native(localPath)));
        m_ui->actionStartDropboxSync->setEnabled(true);
        m_ui->actionStopDropboxSync->setEnabled(false);
        return 1;
    }
    if (dropboxExists) {
        if (box(this, QMessageBox::Warning, tr("Dropbox Synchronisation"),
                tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die "
                   "Datei nicht existiert, wird die Dropbox-Synchronisation für diese Datei "
                   "ausgeschaltet.\n\nSoll die zugehörige Dropbox-Datei gelöscht werden?")
                    .arg(native(localPath)),
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Dropbox-Datei löschen") },
                  { QMessageBox::No, tr("Dropbox-Datei behalten") } })
                == QMessageBox::Yes
            && !QFile::remove(dropboxPath))
            box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
                   "löschen.")
                    .arg(native(dropboxPath)));
        return 2;
    }
    box(this, QMessageBox::Critical, tr("Dropbox Synchronisation"),
        tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die Datei "
           "nicht existiert, wird die Dropbox-Synchronisation für diese Datei ausgeschaltet.")
            .arg(native(localPath)));
    return 3;
}

int KVXMainWindow::checkSyncConflict(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return -1;
    switch (checkSyncFilesExist(localPath, appFolder)) {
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
    const QDateTime localTime = fileTime(localPath);
    const QDateTime dropboxTime = fileTime(dropboxPath);
    const QDateTime lastSync = lastSyncTime(localPath);
    if (!lastSync.isValid()) {
        box(this, QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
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

    // The local file always wins; the Dropbox copy is kept beside it.
    const QString backup = dropboxBackupFileName(QFileInfo(localPath).absolutePath(),
                                                 QFileInfo(localPath).fileName());
    box(this, QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
        tr("Es ist ein Datei-Konflikt entstanden:\n\n") + reason
            + tr("\nDie Dropbox-Datei wird durch die lokale Datei ersetzt.\nEin Backup der "
                 "Dropbox-Datei finden Sie unter\n%1")
                  .arg(backup));
    if (!KVXFileCopy::copyNew(dropboxPath, backup).ok) {
        box(this, QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            tr("Dateifehler!\nBackup der Dropbox-Datei ist fehlgeschlagen.\nDie Dropbox "
               "Synchronisation wurde abgebrochen."));
        return -5;
    }
    stampLaterThan(localPath, qMax(qMax(localTime, dropboxTime), lastSync));
    return copyToDropbox(localPath, dropboxPath, false) == 0 ? 2 : -6;
}

int KVXMainWindow::syncFileWithDropbox(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return 0;
    KVXFileCopy::removeStaleTemporaries(localPath);
    KVXFileCopy::removeStaleTemporaries(dropboxCopyOf(appFolder, localPath));
    switch (checkSyncConflict(localPath, appFolder)) {
    case 1:
        return -2;
    case 2:
        return 1;
    case -7:
        return -6;
    case -6:
    case -5:
        return -5;
    case -4:
        return -4;
    case -3:
        return -3;
    case -1:
        return 0;
    case -8:
        // Something other than a file under the document's name: nothing is
        // touched and the document stays listed for when it is cleared up.
        return -8;
    default:
        break;
    }
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const QDateTime localTime = fileTime(localPath);
    const QDateTime dropboxTime = fileTime(dropboxPath);
    if (!localTime.isValid() || !dropboxTime.isValid() || localTime == dropboxTime)
        return 0;
    if (localTime > dropboxTime)
        return copyToDropbox(localPath, dropboxPath, false) == 0 ? 1 : -1;
    return copyFromDropbox(dropboxPath, localPath, false) == 0 ? 2 : -7;
}

bool KVXMainWindow::syncResultSwitchesOff(int result)
{
    return result == -2 || result == -3 || result == -4 || result == -6;
}

void KVXMainWindow::syncAllDropboxFiles()
{
    if (m_syncFileList.isEmpty())
        return;
    const QString appFolder = automaticSyncAppFolder(true);
    if (appFolder.isEmpty())
        return;

    ProgressBox running(this);
    running.show(tr("Dropbox Synchronisation"), tr("Dropbox-Synchronisation läuft."));
    QStringList switchedOff;
    for (int i = 0; i < m_syncFileList.size(); ++i) {
        const QString path = m_syncFileList.at(i).filePath;
        const int result = syncFileWithDropbox(path, appFolder);
        if (syncResultSwitchesOff(result))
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
    box(this, QMessageBox::Information, tr("Dropbox Synchronisation"), text);
}

bool KVXMainWindow::hasNewerDropboxVersion(const QString &path)
{
    if (path.isEmpty() || !isSyncFile(path) || !QFileInfo(path).isFile())
        return false;
    const QString appFolder = automaticSyncAppFolder(false);
    if (appFolder.isEmpty())
        return false;
    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const QDateTime lastSync = lastSyncTime(path);
    if (!QFileInfo(appFolder).isDir()
        || KVXFileCopy::entryAt(dropboxPath) != KVXFileCopy::Entry::RegularFile
        || !lastSync.isValid())
        return false;
    return !(fileTime(path) == lastSync && fileTime(dropboxPath) == lastSync);
}

QStringList KVXMainWindow::syncFilesWithNewerDropboxVersion()
{
    QStringList newer;
    const QStringList paths = syncFilePaths();
    for (const QString &path : paths) {
        if (hasNewerDropboxVersion(path))
            newer << path;
    }
    return newer;
}

// --- switching on and off ----------------------------------------------------------

bool KVXMainWindow::startDropboxSync()
{
    const QString title = tr("Dropbox Synchronisation");
    if (!documentIsNew() && !QFileInfo(m_document->filepath()).isWritable()) {
        box(this, QMessageBox::Warning, title,
            tr("Die Synchronisation kann für dieses Dokument nicht eingeschaltet werden,\nda die "
               "Datei %1 schreibgeschützt ist.")
                .arg(native(m_document->filepath())));
        return false;
    }
    if (box(this, QMessageBox::Information, title,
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
        box(this, QMessageBox::Critical, tr("Fehler"),
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    };
    if (m_document->upgraded()) {
        if (box(this, QMessageBox::Warning, title,
                tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nUm das "
                   "Dokument synchronisieren zu können, muss es jetzt im aktuellen Dateiformat "
                   "gespeichert werden.\nSie können das Dokument dann nicht mehr mit füheren "
                   "Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
                QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return false;
        m_document->setUpgraded(false);
        const int saved = m_document->save();
        if (saved != 0) {
            if (saved == 2)
                saveFailed();
            m_document->setUpgraded(true);
            return false;
        }
        updateWindowTitle();
    }

    if (documentIsNew()) {
        if (box(this, QMessageBox::Question, tr("neues Dokument"),
                tr("Das Dokument wurde noch nicht gespeichert.\nSie müssen das Dokument "
                   "speichern, um es zur Synchronisation freizugeben."),
                QMessageBox::Save | QMessageBox::Cancel)
            != QMessageBox::Save)
            return false;
        const QString target = getSaveFileName(
            this, tr("Datei speichern"), m_document->filepath(), tr("Werkjournal (*.wj2)"), nullptr,
            QFileDialog::Options(), FileDialogDBSave, QStringLiteral("wj2"));
        if (target.isEmpty())
            return false;
        const int saved = m_document->save(target);
        if (saved != 0) {
            if (saved == 2)
                saveFailed();
            return false;
        }
        addRecentFile(m_document->filepath());
        updateWindowTitle();
    }

    const QString path = m_document->filepath();
    if (path.isEmpty()) {
        box(this, QMessageBox::Critical, tr("Fehler"),
            tr("Die Dokument-Datei wurde nicht gefunden!"));
        return false;
    }
    if (isSyncFile(path)) {
        box(this, QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return true;
    }
    const QString fileName = QFileInfo(path).fileName();
    // The name travels to other devices and stands on lines of their own in
    // the messages and lists; a line break in it would split it.
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control) {
            box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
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
    const QString appFolder = dropboxAppFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir() && !authorizeDropbox(QDir(appFolder)))
        return false;

    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht eingeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry == KVXFileCopy::Entry::RegularFile) {
        const QString listed = findSyncFileContaining(fileName);
        if (listed.isEmpty())
            box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nEs existiert bereits ein Dokument gleichen Namens im "
                   "Dropbox Ordner, das aus anderer Quelle stammt.")
                    .arg(native(path)));
        else
            box(this, QMessageBox::Critical, title,
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nSie haben die Synchronisation bereits für ein anderes "
                   "Dokument gleichen Namens eingeschaltet\n( %2 )\nSchalten Sie die vorhandene "
                   "Synchronisation aus und versuchen Sie es erneut.")
                    .arg(native(path), native(listed)));
        return false;
    }

    qint64 megabytes = sizeInMegabytes(path);
    ProgressBox progress(this);
    if (documentHasUnsavedWork()) {
        const QMessageBox::StandardButton answer
            = box(this, QMessageBox::Question, tr("Dokument geändert"),
                  tr("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"),
                  QMessageBox::Save | QMessageBox::Cancel);
        // Without a save the file goes as it was last saved, and the edits
        // stay unsaved in the open document, still to be asked about.
        if (answer == QMessageBox::Save) {
            if (megabytes > LargeFileMegabytes)
                progress.show(title, tr("Das Dokument wird gespeichert."));
            entryWidget()->actionAskForSubmit();
            const int saved = m_document->save();
            if (saved != 0) {
                progress.hide();
                if (saved == 2)
                    box(this, QMessageBox::Critical, title,
                        tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\nDie "
                           "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
                           "eingeschaltet werden.\n")
                            .arg(native(path)));
                return false;
            }
            addRecentFile(path);
            clearDocumentModified();
        }
    }

    {
        WaitCursor cursor;
        if (megabytes > LargeFileMegabytes)
            progress.show(title, tr("Das Dokument wird in den Dropbox-Ordner kopiert."));
        const KVXFileCopy::Outcome outcome = KVXFileCopy::copyNew(path, dropboxPath);
        progress.hide();
        cursor.restore();
        if (!outcome.ok) {
            box(this, QMessageBox::Critical, tr("Dateifehler"),
                tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
                        .arg(fileName, native(appFolder))
                    + fileErrorText(outcome));
            return false;
        }
    }
    addSyncFile(path, fileTime(path));
    QString done = tr("Das Dokument wird jetzt im Hintergrund von der Dropbox-Software "
                      "hochgeladen.\n");
    if (megabytes > LargeFileMegabytes)
        done += tr("Dieser Vorgang kann mehrere Minuten dauern (Dateigröße: %1 MB)\n")
                    .arg(megabytes);
    done += tr("Anschließend steht das Dokument zur Bearbeitung auf dem Mobilgerät zur "
               "Verfügung.\n");
    box(this, QMessageBox::Information, title, done);
    return true;
}

bool KVXMainWindow::stopDropboxSync()
{
    const QString title = tr("Dropbox Synchronisation");
    if (box(this, QMessageBox::Information, title,
            tr("Mit dem Ausschalten der Synchronisation über Dropbox steht das Dokument nicht "
               "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung.\n\nVorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;
    const QString path = m_document->filepath();
    if (path.isEmpty() || !isSyncFile(path)) {
        box(this, QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument nicht eingeschaltet."));
        return true;
    }
    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return false;

    auto switchedOff = [this, &title]() {
        box(this, QMessageBox::Information, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument steht nicht "
               "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung."));
    };
    auto offerSwitchOff = [&](const QString &problem) {
        if (box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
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
    const QString appFolder = dropboxAppFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir())
        return offerSwitchOff(dropboxAppFolderMissingText(dropboxFolder));
    const QString fileName = QFileInfo(path).fileName();
    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht ausgeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry == KVXFileCopy::Entry::Missing)
        return offerSwitchOff(tr("Fehler im Dropbox-Ordner:\nDie Datei %1 existiert nicht im "
                                 "Dropbox-Ordner\n %2.")
                                  .arg(fileName, native(appFolder)));

    if (fileTime(path) < fileTime(dropboxPath)) {
        bool takeOver = true;
        if (documentHasUnsavedWork()) {
            const QMessageBox::StandardButton answer
                = box(this, QMessageBox::Critical, tr("Dropbox Konflikt"),
                      tr("Sie haben Änderungen am Dokument vorgenommen, obwohl Änderungen vom "
                         "Mobilgerät zur Synchronisation anstehen.\n\nVorgang fortsetzen?"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                      { { QMessageBox::Yes, tr("aktuelle Änderungen verwerfen") },
                        { QMessageBox::No, tr("Änderungen des Mobilgeräts verwerfen") },
                        { QMessageBox::Cancel, tr("Abbrechen") } });
            if (answer == QMessageBox::No) {
                takeOver = false;
                if (box(this, QMessageBox::Question, tr("Dokument geändert"),
                        tr("Möchten Sie die Änderungen jetzt speichern?"),
                        QMessageBox::Yes | QMessageBox::No,
                        { { QMessageBox::Yes, tr("Änderungen jetzt speichern") },
                          { QMessageBox::No, tr("Änderungen später speichern") } })
                    == QMessageBox::Yes) {
                    entryWidget()->actionAskForSubmit();
                    const int saved = m_document->save();
                    if (saved != 0) {
                        if (saved == 2)
                            box(this, QMessageBox::Critical, title,
                                tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\n"
                                   "Die Synchronisation über Dropbox konnte für das Dokument\n"
                                   "%1\nnicht ausgeschaltet werden.\n")
                                    .arg(native(path)));
                        return false;
                    }
                    updateWindowTitle();
                }
            } else if (answer != QMessageBox::Yes) {
                return false;
            }
        }
        if (takeOver) {
            if (!closeDocument(false)) {
                box(this, QMessageBox::Critical, title,
                    tr("Fehler beim Schließen des Dokuments.\nDie Synchronisation über Dropbox "
                       "konnte für das Dokument\n%1\nnicht ausgeschaltet werden.\n")
                        .arg(native(path)));
                return false;
            }
            clearDocumentModified();
            if (copyFromDropbox(dropboxPath, path, false) != 0)
                return false;
            if (!m_document->open(path)) {
                box(this, QMessageBox::Critical, tr("Fehler"),
                    tr("Beim Öffnen des Dokuments ist ein Fehler aufgetreten!\nDie "
                       "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
                       "ausgeschaltet werden.\n")
                        .arg(native(path)));
                return false;
            }
            updateGui();
        }
    }

    {
        WaitCursor cursor;
        const bool removed = QFile::remove(dropboxPath);
        cursor.restore();
        if (!removed)
            box(this, QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
                   "löschen.")
                    .arg(native(dropboxPath)));
    }
    removeSyncFile(path);
    switchedOff();
    return true;
}

void KVXMainWindow::sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void KVXMainWindow::on_actionStartDropboxSync_triggered()
{
    if (startDropboxSync()) {
        m_ui->actionStartDropboxSync->setEnabled(false);
        m_ui->actionStopDropboxSync->setEnabled(true);
    }
}

void KVXMainWindow::on_actionStopDropboxSync_triggered()
{
    if (stopDropboxSync()) {
        m_ui->actionStartDropboxSync->setEnabled(true);
        m_ui->actionStopDropboxSync->setEnabled(false);
    }
}
