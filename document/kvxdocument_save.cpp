#include "document/kvxbackupwarning.h"
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxlog.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfilelookwithoutconnection.h"
#include "document/kvxfileownership.h"
#include "document/kvxsidefileparking.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

using namespace KVXFileLookWithoutConnection;
using namespace KVXSideFileParking;

namespace {

// The name of a save's new file beside its target, with the program's own
// mark (SaveFileMark).
QByteArray saveFileName(const QByteArray &target)
{
    return KVXOwnNames::saveFileName(target, QRandomGenerator::global()->generate64());
}

// A new file written beside its target and renamed over it on commit, so
// the target is at every moment either the old or the new file. Unlike
// QSaveFile it replaces a target that is itself read-only, as removing it
// first would (the folder decides, not the file), and the new file gets the
// old one's rights with the owner's write right, or the default rights.
class ReplacingFile
{
public:
    // The name itself is replaced: a caller that saves a document through a
    // link passes the file the link leads to.
    explicit ReplacingFile(const QString &target)
        : m_target(target)
    {
    }
    ~ReplacingFile() { cancel(); }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool open()
    {
        const QByteArray target = QFile::encodeName(m_target);
        struct stat old;
        // A link under the name is replaced as a name: neither what it leads
        // to nor its rights count.
        const bool exists = ::lstat(target.constData(), &old) == 0 && !S_ISLNK(old.st_mode);
        if (exists && !KVXFileOwnership::mayReplaceDocument(old))
            return false;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temp = saveFileName(target);
            m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (!noted(m_fd >= 0))
            return false;
        if (exists)
            ::fchmod(m_fd, (old.st_mode & 07777) | S_IRUSR | S_IWUSR);
        return m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    bool write(const QByteArray &data) { return noted(m_file.write(data) == data.size()); }
    int handle() const { return m_fd; }
    bool sync() { return noted(m_fd >= 0 && m_file.flush() && ::fsync(m_fd) == 0); }
    bool commit()
    {
        if (!noted(m_fd >= 0 && m_file.flush() && ::fsync(m_fd) == 0))
            return false;
        m_file.close();
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (!noted(closed == 0 && KVXFilePlacing::replace(m_temp, QFile::encodeName(m_target)))) {
            ::unlink(m_temp.constData());
            m_temp.clear();
            return false;
        }
        m_temp.clear();
        return true;
    }
    // errno of the step that failed.
    int error() const { return m_error; }
    void cancel()
    {
        if (m_fd >= 0) {
            m_file.close();
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
    }

private:
    bool noted(bool done)
    {
        if (!done && m_error == 0)
            m_error = errno ? errno : EIO;
        return done;
    }
    QString m_target;
    QByteArray m_temp;
    QFile m_file;
    int m_fd = -1;
    int m_error = 0;
};

// Why writing failed, in the user's words where the reason is a common one.
QString systemReason(int error)
{
    switch (error) {
    case ENOSPC:
        return KVXDocument::tr("Auf dem Datenträger ist kein Platz mehr frei.");
    case EDQUOT:
        return KVXDocument::tr("Ihr Speicherkontingent auf dem Datenträger ist erschöpft.");
    case EROFS:
        return KVXDocument::tr("Der Datenträger ist schreibgeschützt.");
    case EACCES:
    case EPERM:
        return KVXDocument::tr("Die Schreibrechte fehlen.");
    case EFBIG:
        return KVXDocument::tr("Die Datei ist für diesen Datenträger zu groß.");
    case EIO:
        return KVXDocument::tr("Der Datenträger meldet einen Lese- oder Schreibfehler.");
    default:
        return KVXDocument::tr("Systemmeldung: %1").arg(qt_error_string(error));
    }
}

// Why a file step failed, after the step's text: the file layer's code and
// the system's words, as every file failure the user reports is worded.
QString fileErrorText(QFileDevice::FileError code, const QString &text)
{
    return QStringLiteral("\n\n") + KVXDocument::tr("Fehler ") + QString::number(int(code))
        + QLatin1Char('\n') + text;
}

QString fileErrorText(QFileDevice::FileError code, int error)
{
    return fileErrorText(
        code, error != 0 ? qt_error_string(error) : KVXDocument::tr("Unbekannter Fehler"));
}

QString fileErrorText(const KVXFileCopy::Outcome &outcome)
{
    return fileErrorText(outcome.error, outcome.errorText);
}

// Gives a file a free name, never replacing what has it. Onto another file
// system (a new document's working copy moving beside the file it is first
// saved as) the file is copied under that name, and the old name goes once
// the copy is whole; where it cannot go, the copy goes again.
bool moveFile(const QString &from, const QString &to)
{
    const auto copyAcross = [&]() {
        if (!KVXFileCopy::copyNew(from, to).ok)
            return false;
        if (QFile::remove(from))
            return true;
        const int error = errno;
        QFile::remove(to);
        errno = error;
        return false;
    };
    if (KVXFilePlacing::placeNew(from, to))
        return true;
    return errno == EXDEV && copyAcross();
}
} // namespace

QString KVXDocument::withWriteFailureReason(const QString &text) const
{
    return m_writeError != 0 ? text + QLatin1Char('\n') + systemReason(m_writeError) : text;
}

// A link put under the document's name while it was open would take the
// save into a file the user never opened. A link that leads to the file
// opened is that file; a name that went is taken up by a new plain file.
bool KVXDocument::documentNameIsOwn() const
{
    const QByteArray name = QFile::encodeName(m_filepath);
    struct stat entry;
    if (::lstat(name.constData(), &entry) != 0)
        return errno == ENOENT;
    // A plain file renamed over the document (how synchronisation programs
    // and many editors write) is a change of it, which the change check
    // weighs by its bytes.
    if (S_ISREG(entry.st_mode))
        return true;
    const KVXFileState file = KVXFileState::at(m_filepath);
    return file.isPlainFile() && file.isSameFileAs(m_documentFile);
}

// ---------------------------------------------------------------------------
// Save

KVXError KVXDocument::save(const QString &newPath)
{
    m_saveAsWanted = false;
    m_lookBeforeSave.clear();
    if (!m_valid)
        return KVXError::failure(tr("Es ist kein Dokument geöffnet."));
    const bool inPlace = newPath.isEmpty()
        || (!m_filepath.isEmpty() && KVXFileState::sameResolvedName(newPath, m_filepath));
    if (inPlace && metDamage())
        return damagedSaveRefusal();
    const KVXError refused = inPlace ? refusedInPlaceSave() : refusedSaveAsTarget(newPath);
    if (refused.isError())
        return refused;
    const KVXError confirmed = confirmSaveOfUpgrade();
    if (confirmed.isError())
        return confirmed;

    const bool hadUnsavedChanges = hasUnsavedChanges();
    const KVXError closed = closeConnectionForSave();
    if (closed.isError())
        return closed;
    QString found;
    const QString heldName = m_lockedWorkingCopyPath;
    const bool named
        = KVXWorkingCopyFiles::reclaimWorkingCopyName(&m_workingCopyLock, heldName, &found);
    const QString oldPath = m_filepath;
    const QString oldWorkingCopy = m_workingCopyPath;
    // Where the file that the save replaces lies (a link is followed).
    // A save as replaces the name given, a link there included; a save in
    // place replaces the file the document's name leads to.
    const QString replaced
        = inPlace ? resolvedTarget(m_filepath) : QFileInfo(newPath).absoluteFilePath();
    const KVXError failure = named ? writeSavedFile(inPlace, newPath) : workingCopyLostError();
    if (failure.isError()) {
        // Nothing of the user's work is lost: the old file is whole and the
        // working copy is opened again as it was.
        m_filepath = oldPath;
        m_workingCopyPath = oldWorkingCopy;
        // The new connection counts from nothing; what the file lacked it still lacks.
        m_unsavedAcrossReconnect = hadUnsavedChanges;
        const KVXError reopened = reopenWorkingCopy(true);
        if (found.isEmpty() && reopened.isOk())
            return failure;
        // The failure is said first, then what followed it.
        user().tell(failure);
        tellFoundWorkingCopy(heldName, found);
        return reopened.isError() ? reopened : KVXError::alreadyShown();
    }
    tellFoundWorkingCopy(heldName, found);
    return finishSave(replaced);
}

KVXError KVXDocument::refusedSaveAsTarget(const QString &newPath)
{
    if (KVXWorkingCopyFiles::nameTaken(newPath + KVXWorkingCopyFiles::WorkingCopySuffix)) {
        // Another run works on that document (or left its unsaved work there).
        return KVXError::refusal(
            tr("Speicher-Fehler"),
            tr("Die Datei\n%1\nkann nicht überschrieben werden, da neben ihr die "
               "Working Copy Datei\n%2\nliegt. Die Datei ist geöffnet oder wurde nicht "
               "ordnungsgemäß geschlossen.\nBitte wählen Sie einen anderen Namen oder "
               "Ordner.")
                .arg(native(newPath), native(newPath + KVXWorkingCopyFiles::WorkingCopySuffix)));
    }
    if (QFileInfo(newPath).isDir())
        return KVXError::refusal(tr("Speicher-Fehler"),
                                 tr("Unter dem Namen\n%1\nliegt ein Ordner. Das Dokument kann "
                                    "nicht unter diesem Namen gespeichert werden.\nBitte "
                                    "wählen Sie einen anderen Namen.")
                                     .arg(native(newPath)));
    if (KVXWorkingCopyFiles::nameTaken(newPath)
        && ::access(QFile::encodeName(QFileInfo(newPath).absolutePath()).constData(), W_OK | X_OK)
            != 0) {
        // The file there is replaced by a new name for it, which its folder must allow.
        return KVXError::critical(
            tr("Dateifehler"),
            tr("Die Datei\n%1\nkonnte nicht gelöscht werden.").arg(native(newPath)));
    }
    setFileVersion(QStringLiteral("0.2"));
    return KVXError();
}

KVXError KVXDocument::refusedInPlaceSave()
{
    if (!documentNameIsOwn())
        return KVXError::refusal(
            tr("Speicher-Fehler"),
            tr("Unter dem Namen des Dokuments\n%1\nliegt nicht mehr die Datei, die "
               "geöffnet wurde: Sie wurde verschoben oder durch eine Verknüpfung ersetzt. "
               "Das Dokument wurde nicht gespeichert, die Datei unter diesem Namen bleibt "
               "unverändert.\nBitte wählen Sie im Menü "
               "'Datei' den Menüpunkt 'Speichern unter', um das Dokument unter einem "
               "anderen Namen zu speichern.")
                .arg(native(m_filepath)));
    setFileVersion(QStringLiteral("0.2"));
    if (!QFileInfo(m_filepath).isWritable())
        return KVXError::refusal(tr("Speicher-Fehler"),
                                 tr("Sie können die Datei %1 nicht speichern, da sie keine "
                                    "Schreibrechte besitzen.\nWählen Sie "
                                    "im Menü 'Datei' den Menüpunkt 'Speichern unter',\num die "
                                    "Datei unter einem anderen Namen "
                                    "oder in einen anderen Ordner zu speichern.\n")
                                     .arg(native(m_filepath)));
    return settleChangedDocumentFile();
}

KVXError KVXDocument::confirmSaveOfUpgrade()
{
    if (!m_upgraded)
        return KVXError();
    const auto answer = user().ask(
        KVXError::warning(
            tr("Datei-Warnung"),
            tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nWenn Sie das "
               "Dokument "
               "jetzt speichern, wird es im aktuellen Dateiformat gespeichert.\nSie können das "
               "Dokument "
               "dann nicht mehr mit füheren Programmversionen bearbeiten.\n\nVorgang "
               "fortsetzen?")),
        QMessageBox::Ok | QMessageBox::Cancel);
    return answer == QMessageBox::Ok ? KVXError() : KVXError::cancelled();
}

KVXError KVXDocument::closeConnectionForSave()
{
    emit documentClosed(this);
    m_valid = false;
    releaseModels();
    if (m_transactionDepth > 0) {
        // Work still inside a transaction must reach the file before it is copied.
        QSqlQuery commit(s_database);
        const bool committed = commit.exec(QStringLiteral("COMMIT TRANSACTION"));
        m_transactionDepth = 0;
        if (!committed) {
            m_valid = true;
            ensureDocumentModels();
            emit documentOpened(this);
            return databaseError(commit.lastError(), KVXSqlBox::ConnectionCritical);
        }
    }
    dropConnection(true, true);
    passes(SaveConnectionClosed);
    return KVXError();
}

KVXError KVXDocument::workingCopyLostError() const
{
    return KVXError::critical(tr("Dateifehler"),
                              tr("Die Working Copy Datei\n%1\nwurde während der Arbeit "
                                 "entfernt oder ersetzt und konnte nicht wiederhergestellt "
                                 "werden. Das Dokument wurde nicht gespeichert.")
                                  .arg(native(m_workingCopyPath)));
}

void KVXDocument::tellFoundWorkingCopy(const QString &heldName, const QString &found)
{
    if (found.isEmpty())
        return;
    user().tell(KVXError::warning(
        tr("Datei-Warnung"),
        tr("Unter dem Namen der Working Copy Datei\n%1\nlag eine andere Datei (zum "
           "Beispiel von einem Synchronisationsprogramm oder einem anderen PC "
           "abgelegt). Gespeichert wird Ihre Arbeit, nicht diese Datei; sie bleibt "
           "unverändert als\n%2\nerhalten.")
            .arg(native(heldName), native(found))));
}

KVXError KVXDocument::writeSavedFile(bool inPlace, const QString &newPath)
{
    m_oldFileInBackup = false;
    m_writtenFile.reset();
    m_writtenBytes.clear();
    m_writtenWalked = false;
    if (!inPlace)
        return saveAs(newPath);
    KVXError failure = saveInPlace();
    // Another program wrote the file while this save was writing its own: it
    // is asked about as before the save, and nothing was replaced meanwhile.
    for (int round = 0; m_changedDuringSave && round < 3; ++round) {
        const KVXError settled = settleChangedDocumentFile();
        if (settled.isError())
            return settled;
        failure = saveInPlace();
    }
    if (m_changedDuringSave) {
        // No copy failed: the file kept changing at every last look.
        m_changedDuringSave = false;
        return KVXError::warning(
            tr("Datei-Warnung"),
            tr("Die Datei\n%1\nwurde während des Speicherns immer wieder von einem anderen "
               "Programm geändert. Sie wurde nicht ersetzt und bleibt, wie das andere Programm "
               "sie geschrieben hat; Ihre Arbeit ist nicht gespeichert und bleibt geöffnet.\n"
               "Bitte speichern Sie erneut, sobald das andere Programm fertig ist, oder wählen "
               "Sie im Menü 'Datei' den Menüpunkt 'Speichern unter'.")
                .arg(native(m_filepath)));
    }
    return failure;
}

KVXError KVXDocument::finishSave(const QString &replaced)
{
    // A journal or log of the old file goes with it: kept beside the newest
    // backup, where the old file now is, or away with the old file.
    if (m_oldFileInBackup)
        parkSideFiles(replaced, KVXBackupTurnOver::backupName(replaced, 0));
    removeOldSideFiles(replaced);
    passes(SaveFileReplaced);
    // A write of another program right after the rename is a change of the
    // file, which the next save asks about: the state kept is the one the
    // save wrote.
    const bool asWritten = !m_writtenFile || documentFileAsWritten();
    if (asWritten) {
        rememberDocumentFile(nullptr, QByteArray(), m_writtenBytes);
    } else {
        rememberDocumentFile(m_writtenFile.get(), m_writtenCounter, m_writtenBytes);
        // Nor is the other program's state noted as saved here.
        m_writtenFile.reset();
    }
    documentFileSaved();
    removeStaleSaveFiles(m_filepath);
    KVXWorkingCopyFiles::removeStaleWorkingCopyParts(m_filepath);
    // The document is saved, whatever became of the settings' safety copy:
    // a folder that cannot be made was told there; a copy not written, or
    // written without values the format cannot hold, would come back at every
    // save and only goes to the diagnostics.
    const KVXError settingsCopy = saveSettingsBackup();
    if (settingsCopy.isError())
        qCDebug(kvxDiagnostics) << "settings safety copy:" << settingsCopy.fullText();

    m_unsavedAcrossReconnect = false;
    const KVXError reopened = reopenWorkingCopy(false);
    if (reopened.isError())
        return reopened;
    clearDocumentModified();
    markChangesSaved();
    return KVXError();
}

KVXError KVXDocument::reopenWorkingCopy(bool keepNewState)
{
    // Opened by name only where the name still leads to the held file:
    // SQLite would make an empty database under a name that went.
    const bool held = connectionIsOnLockedFile();
    if (!passes(SaveReopening) || !held || !openConnection(m_workingCopyPath)
        || !connectionIsOnLockedFile()) {
        QString error
            = s_database.isValid() ? databaseErrorText(s_database.lastError()) : QString();
        if (error.trimmed().isEmpty())
            error = held ? tr("Die Working Copy Datei\n%1\nkonnte nicht wieder geöffnet werden.")
                               .arg(native(m_workingCopyPath))
                         : tr("Unter dem Namen der Working Copy Datei\n%1\nliegt nicht mehr die "
                              "Datei dieses Dokuments.")
                               .arg(native(m_workingCopyPath));
        dropConnection(false);
        return KVXError::critical(tr("Datenbankfehler"), error);
    }
    m_valid = true;
    if (!keepNewState)
        m_new = false;
    ensureDocumentModels();
    m_savedRowCount = writtenRowCount();
    emit documentOpened(this);
    return KVXError();
}

namespace {
// The tables of the working copy a save writes out, walked on a connection
// of its own that only reads while its bytes are synced and copied: the
// note of the saved file then says so, and the first open after the save,
// which finds those bytes by their hash, needs no walk of its own. Clean
// only where the walk found every table readable and the name still leads
// to the file held open as `fd`, unchanged since the walk began (its lock
// keeps the program's other runs from it, and the save's own connection
// is closed meanwhile). Anything else leaves the note without the mark,
// and the next open walks as before.
class SavedTablesWalk
{
public:
    SavedTablesWalk(const QString &path, int fd)
        : m_path(path)
        , m_fd(fd)
    {
        if (fd < 0 || ::fstat(fd, &m_before) != 0 || !nameIsFile(path, fd))
            return;
        m_walk = std::async(std::launch::async, documentTablesReadable, path);
    }

