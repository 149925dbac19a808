// A new document's store until its first save: made in a folder of the
// program's own in the user's data folder (where that cannot be used, in the
// user's state folder), never in the run's temporary folder, which the next
// start sweeps (and a shutdown may empty), so that what was typed into a new
// document survives a kill, a shutdown and a logout as a saved document's
// working copy does; and what a run that ended left there, taken up at the
// next start as unsaved work, or discarded.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxfileownership.h"
#include "document/kvxschemawatch.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfilestate.h"
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace {
QString newDocumentsFolderIn(const QString &base)
{
    return base + QLatin1Char('/') + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName
        + QLatin1Char('/') + KVXOwnNames::NewDocumentsFolderName;
}

// The folders a new document's store may live in, in the order they are
// tried: the program's data folder, and where that cannot be used the
// user's state folder (XDG_STATE_HOME, else ~/.local/state), which no start
// sweeps either. Never the run's temporary folder: the next start sweeps it
// without offering what it holds. Every start looks in each of them.
QStringList newDocumentsFolders()
{
    QStringList folders;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        folders << newDocumentsFolderIn(data);
    // A relative value is to be ignored, as the other XDG folders' are.
    QString state = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    if (!QDir::isRelativePath(state))
        folders << newDocumentsFolderIn(QDir::cleanPath(state));
    folders.removeDuplicates();
    return folders;
}

enum class FolderUse { Ready, NotMade, NotFolder, Foreign, NotWritable };

// Makes the folder where it is missing, the user's alone; what has its name
// and is no folder of the user's that the user may write into cannot hold
// a store.
FolderUse prepareFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0) {
        if (!QDir().mkpath(QFileInfo(folder).absolutePath())
            || (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
            || ::lstat(name.constData(), &info) != 0)
            return FolderUse::NotMade;
    }
    if (!S_ISDIR(info.st_mode))
        return FolderUse::NotFolder;
    if (info.st_uid != ::geteuid())
        return FolderUse::Foreign;
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return FolderUse::NotWritable;
    return FolderUse::Ready;
}

QString whyUnusable(FolderUse use)
{
    switch (use) {
    case FolderUse::Ready:
        break;
    case FolderUse::NotMade:
        return KVXDocument::tr("er kann nicht angelegt werden");
    case FolderUse::NotFolder:
        return KVXDocument::tr("unter seinem Namen liegt kein Ordner");
    case FolderUse::Foreign:
        return KVXDocument::tr("er gehört einem anderen Benutzerkonto");
    case FolderUse::NotWritable:
        return KVXDocument::tr("in ihn darf nicht geschrieben werden");
    }
    return QString();
}

// The state a store has, as its kept state says it: size and modification
// time, which every commit into it moves.
QByteArray storeState(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 ? KVXWorkingCopyFiles::documentState(info) : QByteArray();
}

// Whether the store held as fd holds only what a new document starts with:
// its state the one kept when it was made, and no cut commit beside it (a
// hot journal; the finished one that SQLite's exclusive locking keeps
// beside every store it wrote is none).
bool storeUntouched(const QString &store, int fd)
{
    const QByteArray kept = KVXWorkingCopyFiles::keptDocumentState(fd);
    return !kept.isEmpty() && kept == storeState(fd) && !KVXWorkingCopyFiles::journalIsHot(store);
}

// Opens a store found, locked; -1 where it is no plain file of the user's
// with one name, or a run holds it.
int lockStore(const QString &store)
{
    const QByteArray name = QFile::encodeName(store);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !KVXFileOwnership::mayTakeUpWorkingCopy(info)
        || !KVXFileOwnership::hasOneName(info) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    struct stat named;
    if (::lstat(name.constData(), &named) != 0
        || !KVXFileState(named).isSameFileAs(KVXFileState(info))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the store held as fd (its name only while it still leads there)
// with its side files.
bool removeStore(const QString &store, int fd)
{
    const bool removed
        = nameIsFile(store, fd) && ::unlink(QFile::encodeName(store).constData()) == 0;
    if (removed)
        KVXWorkingCopyFiles::removeSideFiles(store);
    return removed;
}
} // namespace

QStringList KVXDocument::newDocumentStoreNames()
{
    QStringList names;
    for (const QString &folder : newDocumentsFolders()) {
        if (prepareFolder(folder) != FolderUse::Ready)
            continue;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = folder + QLatin1Char('/')
                + KVXOwnNames::newDocumentName(QRandomGenerator::global()->generate64());
            if (!KVXWorkingCopyFiles::nameTaken(name)
                && !KVXWorkingCopyFiles::nameTaken(name + KVXWorkingCopyFiles::JournalSuffix)) {
                names << name;
                break;
            }
        }
    }
    return names;
}

