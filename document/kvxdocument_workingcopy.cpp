#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxmessage.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXDocumentPrivate {
// The document file that a name leads to: a symbolic link's target, where
// it leads to one. SQLite keeps its journal and log beside the target, and
// the working copy, which is also the lock that keeps a document in one
// program, lies there as well, so that two names of one file never give
// two working copies.
QString documentFilePath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

QString workingCopyPath(const QString &documentPath)
{
    return documentFilePath(documentPath) + KVXWorkingCopyFiles::WorkingCopySuffix;
}

// True when the name still leads, without a symbolic link, to the file open
// as fd.
bool nameIsFile(const QString &path, int fd)
{
    const KVXFileState byName = KVXFileState::ofName(path);
    return fd >= 0 && byName.isPlainFile() && byName.isSameFileAs(KVXFileState::ofOpen(fd));
}

QString keptStateName(const QString &documentPath, KVXOwnNames::KeptState state,
                      const struct timespec &time)
{
    return KVXOwnNames::keptStateName(
        documentPath, state, qint64(time.tv_sec), [](const QString &name) {
            return !KVXWorkingCopyFiles::nameTaken(name)
                && !KVXWorkingCopyFiles::nameTaken(KVXOwnNames::workingCopyName(name));
        });
}
} // namespace KVXDocumentPrivate

KVXError KVXDocument::notPlainWorkingCopy(const QString &workingCopy)
{
    return KVXError::critical(tr("Dateifehler"),
                              tr("Die Working Copy Datei\n%1\nist keine gewöhnliche Datei des "
                                 "angemeldeten Benutzers (zum Beispiel eine Verknüpfung).\nDas "
                                 "Dokument wird nicht geöffnet; es wurde nichts verändert.")
                                  .arg(native(workingCopy)));
}

namespace {
// Whether another open file description holds the lock of the file; a lock
// of our own on a second descriptor still meets the holder's.
bool lockHeld(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
} // namespace

bool KVXDocument::isOpenAnywhere(const QString &path)
{
    return lockHeld(workingCopyPath(path), O_RDONLY | O_NOFOLLOW)
        || lockHeld(documentFilePath(path), O_RDONLY);
}

bool KVXDocument::lockDocumentFile(const QString &documentPath)
{
    unlockDocumentFile();
    const int fd
        = ::open(QFile::encodeName(documentPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_documentLock = fd;
        return true;
    }
    const bool held = errno == EWOULDBLOCK;
    // A file system without such locks: the working copy's lock alone.
    ::close(fd);
    return !held;
}

void KVXDocument::unlockDocumentFile()
{
    if (m_documentLock >= 0)
        ::close(m_documentLock);
    m_documentLock = -1;
}

void KVXDocument::documentFileSaved()
{
    // The file the save replaced is a backup now, or gone.
    lockDocumentFile(documentFilePath(m_filepath));
    if (!m_writtenFile)
        return;
    const QString documentPath = documentFilePath(m_filepath);
    KVXSavedFingerprint::record(documentPath, *m_writtenFile, m_writtenCounter,
                                KVXSavedFingerprint::wholeFileHash(m_writtenBytes),
                                m_writtenWalked);
    // The rename that gave the file its name moved its change time: the
    // working copy keeps the one it has now, where it is still the file
    // written.
    struct stat saved;
    if (m_workingCopyLock >= 0 && ::stat(QFile::encodeName(documentPath).constData(), &saved) == 0
        && KVXFileState(saved).sameContentAs(KVXFileState(*m_writtenFile)))
        KVXWorkingCopyFiles::keepDocumentChangeTime(m_workingCopyLock, saved);
}

bool KVXDocument::isWholeDatabaseFile(const QString &path)
{
    // Without blocking, so a FIFO under the name cannot hang the check.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0
        && KVXWorkingCopyFiles::workingCopyIsWhole(path, fd);
    ::close(fd);
    return whole;
}

bool KVXDocument::discardLeftWorkingCopy(const QString &documentPath)
{
    const QString workingCopy = workingCopyPath(documentPath);
    const QByteArray name = QFile::encodeName(workingCopy);
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        if (!KVXWorkingCopyFiles::nameTaken(workingCopy))
            return true;
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                continue;
            // A link, or nothing this user can open: no program holds it as
            // a working copy, and only the name goes, where it is not
            // another account's work.
            struct stat entry;
            if (::lstat(name.constData(), &entry) == 0
                && !KVXFileOwnership::mayDiscardLeftWorkingCopy(entry))
                return false;
            if (::unlink(name.constData()) != 0 && errno != ENOENT)
                return false;
            KVXWorkingCopyFiles::removeSideFiles(workingCopy);
            return true;
        }
        // Held for the unlink, so no program takes the copy up meanwhile;
        // whoever holds it already has the document open.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat byName;
        struct stat byHandle;
        const bool same = ::lstat(name.constData(), &byName) == 0 && ::fstat(fd, &byHandle) == 0
            && KVXFileState(byName).isSameFileAs(KVXFileState(byHandle));
        if (same && !KVXFileOwnership::mayDiscardLeftWorkingCopy(byHandle)) {
            ::close(fd);
            return false;
        }
        const bool removed = same && ::unlink(name.constData()) == 0;
        // The journal goes with its working copy: left alone, the next open
        // would play it into the new copy of the document. Removed after the
        // copy, so that a crash in between leaves a journal without a copy,
        // which an open removes, never a copy without its journal.
        if (removed)
            KVXWorkingCopyFiles::removeSideFiles(workingCopy);
        ::close(fd);
        if (removed)
            return true;
        if (same)
            return false;
    }
    return !KVXWorkingCopyFiles::nameTaken(workingCopy);
}