    bool clean()
    {
        if (!m_walk.valid())
            return false;
        struct stat after;
        return m_walk.get() && nameIsFile(m_path, m_fd) && ::fstat(m_fd, &after) == 0
            && KVXFileState(m_before).untouchedSince(KVXFileState(after));
    }

private:
    QString m_path;
    int m_fd;
    struct stat m_before = {};
    std::future<bool> m_walk;
};
} // namespace

// Writes the working copy to the target through a new file beside it that is
// renamed over the target, so the target is at every moment either the old or
// the new document.
bool KVXDocument::writeDocumentFile(const QString &target,
                                    const std::function<bool()> &beforeReplace,
                                    const std::function<void()> &undoBeforeReplace)
{
    // From the file this object holds, never by name: whatever has the
    // working copy's name now may be another file.
    QFile source;
    if (m_workingCopyLock < 0 || ::lseek(m_workingCopyLock, 0, SEEK_SET) != 0
        || !source.open(m_workingCopyLock, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    ReplacingFile out(target);
    const auto failed = [&]() {
        m_writeError = out.error();
        return false;
    };
    if (!out.open())
        return failed();
    SavedTablesWalk walk(m_lockedWorkingCopyPath, m_workingCopyLock);
    bool reported = false;
    // SQLite's change counter as written (the new file is open for writing only).
    QByteArray counter;
    // The fingerprint of what is written, as it passes.
    KVXFileLookWithoutConnection::BytesFingerprint bytes;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (!reported && chunk.size() >= 28)
            counter = chunk.mid(24, 4);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            m_writeError = errno;
            return false;
        }
        bytes.add(chunk.constData(), chunk.size());
        if (!out.write(chunk))
            return failed();
        if (!reported) {
            reported = true;
            if (!passes(SaveFileWriting))
                return false;
        }
    }
    // Complete on the disk before anything counts on it (the backups turn over next).
    if (!out.sync())
        return failed();
    // Before the working copy may move to a new name.
    const bool walked = walk.clean();
    if (beforeReplace && !beforeReplace())
        return false;
    auto written = std::make_shared<struct stat>();
    if (!passes(SaveFileCommitting) || !documentStillAsChecked()
        || ::fstat(out.handle(), written.get()) != 0 || !out.commit()) {
        failed();
        out.cancel();
        if (undoBeforeReplace)
            undoBeforeReplace();
        return false;
    }
    m_writtenFile = written;
    m_writtenCounter = counter;
    m_writtenBytes = bytes.result();
    m_writtenWalked = walked;
    KVXWorkingCopyFiles::keepDocumentState(m_workingCopyLock, *written);
    return true;
}

// Saves in place without writing the document a second time: the working
// copy, which SQLite's commits have already written to the disk, becomes the
// document file, and a new working copy is made from it inside the kernel,
// as at open (not synced: the document file beside it is the durable state).
// The steps, and what a kill between them leaves:
// - the new copy gets a temporary name beside the document (the save's own
//   "NAME.~kvxdesk-save-….new", which the next open removes), the backups
//   turn over;
// - the temporary name and the working copy's name swap their files in one
//   step: the working copy is the new copy, the temporary name the old one;
// - that one is renamed over the document file.
// At every moment the document file is either the old or the new document,
// and the working copy holds the work. NotHere when this cannot be done where
// the files lie (another file system, no unnamed files, no exchanging
// rename); nothing is changed then and the document is written as a copy.
KVXDocument::Replaced KVXDocument::replaceByWorkingCopy(const QString &target,
                                                        const std::function<bool()> &beforeReplace)
{
    if (m_workingCopyLock < 0 || !nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock))
        return Replaced::NotHere;
    const QByteArray targetName = QFile::encodeName(resolvedTarget(target));
    const QByteArray workingCopy = QFile::encodeName(m_lockedWorkingCopyPath);
    struct stat document;
    struct stat folder;
    struct stat copy;
    if (::stat(targetName.constData(), &document) != 0
        || !KVXFileOwnership::mayReplaceDocument(document)
        || ::stat(QFile::encodeName(QFileInfo(QFile::decodeName(targetName)).absolutePath())
                      .constData(),
                  &folder)
            != 0
        || ::fstat(m_workingCopyLock, &copy) != 0 || folder.st_dev != copy.st_dev)
        return Replaced::NotHere;

