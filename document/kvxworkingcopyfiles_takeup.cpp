// Taking up a document's working copy at open, step by step: a new copy
// where there is none, else the one found, locked, where it is whole and a
// file of its own; what is not taken up is kept aside under a free name.
#include "document/kvxworkingcopyfiles.h"
#include "document/kvxworkingcopyfiles_p.h"

#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxfileownership.h"
#include "document/kvxsideconnection.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXWorkingCopyFiles {

// Whether a working copy found at open holds a whole SQLite database: a
// copy cut short, or one whose blocks a power cut lost before they reached
// the disk, must not be taken up in place of the intact document. The header
// and the size are checked first; then the check of its pages
// (pageCheckFindings, which computes nothing a schema of another tool
// planted: the open removes that only after this). A journal beside the copy means
// a commit was cut short: SQLite rolls it back, and only its check counts.
bool workingCopyIsWhole(const QString &path, int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    const QFileInfo journal(path + JournalSuffix);
    if (!(journal.exists() && journal.size() > 0)) {
        unsigned char header[100];
        if (::pread(fd, header, sizeof header, 0) != ssize_t(sizeof header)
            || std::memcmp(header, "SQLite format 3", 16) != 0)
            return false;
        auto be32 = [&header](int at) {
            return quint32(header[at]) << 24 | quint32(header[at + 1]) << 16
                | quint32(header[at + 2]) << 8 | quint32(header[at + 3]);
        };
        const int raw = header[16] << 8 | header[17];
        const qint64 pageSize = raw == 1 ? 65536 : raw;
        if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || info.st_size % pageSize != 0)
            return false;
        // The page count in the header counts only where the file's last
        // writer kept it (change counter equal to "valid for").
        if (be32(24) == be32(92) && qint64(be32(28)) * pageSize > info.st_size)
            return false;
    }
    KVXSideConnectionScope check(QStringLiteral("check"), path, KVXSideConnection::Checking);
    return check.isOpen()
        && KVXDocumentPrivate::pageCheckFindings(check.database(),
                                                 KVXDocumentPrivate::PageCheck::Pages,
                                                 [](const QString &table) { return table; })
               .isEmpty();
}

namespace {
// Whether what has the name is one that SQLite, or the program, may have
// made and may write.
bool isOwnSingleFile(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0
        && KVXFileOwnership::mayRemove(info);
}
} // namespace

// Makes the side-file names of a working copy safe before any connection
// opens it. Whatever the program did not make is set aside under a free
// name (a link, a file with a second name, another user's file, a folder):
// SQLite would write through it. For a working copy just made, the side
// files found belong to no file at all (a journal whose working copy is
// gone would be played into the new copy) and go as well. A journal of a
// working copy found is its own and stays, for SQLite to roll back. False
// when a name could not be cleared.
bool clearSideFiles(const QString &workingCopy, bool madeNow)
{
    bool cleared = true;
    for (const QLatin1String &suffix : SideFileSuffixes) {
        const QString side = workingCopy + suffix;
        if (!nameTaken(side))
            continue;
        const QByteArray name = QFile::encodeName(side);
        if (isOwnSingleFile(side)) {
            if (madeNow && ::unlink(name.constData()) != 0 && errno != ENOENT)
                cleared = false;
            continue;
        }
        if (!KVXFilePlacing::placeNew(side,
                                      setAsideName(side, KVXOwnNames::SetAside::ForeignSideFile))
            && nameTaken(side))
            cleared = false;
    }
    return cleared;
}

