// A new document's store until its first save: made in a folder of the
// program's own in the user's data folder, not in the run's temporary folder,
// which the next start sweeps (and a shutdown may empty), so that what was
// typed into a new document survives a kill, a shutdown and a logout as a
// saved document's working copy does; and what a run that ended left there,
// taken up at the next start as unsaved work, or discarded.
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
QString newDocumentsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QString();
    return data + QLatin1Char('/') + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName
        + QLatin1Char('/') + KVXOwnNames::NewDocumentsFolderName;
}

// The folder, the user's alone where the program makes it; what has its
// name and is no folder of the user's means none.
bool newDocumentsFolderReady(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    return ::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
}

// The state a store has, as its kept state says it: size and modification
// time, which every commit into it moves.
QByteArray storeState(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 ? KVXWorkingCopyFiles::documentState(info) : QByteArray();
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

QString KVXDocument::newDocumentStoreName() const
{
    const QString folder = newDocumentsFolder();
    if (!newDocumentsFolderReady(folder))
        return tempFileName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + QLatin1Char('/')
            + KVXOwnNames::newDocumentName(QRandomGenerator::global()->generate64());
        if (!KVXWorkingCopyFiles::nameTaken(name)
            && !KVXWorkingCopyFiles::nameTaken(name + KVXWorkingCopyFiles::JournalSuffix))
            return name;
    }
    return tempFileName();
}

void KVXDocument::keepNewDocumentState()
{
    // A new document's store has no document file: the state it keeps is
    // its own as a new document, so that a store left with nothing more in
    // it is known for one without work.
    if (m_workingCopyLock >= 0)
        KVXWorkingCopyFiles::keepDocumentState(m_workingCopyLock, storeState(m_workingCopyLock));
}

QStringList KVXDocument::leftNewDocuments()
{
    const QString folder = newDocumentsFolder();
    if (folder.isEmpty())
        return {};
    struct Left
    {
        QString path;
        qint64 modified;
    };
    QVector<Left> left;
    KVXOwnSweep::sweep(
        QFile::encodeName(folder), { KVXOwnNames::Kind::NewDocument },
        [&](const KVXOwnSweep::Found &found) {
            if (!found.isPlainFile() || !found.isOwnedByRunningUser() || !found.canLock())
                return false;
            const QString path = folder + QLatin1Char('/') + found.name;
            const int fd = lockStore(path);
            if (fd < 0)
                return false;
            // A journal beside it: a commit was cut short, and the store
            // holds work up to the one before.
            const bool cutShort
                = KVXWorkingCopyFiles::nameTaken(path + KVXWorkingCopyFiles::JournalSuffix);
            const QByteArray kept = KVXWorkingCopyFiles::keptDocumentState(fd);
            const bool noWork = found.info.st_size == 0
                || (!cutShort && !kept.isEmpty() && kept == storeState(fd));
            bool gone = false;
            if (noWork)
                gone = removeStore(path, fd);
            else
                left.append({ path, qint64(KVXFileState(found.info).modified().tv_sec) });
            ::close(fd);
            return gone;
        });
    std::sort(left.begin(), left.end(),
              [](const Left &a, const Left &b) { return a.modified < b.modified; });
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