    const int fd = KVXFilePlacing::openUnnamed(
        QFile::encodeName(QFileInfo(m_lockedWorkingCopyPath).absolutePath()), S_IRUSR | S_IWUSR);
    if (fd < 0)
        return Replaced::NotHere;
    QByteArray temp;
    const auto abandon = [&](Replaced result) {
        if (!temp.isEmpty())
            ::unlink(temp.constData());
        ::close(fd);
        return result;
    };
    const auto failed = [&]() {
        m_writeError = errno;
        return abandon(Replaced::Failed);
    };
    SavedTablesWalk walk(m_lockedWorkingCopyPath, m_workingCopyLock);
    // The document must be on the disk before it is renamed into place.
    if (::fsync(m_workingCopyLock) != 0)
        return failed();
    // A new file: no other program can hold its lock yet. What becomes the
    // document is hashed as it is copied, while nothing else writes it.
    QByteArray writtenBytes;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lseek(m_workingCopyLock, 0, SEEK_SET) != 0
        || !KVXFileCopy::copyContents(m_workingCopyLock, fd, &writtenBytes))
        return failed();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = saveFileName(targetName);
        if (KVXFilePlacing::nameUnnamed(fd, name)) {
            temp = name;
            break;
        }
        if (errno != EEXIST)
            return abandon(Replaced::NotHere);
    }
    if (temp.isEmpty())
        return abandon(Replaced::NotHere);
    // Before the working copy's name goes to the new copy.
    const bool walked = walk.clean();
    if (!passes(SaveFileWriting) || (beforeReplace && !beforeReplace()))
        return abandon(Replaced::Failed);
    // The new copy takes the working copy's name carrying the state of the
    // document file it continues from, as every working copy does: a kill
    // before the rename below leaves it as unsaved work on that file, not as
    // a copy of unknown origin.
    KVXWorkingCopyFiles::keepDocumentState(fd, document);
    KVXWorkingCopyFiles::keepDocumentChangeTime(fd, document);
    if (!KVXFilePlacing::exchange(temp, workingCopy))
        return errno == EINVAL || errno == ENOSYS ? abandon(Replaced::NotHere) : failed();
    // The working copy is the new copy now, and stays locked.
    const int previous = m_workingCopyLock;
    m_workingCopyLock = fd;
    ::fchmod(previous, (document.st_mode & 07777) | S_IRUSR | S_IWUSR);
    auto written = std::make_shared<struct stat>();
    const bool lookPassed = passes(SaveFileCommitting) && documentStillAsChecked()
        && ::fstat(previous, written.get()) == 0;
    const bool replaced = lookPassed && KVXFilePlacing::replace(temp, targetName);
    if (!replaced) {
        m_writeError = lookPassed ? errno : 0;
        ::unlink(temp.constData());
    }
    // The held file is the document now, as it was: the new copy keeps its state.
    if (replaced) {
        m_writtenFile = written;
        m_writtenCounter = changeCounter(previous);
        m_writtenBytes = writtenBytes;
        m_writtenWalked = walked;
        KVXWorkingCopyFiles::keepDocumentState(fd, *written);
    }
    ::close(previous);
    return replaced ? Replaced::Done : Replaced::Failed;
}