// The working copy is locked (flock, apart from SQLite's own locks) for as
// long as this object holds the document, saves included, so a second
// program never takes up a working copy that is in use, and only the owner
// of the lock ever deletes it. A name that is not a plain file of the user
// (a symbolic link planted in a shared folder, say) is never opened through.
KVXDocument::WorkingCopyState KVXDocument::takeWorkingCopy(const QString &documentPath,
                                                           const QString &workingCopy,
                                                           bool *created, KVXError *refused)
{
    *created = false;
    m_copiedBytes.clear();
    if (m_workingCopyLock >= 0) {
        // Still held after a save that could not reopen the document.
        if (nameIsFile(workingCopy, m_workingCopyLock))
            return WorkingCopyTaken;
        releaseWorkingCopy(false);
    }
    if (!documentPath.isEmpty()) {
        int fd = -1;
        QString why;
        switch (KVXWorkingCopyFiles::takeDocumentWorkingCopy(documentPath, workingCopy, user(), &fd,
                                                             created, &why, &m_copiedBytes)) {
        case KVXWorkingCopyFiles::Taking::Taken:
            m_workingCopyLock = fd;
            m_lockedWorkingCopyPath = workingCopy;
            return WorkingCopyTaken;
        case KVXWorkingCopyFiles::Taking::InUse:
            return WorkingCopyInUse;
        case KVXWorkingCopyFiles::Taking::NotPlain:
            return WorkingCopyNotPlain;
        case KVXWorkingCopyFiles::Taking::Refused:
            if (refused)
                *refused = KVXError::critical(tr("Dateifehler"), why);
            return WorkingCopyRefused;
        case KVXWorkingCopyFiles::Taking::Cancelled:
            if (refused)
                *refused = KVXError::cancelled();
            return WorkingCopyRefused;
        case KVXWorkingCopyFiles::Taking::NotMade:
            break;
        }
        return WorkingCopyNotMade;
    }
    const QByteArray name = QFile::encodeName(workingCopy);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Another program took the new file up in the instant before the lock.
            ::close(fd);
            return WorkingCopyInUse;
        }
        *created = true;
        m_workingCopyLock = fd;
        m_lockedWorkingCopyPath = workingCopy;
        return WorkingCopyTaken;
    }
    if (errno != EEXIST)
        return errno == ELOOP ? WorkingCopyNotPlain : WorkingCopyNotMade;
    fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return WorkingCopyNotPlain;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !KVXFileOwnership::mayTakeUpWorkingCopy(info)) {
        ::close(fd);
        return WorkingCopyNotPlain;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return WorkingCopyInUse;
    }
    // A copy of a read-only document inherits its rights; the copy must be writable.
    if ((info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        ::fchmod(fd, info.st_mode | S_IRUSR | S_IWUSR);
    m_workingCopyLock = fd;
    m_lockedWorkingCopyPath = workingCopy;
    return WorkingCopyTaken;
}

void KVXDocument::releaseWorkingCopy(bool remove)
{
    if (m_workingCopyLock < 0)
        return;
    // Only the file this object locked goes, never what now has its name.
    if (remove && nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock))
        ::unlink(QFile::encodeName(m_lockedWorkingCopyPath).constData());
    ::close(m_workingCopyLock);
    m_workingCopyLock = -1;
    m_lockedWorkingCopyPath.clear();
}