namespace {
// A working copy that is not taken up, locked as fd: kept with its side
// files under a free name with the tag, and the user told why (text with
// %1 the working copy, %2 where it stays). An empty one holds no work and
// goes. Only the file locked here is moved, never what took its name
// meanwhile. Closes fd; false only when the name could not be moved.
bool keepAside(const QString &workingCopy, int fd, off_t size, KVXOwnNames::SetAside why,
               KVXMessage::User &user, const QString &text)
{
    if (!nameIsFile(workingCopy, fd)) {
        ::close(fd);
        return true;
    }
    if (size == 0) {
        ::unlink(QFile::encodeName(workingCopy).constData());
        ::close(fd);
        return true;
    }
    const QString aside = setAsideName(workingCopy, why);
    const bool setAside = KVXFilePlacing::placeNew(workingCopy, aside);
    ::close(fd);
    if (!setAside)
        return false;
    moveSideFiles(workingCopy, aside);
    user.tell(KVXError::warning(KVXDocument::tr("Datei-Warnung"),
                                text.arg(native(workingCopy), native(aside))));
    return true;
}

// Where a step of taking up the working copy leaves the round: with the
// answer, in the next round (another program made or removed the working
// copy in between), or at the next step.
enum class Then { Answer, NextRound, NextStep };

struct Step
{
    Then then;
    Taking answer = Taking::NotMade;
    bool goesOn() const { return then == Then::NextStep; }
};

const Step NextRound { Then::NextRound };
const Step NextStep { Then::NextStep };

Step answer(Taking taking)
{
    return { Then::Answer, taking };
}

// What has the working copy's name, open as fd.
struct FoundCopy
{
    int fd = -1;
    struct stat info
    {
    };
};

// A new copy of the document under the working copy's free name; the next
// step where another program took the name in between.
Step placeNewWorkingCopy(const QString &documentPath, const QString &workingCopy,
                         KVXMessage::User &user, int *lockedFd, bool *created, QString *why,
                         QByteArray *copiedBytes)
{
    int fd = -1;
    // The document file's change time goes with the copy's state only where
    // nothing changed the file while it was copied.
    struct stat before;
    const bool beforeKnown = ::stat(QFile::encodeName(documentPath).constData(), &before) == 0;
    const Placed placed = placeWorkingCopy(documentPath, workingCopy, &fd, why, user, copiedBytes);
    if (placed == Placed::Refused)
        return answer(Taking::Refused);
    if (placed == Placed::Cancelled)
        return answer(Taking::Cancelled);
    if (placed == Placed::Failed)
        return answer(Taking::NotMade);
    if (placed == Placed::Done) {
        if (!clearSideFiles(workingCopy, true)) {
            if (nameIsFile(workingCopy, fd))
                ::unlink(QFile::encodeName(workingCopy).constData());
            ::close(fd);
            return answer(Taking::NotMade);
        }
        struct stat after;
        if (beforeKnown && ::stat(QFile::encodeName(documentPath).constData(), &after) == 0
            && KVXFileState(after).untouchedSince(KVXFileState(before)))
            keepDocumentChangeTime(fd, after);
        *created = true;
        *lockedFd = fd;
        return answer(Taking::Taken);
    }
    return NextStep;
}

// Opens what has the working copy's name, without following a link, where
// it is a file this user may take up.
Step openFoundCopy(const QString &workingCopy, FoundCopy *found)
{
    const QByteArray name = QFile::encodeName(workingCopy);
    found->fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (found->fd < 0) {
        if (errno == ENOENT)
            return NextRound;
        return answer(errno == ELOOP ? Taking::NotPlain : Taking::NotMade);
    }
    if (::fstat(found->fd, &found->info) != 0
        || !KVXFileOwnership::mayTakeUpWorkingCopy(found->info)) {
        ::close(found->fd);
        return answer(Taking::NotPlain);
    }
    return NextStep;
}

// Locks the working copy found, so that no other program takes it up
// meanwhile; one that an open killed while placing it goes, for a new copy.
Step lockFoundCopy(const QString &documentPath, const QString &workingCopy, const FoundCopy &found)
{
    // The document file itself under the working copy's name (a hard
    // link): its lock is the one this open holds on the document, and
    // the name is set aside below like any second name of a file.
    struct stat document;
    const bool isDocument = ::stat(QFile::encodeName(documentPath).constData(), &document) == 0
        && KVXFileState(document).isSameFileAs(KVXFileState(found.info));
    if (!isDocument && ::flock(found.fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(found.fd);
        return answer(Taking::InUse);
    }
    if (!isDocument && isHalfPlacedCopy(workingCopy, found.info)) {
        // What an open killed while placing it left: a copy of the
        // document (with the logs beside it played in) that holds no
        // work. It goes, and the document is copied anew.
        if (nameIsFile(workingCopy, found.fd))
            ::unlink(QFile::encodeName(workingCopy).constData());
        ::close(found.fd);
        return NextRound;
    }
    return NextStep;
}

// A second name of another file (another document, the document itself, a
// snapshot made with hard links): every write to the working copy would
// change that file too. Nothing is read or written through it; the name is
// kept aside with what it holds.
Step keepSecondNameAside(const QString &workingCopy, const FoundCopy &found, KVXMessage::User &user)
{
    if (KVXFileOwnership::hasOneName(found.info))
        return NextStep;
    if (!keepAside(
            workingCopy, found.fd, found.info.st_size, KVXOwnNames::SetAside::Linked, user,
            KVXDocument::tr("Die Working Copy Datei\n%1\nist ein weiterer Name einer anderen "
                            "Datei (eine harte Verknüpfung, zum Beispiel aus einer Sicherung "
                            "des Ordners). Jede Änderung würde auch diese Datei ändern. Sie "
                            "wird nicht übernommen und bleibt als\n%2\nerhalten.\nDas "
                            "Dokument wird mit seinem zuletzt gespeicherten Stand geöffnet.")))
        return answer(Taking::NotPlain);
    return NextRound;
}

// Takes up the working copy found where it is whole; else it is kept aside
// (an empty one goes) and the next round copies the document anew.
Step takeUpWholeCopy(const QString &workingCopy, const FoundCopy &found, KVXMessage::User &user,
                     int *lockedFd)
{
    // A copy of a read-only document inherits its rights; the copy must be writable.
    if ((found.info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
        ::fchmod(found.fd, found.info.st_mode | S_IRUSR | S_IWUSR);
    if (!clearSideFiles(workingCopy, false)) {
        ::close(found.fd);
        return answer(Taking::NotPlain);
    }
    if (found.info.st_size > 0 && workingCopyIsWhole(workingCopy, found.fd)) {
        *lockedFd = found.fd;
        return answer(Taking::Taken);
    }
    if (!keepAside(
            workingCopy, found.fd, found.info.st_size, KVXOwnNames::SetAside::Damaged, user,
            KVXDocument::tr("Die Working Copy Datei\n%1\nist unvollständig oder beschädigt, "
                            "zum Beispiel nach einem Absturz oder Stromausfall. Sie wird nicht "
                            "übernommen und bleibt als\n%2\nerhalten.\nDas Dokument wird mit "
                            "seinem zuletzt gespeicherten Stand geöffnet.")))
        return answer(Taking::NotMade);
    return NextRound;
}
} // namespace

// On Taken, *lockedFd is the working copy, locked.
// On Refused, *why says why for the user.
Taking takeDocumentWorkingCopy(const QString &documentPath, const QString &workingCopy,
                               KVXMessage::User &user, int *lockedFd, bool *created, QString *why,
                               QByteArray *copiedBytes)
{
    if (copiedBytes)
        copiedBytes->clear();
    // A few rounds: another program may make or remove the working copy in between.
    for (int round = 0; round < 4; ++round) {
        Step step = nameTaken(workingCopy)
            ? NextStep
            : placeNewWorkingCopy(documentPath, workingCopy, user, lockedFd, created, why,
                                  copiedBytes);
        FoundCopy found;
        if (step.goesOn())
            step = openFoundCopy(workingCopy, &found);
        if (step.goesOn())
            step = lockFoundCopy(documentPath, workingCopy, found);
        if (step.goesOn())
            step = keepSecondNameAside(workingCopy, found, user);
        if (step.goesOn())
            step = takeUpWholeCopy(workingCopy, found, user, lockedFd);
        if (step.then == Then::Answer)
            return step.answer;
    }
    return Taking::NotMade;
}
} // namespace KVXWorkingCopyFiles