KVXError KVXDocument::saveAs(const QString &newPath)
{
    m_filepath = newPath;
    const QString oldWorkingCopy = m_workingCopyPath;
    const QString newWorkingCopy = newPath + KVXWorkingCopyFiles::WorkingCopySuffix;
    // The working copy moves while the new file still waits beside the
    // target, so a failed move leaves an existing target untouched.
    const auto moveWorkingCopy = [&]() {
        if (!passes(SaveWorkingCopyMoving) || !moveFile(oldWorkingCopy, newWorkingCopy))
            return false;
        if (followWorkingCopy(newWorkingCopy))
            return true;
        if (moveFile(newWorkingCopy, oldWorkingCopy))
            followWorkingCopy(oldWorkingCopy);
        return false;
    };
    const auto moveBack = [&]() {
        if (moveFile(newWorkingCopy, oldWorkingCopy))
            followWorkingCopy(oldWorkingCopy);
    };
    m_writeError = 0;
    if (!writeDocumentFile(newPath, moveWorkingCopy, moveBack)) {
        return KVXError::critical(
            tr("Dateifehler"),
            withWriteFailureReason(tr("Fehler beim Kopieren der Working Copy Datei.")));
    }
    // Through the file held open, never by name: a link put at the name
    // meanwhile would hand its target the working copy's mode.
    if (m_workingCopyLock >= 0 && nameIsFile(newWorkingCopy, m_workingCopyLock))
        ::fchmod(m_workingCopyLock, S_IRUSR | S_IWUSR);
    // What SQLite kept beside the copy under its old name (the finished
    // journal of exclusive locking, which a store taken up from the folder
    // of new documents brings along) does not stay there for good: a
    // finished one goes, anything else follows its file.
    if (oldWorkingCopy != newWorkingCopy) {
        KVXWorkingCopyFiles::removeFinishedJournal(oldWorkingCopy);
        KVXWorkingCopyFiles::moveSideFiles(oldWorkingCopy, newWorkingCopy);
    }
    m_workingCopyPath = newWorkingCopy;
    return KVXError();
}