// Deletes the working copy this object locked and checks that very file, not
// its name: another program may already have made a new working copy under
// the name the moment this one was gone. False when the file still exists.
bool KVXDocument::removeLockedWorkingCopy()
{
    if (m_workingCopyLock < 0)
        return !KVXWorkingCopyFiles::nameTaken(m_workingCopyPath);
    if (nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock))
        ::unlink(QFile::encodeName(m_lockedWorkingCopyPath).constData());
    struct stat info;
    const bool gone = ::fstat(m_workingCopyLock, &info) == 0 && info.st_nlink == 0;
    // What the closed connection left under the copy's name (a zeroed
    // journal) goes with it: a new copy under that name must not find it.
    if (gone)
        KVXWorkingCopyFiles::removeSideFiles(m_lockedWorkingCopyPath);
    releaseWorkingCopy(false);
    return gone;
}

// Keeps the lock on the working copy after it moved. A move across file
// systems is a copy: the lock is then taken on the new file.
bool KVXDocument::followWorkingCopy(const QString &path)
{
    if (nameIsFile(path, m_workingCopyLock)) {
        m_lockedWorkingCopyPath = path;
        return true;
    }
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !KVXFileOwnership::mayTakeUpWorkingCopy(info)
        || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    if (m_workingCopyLock >= 0)
        ::close(m_workingCopyLock);
    m_workingCopyLock = fd;
    m_lockedWorkingCopyPath = path;
    return true;
}

bool KVXDocument::connectionIsOnLockedFile() const
{
    return nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock);
}