KVXError KVXDocument::newDocumentsFolderProblem()
{
    const QStringList folders = newDocumentsFolders();
    if (folders.isEmpty())
        return KVXError::warning(tr("Neue Dokumente"),
                                 tr("Es gibt keinen Ordner, in dem ein neues Dokument bis zu "
                                    "seinem ersten Speichern aufbewahrt werden kann."));
    const FolderUse first = prepareFolder(folders.first());
    if (first == FolderUse::Ready)
        return KVXError();
    QString instead;
    for (const QString &folder : folders.mid(1)) {
        if (prepareFolder(folder) == FolderUse::Ready) {
            instead = folder;
            break;
        }
    }
    const QString said = tr("Der Ordner für neue Dokumente\n%1\nkann nicht verwendet werden: %2.")
                             .arg(native(folders.first()), whyUnusable(first));
    if (instead.isEmpty()) {
        return KVXError::warning(
            tr("Neue Dokumente"),
            said + QLatin1Char('\n')
                + tr("Auch kein anderer Ordner dafür kann verwendet werden:\n%1\nEin neues "
                     "Dokument kann erst wieder angelegt werden, wenn einer dieser Ordner "
                     "verwendet werden kann. Dokumente öffnen und speichern können Sie weiterhin.")
                      .arg(native(QStringList(folders.mid(1)).join(QLatin1Char('\n')))));
    }
    return KVXError::warning(
        tr("Neue Dokumente"),
        said + QLatin1Char('\n')
            + tr("Neue Dokumente werden bis zu ihrem ersten Speichern stattdessen in\n%1\n"
                 "aufbewahrt; was dort nach einem Absturz oder Abmelden bleibt, wird beim "
                 "nächsten Start angeboten.")
                  .arg(native(instead)));
}

void KVXDocument::keepNewDocumentState()
{
    // A new document's store has no document file: the state it keeps is
    // its own as a new document, so that a store left with nothing more in
    // it is known for one without work.
    if (m_workingCopyLock >= 0)
        KVXWorkingCopyFiles::keepDocumentState(m_workingCopyLock, storeState(m_workingCopyLock));
}

bool KVXDocument::untouchedNewDocument() const
{
    return m_valid && m_new && m_transactionDepth == 0 && m_workingCopyLock >= 0
        && nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock)
        && storeUntouched(m_lockedWorkingCopyPath, m_workingCopyLock);
}

QStringList KVXDocument::leftNewDocuments()
{
    struct Left
    {
        QString path;
        KVXFileState state;
    };
    QVector<Left> left;
    for (const QString &folder : newDocumentsFolders()) {
        KVXOwnSweep::sweep(
            QFile::encodeName(folder), { KVXOwnNames::Kind::NewDocument },
            [&](const KVXOwnSweep::Found &found) {
                if (!found.isPlainFile() || !found.isOwnedByRunningUser() || !found.canLock())
                    return false;
                const QString path = folder + QLatin1Char('/') + found.name;
                const int fd = lockStore(path);
                if (fd < 0)
                    return false;
                bool gone = false;
                if (found.info.st_size == 0 || storeUntouched(path, fd))
                    gone = removeStore(path, fd);
                else
                    left.append({ path, KVXFileState(found.info) });
                ::close(fd);
                return gone;
            });
    }
    std::sort(left.begin(), left.end(),
              [](const Left &a, const Left &b) { return a.state.olderCopyThan(b.state); });
    QStringList paths;
    for (const Left &store : qAsConst(left))
        paths << store.path;
    return paths;
}

bool KVXDocument::discardNewDocument(const QString &store)
{
    const int fd = lockStore(store);
    if (fd < 0)
        return !KVXWorkingCopyFiles::nameTaken(store);
    const bool removed = removeStore(store, fd);
    ::close(fd);
    return removed;
}

KVXError KVXDocument::takeUpNewDocument(const QString &store)
{
    const KVXError refused = refusalToStart();
    if (refused.isError())
        return refused;
    m_upgraded = false;
    KVXMessage::Busy busy(user());
    const KVXError gone = KVXError::critical(
        tr("Dateifehler"),
        tr("Das nicht gespeicherte neue Dokument\n%1\nist nicht mehr vorhanden oder wird von "
           "einem anderen Programm verwendet.")
            .arg(native(store)));
    bool created = false;
    if (takeWorkingCopy(QString(), store, &created) != WorkingCopyTaken)
        return gone;
    if (created) {
        releaseWorkingCopy(true);
        return gone;
    }
    // Taken up as a working copy found at open is: its journal stays for
    // SQLite to roll back, and only a whole database is opened.
    if (!KVXWorkingCopyFiles::clearSideFiles(store, false)
        || !KVXWorkingCopyFiles::workingCopyIsWhole(store, m_workingCopyLock)) {
        releaseWorkingCopy(false);
        return KVXError::critical(
            tr("Dateifehler"),
            tr("Das nicht gespeicherte neue Dokument\n%1\nist unvollständig oder beschädigt "
               "und wird nicht geöffnet; es bleibt erhalten.")
                .arg(native(store)));
    }
    KVXError failed;
    {
        const KVXSchemaWatch::Span checks(KVXSchemaWatch::fileBytes(store));
        failed = connectWorkingCopy(store, store);
        if (failed.isOk())
            failed = settleWorkingCopy(store, false);
    }
    if (failed.isError()) {
        abandonOpen(false);
        return failed;
    }
    watchForDamage();
    ensureDocumentModels();
    m_valid = true;
    m_new = true;
    m_filepath = QStringLiteral("");
    m_workingCopyPath = store;
    makeImageFolder();
    readFileVersion();
    markChangesSaved();
    emit documentOpened(this);
    runOpenPasses();
    // What it holds is the user's, never saved: the save question asks.
    m_unsavedAcrossReconnect = true;
    markDocumentModified();
    return KVXError();
}