int KVXDocument::backupGenerations()
{
    return CWjBackups::storedCount(CWjSettings());
}

KVXError KVXDocument::saveInPlace()
{
    if (m_filepath.isEmpty())
        return KVXError::critical(tr("interner Fehler"), tr("Dateiname fehlt."));
    KVXMessage::Busy busy(user());
    m_changedDuringSave = false;
    m_newestBackupLinked = false;
    const int generations = backupGenerations();
    // The backups turn over only once the new file is complete beside the
    // document: a save cut off before that leaves every generation as it was.
    bool backupKept = false;
    // A save killed after generation 0 was written, while it removed the
    // parked oldest generation, left that one: generation 0 is the document
    // as it is, so this save turns nothing over, and the parked file, older
    // than every generation, goes here (as it does where none are kept).
    const QString document = documentFilePath(m_filepath);
    const auto keepBackup = [&]() {
        if (backupKept)
            return true;
        if (generations <= 0) {
            KVXBackupTurnOver::removeParkedBackup(document);
            return true;
        }
        if (backupIsCurrentDocument()) {
            KVXBackupTurnOver::removeParkedBackup(document);
            m_oldFileInBackup = true;
            return true;
        }
        backupKept = true;
        const bool newestFree = rotateBackups(generations);
        passes(SaveBackupsRotated);
        if (!newestFree)
            return true;
        KVXFileCopy::Outcome copy;
        bool copied = KVXBackupTurnOver::writeNewestBackup(document, &m_newestBackupLinked, &copy);
        if (!passes(SaveBackupWritten))
            copied = false;
        m_oldFileInBackup = copied;
        if (!copied) {
            QString text
                = tr("Kopieren der Backup-Datei\n%1\n fehlgeschlagen.").arg(native(m_filepath));
            if (!copy.ok && copy.error != QFileDevice::NoError)
                text += fileErrorText(copy);
            user().tell(KVXError::warning(tr("Dateifehler"), text));
        }
        return true;
    };
    m_writeError = 0;
    const Replaced replaced = replaceByWorkingCopy(m_filepath, keepBackup);
    if (replaced == Replaced::Failed
        || (replaced == Replaced::NotHere
            && !writeDocumentFile(resolvedTarget(m_filepath), keepBackup))) {
        busy.release();
        const QString failed
            = tr("Kopieren der Datei\n%1\n fehlgeschlagen.").arg(native(m_workingCopyPath));
        return KVXError::warning(tr("Dateifehler"), withWriteFailureReason(failed));
    }
    return KVXError();
}