// A working copy found at open was left by a run that ended without closing
// the document (a crash, a kill, a logout). It is taken up, and what it
// holds beyond the document file is unsaved work, which the save question
// asks about. Where the document file changed after the working copy was
// made from it or saved to it (a colleague's newer copy, a sync client),
// neither may silently replace the other: the user chooses which to open,
// and the other stays beside the document under a name that says what it
// holds.
namespace KVXDocumentPrivate {
LeftWork takeUpLeftWork(const QString &path, const QString &workingCopy, int lockFd,
                        KVXMessage::User &user, KVXError *stopped)
{
    struct stat document;
    struct stat copy;
    if (::stat(QFile::encodeName(path).constData(), &document) != 0 || ::fstat(lockFd, &copy) != 0)
        return LeftWork::Unsaved;
    if (KVXFileCopy::sameContents(lockFd, path))
        return LeftWork::Nothing;
    const QByteArray kept = KVXWorkingCopyFiles::keptDocumentState(lockFd);
    // Without a kept state (a file system without extended attributes, or
    // a working copy of an older build) nothing tells which of the two is
    // newer: modification times do not, as the working copy is younger
    // whenever the user went on working after a colleague saved. Any
    // difference is then a change, and the user chooses.
    // Size and modification time can be put back by whoever wrote the file;
    // the change time cannot, and where it moved, the bytes tell. Where no
    // note knows the bytes (the cache folder was emptied, a new profile),
    // a change time that moved since the working copy was made or saved to
    // is as much a change as a moved modification time.
    bool changeTimeOnly = false;
    if (!kept.isEmpty() && kept == KVXWorkingCopyFiles::documentState(document)) {
        switch (KVXSavedFingerprint::bytesAsNoted(path)) {
        case KVXSavedFingerprint::Noted::Same:
            return LeftWork::Unsaved;
        case KVXSavedFingerprint::Noted::Unknown:
            if (KVXWorkingCopyFiles::documentChangeTimeKept(lockFd, document))
                return LeftWork::Unsaved;
            changeTimeOnly = true;
            break;
        case KVXSavedFingerprint::Noted::Changed:
            break;
        }
    }

    const QString fileAside = keptStateName(path, KVXOwnNames::KeptState::DocumentFile,
                                            KVXFileState(document).modified());
    const QString copyAside
        = keptStateName(path, KVXOwnNames::KeptState::UnsavedWork, KVXFileState(copy).modified());
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = KVXDocument::tr("Datei-Warnung");
    const QString why = changeTimeOnly
        ? KVXDocument::tr("Die Dokumentdatei wurde verändert, nachdem diese Working Copy von "
                          "ihr angelegt oder in sie gespeichert wurde: Größe und Änderungsdatum "
                          "sind gleich, aber ihre Änderungszeit im Dateisystem ist eine andere "
                          "(zum Beispiel hat ein anderes Programm sie geschrieben und das Datum "
                          "zurückgesetzt, oder sie wurde umbenannt oder zurückkopiert). Ob sich "
                          "ihr Inhalt geändert hat, ist hier nicht vermerkt.")
        : kept.isEmpty()
        ? KVXDocument::tr("Sie unterscheidet sich von der Dokumentdatei. Hier ist nicht "
                          "vermerkt, von welchem Stand der Dokumentdatei sie angelegt wurde "
                          "(der Ordner bewahrt diese Angabe nicht auf, zum Beispiel auf einem "
                          "USB-Stick oder einer Netzwerkfreigabe, oder eine ältere "
                          "Programmversion hat sie angelegt): die Dokumentdatei kann seither "
                          "geändert worden sein (zum Beispiel von einem anderen PC oder einem "
                          "Synchronisationsprogramm).")
        : KVXDocument::tr("Die Dokumentdatei wurde geändert, nachdem diese Working Copy von "
                          "ihr angelegt wurde (zum Beispiel von einem anderen PC oder einem "
                          "Synchronisationsprogramm).");
    request.text
        = KVXDocument::tr(
              "Neben dem Dokument\n%1\nliegt die Working Copy eines Programmlaufs, der nicht "
              "ordnungsgemäß beendet wurde; sie enthält nicht gespeicherte Arbeit. %4\n\n"
              "Welchen Stand möchten Sie öffnen? Der andere bleibt neben dem Dokument "
              "erhalten:\n- Working Copy öffnen: die Dokumentdatei bleibt als\n%2\n"
              "- Dokumentdatei öffnen: die Working Copy bleibt als\n%3")
              .arg(native(path), native(fileAside), native(copyAside), why);
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Working Copy öffnen"));
    request.buttonTexts.insert(QMessageBox::No, KVXDocument::tr("Dokumentdatei öffnen"));
    const QMessageBox::StandardButton answer = user.ask(request);
    if (answer == QMessageBox::Yes) {
        const KVXFileCopy::Outcome copied = KVXFileCopy::copyNew(path, fileAside);
        if (!copied.ok) {
            *stopped = KVXError::critical(
                KVXDocument::tr("Dateifehler"),
                KVXDocument::tr("Die Dokumentdatei konnte nicht als\n%1\nerhalten werden "
                                "(%2). Es wurde nichts verändert.")
                    .arg(native(fileAside), copied.errorText));
            return LeftWork::Stop;
        }
        // The working copy continues from the document file as it is now.
        KVXWorkingCopyFiles::keepDocumentState(lockFd, document);
        KVXWorkingCopyFiles::keepDocumentChangeTime(lockFd, document);
        return LeftWork::Unsaved;
    }
    if (answer != QMessageBox::No) {
        *stopped = KVXError::cancelled();
        return LeftWork::Stop;
    }
    if (!nameIsFile(workingCopy, lockFd) || !KVXFilePlacing::placeNew(workingCopy, copyAside)) {
        *stopped = KVXError::critical(
            KVXDocument::tr("Dateifehler"),
            KVXDocument::tr("Die Working Copy Datei\n%1\nkonnte nicht in\n%2\numbenannt "
                            "werden. Es wurde nichts verändert.")
                .arg(native(workingCopy), native(copyAside)));
        return LeftWork::Stop;
    }
    KVXWorkingCopyFiles::moveSideFiles(workingCopy, copyAside);
    KVXWorkingCopyFiles::forgetDocumentState(lockFd);
    return LeftWork::SetAside;
}
} // namespace KVXDocumentPrivate
