// Placing a copy under the working copy's name: written into a file without
// a name (or under a temporary one), locked, and named only when complete;
// and giving the name back to the file held where another took it.
#include "document/kvxworkingcopyfiles.h"
#include "document/kvxworkingcopyfiles_p.h"

#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXWorkingCopyFiles {

namespace {

// Gives the open, complete copy fd the name workingCopy, never replacing
// what has the name already. A copy under a temporary name gets a second
// name, so that the temporary one marks it as a copy being placed until this
// open is done with it; without hard links, a note beside it marks it.
Placed nameCopy(int fd, const QByteArray &temp, const QByteArray &workingCopy)
{
    bool named = false;
    if (temp.isEmpty()) {
        named = KVXFilePlacing::nameUnnamed(fd, workingCopy);
    } else {
        named = KVXFilePlacing::secondName(temp, workingCopy);
        if (!named && errno != EEXIST) {
            struct stat copy;
            const QByteArray note = placedNoteName(temp);
            const int noteFd = ::fstat(fd, &copy) == 0
                ? ::open(note.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         S_IRUSR | S_IWUSR)
                : -1;
            if (noteFd >= 0) {
                const QByteArray text = placedNote(copy);
                const bool written = ::write(noteFd, text.constData(), size_t(text.size()))
                    == ssize_t(text.size());
                ::close(noteFd);
                if (!written)
                    ::unlink(note.constData());
            }
            named = KVXFilePlacing::renameIfFree(temp, workingCopy);
        }
    }
    if (named)
        return Placed::Done;
    return errno == EEXIST ? Placed::NameTaken : Placed::Failed;
}

// Why the working copy cannot be made in the document's folder, for the
// user, where the folder takes no new file; else empty.
QString folderRefusal(const QString &workingCopy, int error)
{
    if (error != EACCES && error != EPERM && error != EROFS)
        return QString();
    return KVXDocument::tr("Die Working Copy Datei konnte nicht erstellt werden.\nIn den Ordner\n"
                           "%1\nkann nicht geschrieben werden (zum Beispiel ein schreibgeschützter "
                           "Ordner oder eine Netzwerkfreigabe, die nur gelesen werden darf). "
                           "Das Programm arbeitet immer in einer Working Copy neben dem "
                           "Dokument.\nBitte kopieren Sie das Dokument in einen Ordner, in dem "
                           "Sie schreiben dürfen, und öffnen Sie es dort.")
        .arg(native(QFileInfo(workingCopy).absolutePath()));
}

// A new file under a free temporary name beside the working copy (*temp).
int openPartFile(const QByteArray &name, QByteArray *temp)
{
    int fd = -1;
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        *temp = partName(name);
        fd = ::open(temp->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// The question askFirst, where there is one, once the new file fd is
// locked; a cancel takes the new file back.
bool cancelledAtQuestion(int fd, const QByteArray &temp, bool locked,
                         const std::function<bool()> &askFirst)
{
    if (!(locked && askFirst && !askFirst()))
        return false;
    if (!temp.isEmpty())
        ::unlink(temp.constData());
    ::close(fd);
    return true;
}

// Copies the document file into fd and its logs beside temp; *before is the
// document file as it was. Where the caller wants them, the fingerprint of
// the bytes is taken as they pass.
bool copySource(const CopySource &source, int fd, const QByteArray &temp, struct stat *before,
                QByteArray *copiedBytes)
{
    return ::fstat(source.in, before) == 0 && ::lseek(source.in, 0, SEEK_SET) == 0
        && (copiedBytes ? KVXFileCopy::copyContents(source.in, fd, copiedBytes)
                        : KVXFileCopy::copyContents(source.in, fd))
        && copyLogs(source, temp);
}

// Fills the new file fd (locked where locked) with the copy and, once it is
// complete and sound, gives it the working copy's name, with what it keeps
// of its document file.
Placed fillAndNameCopy(const CopySource &source, int fd, const QByteArray &temp, bool locked,
                       const QByteArray &name, const QByteArray &documentState, QString *why,
                       QByteArray *copiedBytes)
{
    // The document and its logs, as they were before the copy; a program
    // that writes them meanwhile makes the copy worthless.
    const QByteArrayList logsBefore = logStates(source);
    struct stat sourceBefore;
    if (!locked || !copySource(source, fd, temp, &sourceBefore, copiedBytes))
        return Placed::Failed;
    if (!source.logs.isEmpty() && !logsPlayedIntoCopy(source, logsBefore, sourceBefore, temp, why))
        return Placed::Refused;
    // The logs played in changed the copy: its bytes are not the file's.
    if (copiedBytes && !source.logs.isEmpty())
        copiedBytes->clear();
    keepDocumentState(fd, documentState);
    return nameCopy(fd, temp, name);
}

// The temporary name goes once the copy has its own or is given up, with
// the note of its placing and what SQLite left beside it.
void removePartNames(const QByteArray &temp)
{
    if (temp.isEmpty())
        return;
    ::unlink(temp.constData());
    ::unlink(placedNoteName(temp).constData());
    removeSideFiles(QFile::decodeName(temp));
}
} // namespace

// The copy of the open file in under the working copy's name, as above;
// documentState is what the copy keeps of its document file, logs the
// suffixes of the logs beside documentPath that come along.
Placed placeCopy(int in, const QByteArray &documentState, const QString &workingCopy, int *lockedFd,
                 const QString &documentPath, const QStringList &logs, QString *why,
                 const std::function<bool()> &askFirst, QByteArray *copiedBytes)
{
    *lockedFd = -1;
    if (copiedBytes)
        copiedBytes->clear();
    const QByteArray name = QFile::encodeName(workingCopy);
    const QByteArray folder = QFile::encodeName(QFileInfo(workingCopy).absolutePath());
    const CopySource source { in, documentPath, logs };
    Placed placed = Placed::Failed;
    int createError = 0;
    // First a file without a name; where the file system has none such, or
    // it cannot be given a name (no /proc, say), a temporary name. The logs
    // are found by SQLite only under the copy's name: a temporary one.
    for (const bool unnamed : { true, false }) {
        if (unnamed && !logs.isEmpty())
            continue;
        QByteArray temp;
        const int fd = unnamed ? KVXFilePlacing::openUnnamed(folder, S_IRUSR | S_IWUSR)
                               : openPartFile(name, &temp);
        if (fd < 0) {
            createError = errno;
            continue;
        }
        // A new file: no other program can hold its lock yet. Locked before
        // the question, so that no sweep takes it meanwhile.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (cancelledAtQuestion(fd, temp, locked, askFirst)) {
            placed = Placed::Cancelled;
            break;
        }
        placed = fillAndNameCopy(source, fd, temp, locked, name, documentState, why, copiedBytes);
        removePartNames(temp);
        if (placed == Placed::Done) {
            *lockedFd = fd;
            break;
        }
        ::close(fd);
        if (placed == Placed::NameTaken || placed == Placed::Refused)
            break;
    }
    if (placed == Placed::Failed && why) {
        *why = folderRefusal(workingCopy, createError);
        if (!why->isEmpty())
            placed = Placed::Refused;
    }
    return placed;
}

// Gives the name of the working copy back to the file this object holds,
// before a save writes from it or reopens it by name. A sync client or
// another PC on a shared folder may have removed the name, or put another
// file under it, during the session: the work is in the held file, never in
// what has the name now. A file found there is kept under a free name
// (*found); the held file is copied under the working copy's name again
// and becomes the locked copy. False when the name cannot be given back.
bool reclaimWorkingCopyName(int *lockFd, const QString &workingCopy, QString *found)
{
    found->clear();
    if (*lockFd < 0 || nameIsFile(workingCopy, *lockFd))
        return true;
    for (int round = 0; round < 4; ++round) {
        if (nameTaken(workingCopy)) {
            const QString aside = setAsideName(workingCopy, KVXOwnNames::SetAside::Found);
            if (!KVXFilePlacing::placeNew(workingCopy, aside)) {
                if (!nameTaken(workingCopy))
                    continue;
                return false;
            }
            moveSideFiles(workingCopy, aside);
            *found = aside;
        }
        int fd = -1;
        const Placed placed = placeCopy(*lockFd, keptDocumentState(*lockFd), workingCopy, &fd);
        if (placed == Placed::Failed)
            return false;
        if (placed == Placed::Done) {
            clearSideFiles(workingCopy, true);
            ::close(*lockFd);
            *lockFd = fd;
            return true;
        }
    }
    return false;
}

} // namespace KVXWorkingCopyFiles