// True when generation 0 holds the document file as it is: a save cut off
// after making it and before replacing the document (or, from older
// versions, a second name of the document's file). Turning the generations
// over again would push an older state out for a second copy of the same
// one. A link at that name is no backup, even one that leads to the document.
bool KVXDocument::backupIsCurrentDocument() const
{
    // The backups lie beside the file, not beside a link to it: one series
    // per document, whichever name opened it.
    const QString newest = KVXBackupTurnOver::backupName(documentFilePath(m_filepath), 0);
    struct stat backup;
    struct stat document;
    if (::lstat(QFile::encodeName(newest).constData(), &backup) != 0 || !S_ISREG(backup.st_mode)
        || ::stat(QFile::encodeName(m_filepath).constData(), &document) != 0)
        return false;
    if (KVXFileState(backup).isSameFileAs(KVXFileState(document)))
        return true;
    // The copy takes the document's modification time: only then can it be
    // the same, and only then are the bytes compared.
    if (!KVXFileState(backup).mayHoldSameBytesAs(KVXFileState(document)))
        return false;
    const int fd = ::open(QFile::encodeName(newest).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool same = fd >= 0 && KVXFileCopy::sameContents(fd, m_filepath);
    if (fd >= 0)
        ::close(fd);
    return same;
}

namespace {
// Asked before each rename of the turn-over; false makes that rename fail.
bool backupRenamePasses()
{
    const auto &fault = kvxHooks().saveStepFault;
    return !fault || fault(KVXDocument::SaveBackupRenaming);
}
} // namespace

// False when generation 0 cannot be made: its name holds something that is
// no plain file.
bool KVXDocument::rotateBackups(int generations)
{
    const KVXBackupTurnOver::BackupRotation rotation = KVXBackupTurnOver::rotate(
        KVXBackupTurnOver::documentBackups(documentFilePath(m_filepath)), generations,
        backupRenamePasses);
    if (rotation.removeFailed.isEmpty() && rotation.renameFailed.isEmpty()
        && rotation.notPlain.isEmpty())
        return true;
    if (!rotation.removeFailed.isEmpty())
        user().tell(KVXError::warning(
            tr("Dateifehler"),
            tr("Löschen der Backup-Datei\n%1\n fehlgeschlagen.").arg(native(rotation.removeFailed))
                + fileErrorText(QFileDevice::RemoveError, rotation.removeError)));
    for (int i = 0; i < rotation.renameFailed.size(); ++i)
        user().tell(KVXError::warning(
            tr("Dateifehler"),
            tr("Umbenennen der Backup-Datei\n%1\n fehlgeschlagen.")
                    .arg(native(rotation.renameFailed.at(i)))
                + fileErrorText(QFileDevice::RenameError, rotation.renameErrors.value(i))));
    if (!rotation.notPlain.isEmpty())
        user().tell(KVXError::warning(tr("Datei-Warnung"),
                                      kvxNotPlainBackupText(rotation.notPlain) + QLatin1Char('\n')
                                          + tr("Das Dokument selbst wird gespeichert.")));
    return rotation.generations > 0;
}
