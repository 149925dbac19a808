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
#include "document/kvxsideconnection.h"
#include "document/kvxsqlitehandle.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfilestate.h"
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace {
QString temporaryNewDocumentsFolder()
{
    return QDir::tempPath() + QLatin1Char('/')
        + KVXOwnNames::temporaryNewDocumentsFolderName(uint(::geteuid()));
}

QString newDocumentsFolderIn(const QString &base)
{
    return base + QLatin1Char('/') + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName
        + QLatin1Char('/') + KVXOwnNames::NewDocumentsFolderName;
}

// The folders a new document's store may live in, in the order they are
// tried: the program's data folder, where that cannot be used the user's
// state folder (XDG_STATE_HOME, else ~/.local/state), which no start sweeps
// either, and where neither can be used a folder of the user's own in the
// system's temporary folder, which no start sweeps but the system empties
// at a reboot (and of what nobody used for days). Never the run's own
// temporary folder: the next start sweeps it without offering what it
// holds. Every start looks in each of them.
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
    folders << temporaryNewDocumentsFolder();
    folders.removeDuplicates();
    return folders;
}

enum class FolderUse { Ready, NotMade, Full, NotFolder, Foreign, NotWritable };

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
            return errno == ENOSPC || errno == EDQUOT ? FolderUse::Full : FolderUse::NotMade;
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
    case FolderUse::Full:
        return KVXDocument::tr("er kann nicht angelegt werden, der Datenträger ist voll");
    case FolderUse::NotFolder:
        return KVXDocument::tr("unter seinem Namen liegt kein Ordner");
    case FolderUse::Foreign:
        return KVXDocument::tr("er gehört einem anderen Benutzerkonto");
    case FolderUse::NotWritable:
        return KVXDocument::tr("in ihn darf nicht geschrieben werden");
    }
    return QString();
}

// What a store holds, as a digest: its header's numbers, its schema and
// every value of every table with its type. Two stores with the same digest
// hold the same document, whatever their files' times say; empty where a
// statement fails, which no kept digest equals.
QByteArray contentDigest(sqlite3 *db)
{
    if (!db)
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto addNumber = [&hash](qint64 number) {
        hash.addData(reinterpret_cast<const char *>(&number), sizeof number);
    };
    const auto addRows = [&](const QByteArray &sql, QByteArrayList *tables) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        const int columns = sqlite3_column_count(statement);
        addNumber(columns);
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            addNumber(-1);
            for (int column = 0; column < columns; ++column) {
                const int type = sqlite3_column_type(statement, column);
                addNumber(type);
                if (type == SQLITE_INTEGER) {
                    addNumber(sqlite3_column_int64(statement, column));
                } else if (type == SQLITE_FLOAT) {
                    const double value = sqlite3_column_double(statement, column);
                    hash.addData(reinterpret_cast<const char *>(&value), sizeof value);
                } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                    const char *bytes = type == SQLITE_TEXT
                        ? reinterpret_cast<const char *>(sqlite3_column_text(statement, column))
                        : static_cast<const char *>(sqlite3_column_blob(statement, column));
                    const int size = sqlite3_column_bytes(statement, column);
                    addNumber(size);
                    if (bytes && size > 0)
                        hash.addData(bytes, size);
                }
            }
            if (tables && columns >= 2 && sqlite3_column_type(statement, 0) == SQLITE_TEXT
                && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                           "table")
                    == 0)
                tables->append(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)));
        }
        sqlite3_finalize(statement);
        return step == SQLITE_DONE;
    };
    QByteArrayList tables;
    if (!addRows("PRAGMA user_version", nullptr) || !addRows("PRAGMA application_id", nullptr)
        || !addRows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
                    &tables))
        return QByteArray();
    for (QByteArray table : qAsConst(tables)) {
        table.replace('"', "\"\"");
        if (!addRows("SELECT * FROM \"" + table + '"', nullptr))
            return QByteArray();
    }
    return hash.result().toHex();
}

// The mark a new document's store carries from its making until the first
// commit that writes a row into it: the store's size and the digest of its
// content then.
const QByteArray NewStoreMark("new-document ");

QByteArray newStoreMark(qint64 size, const QByteArray &digest)
{
    return NewStoreMark + QByteArray::number(size) + ' ' + digest;
}

// Whether the store held as fd holds only what a new document starts with:
// it still carries the mark, no row was written into it since (which would
// have taken the mark off), and what it holds is what it held then (its
// size, and its content's digest, which digestOf gives on a connection to
// it); and no cut commit lies beside it (a hot journal; the finished one that
// SQLite's exclusive locking keeps beside every store it wrote is none).
// Its file's time says nothing here: a commit within the file system's
// tick leaves it as it was.
bool storeUntouched(const QString &store, int fd, const std::function<QByteArray()> &digestOf)
{
    const QByteArray kept = KVXWorkingCopyFiles::keptDocumentState(fd);
    if (!kept.startsWith(NewStoreMark))
        return false;
    const QList<QByteArray> parts = kept.mid(NewStoreMark.size()).split(' ');
    struct stat info;
    if (parts.size() != 2 || ::fstat(fd, &info) != 0
        || parts.at(0) != QByteArray::number(qint64(info.st_size))
        || KVXWorkingCopyFiles::journalIsHot(store))
        return false;
    const QByteArray digest = digestOf();
    return !digest.isEmpty() && digest == parts.at(1);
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

QStringList KVXDocument::newDocumentStoreFolders()
{
    return newDocumentsFolders();
}

QString KVXDocument::newDocumentStoreName(const QString &folder)
{
    if (prepareFolder(folder) != FolderUse::Ready)
        return QString();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = folder + QLatin1Char('/')
            + KVXOwnNames::newDocumentName(QRandomGenerator::global()->generate64());
        if (!KVXWorkingCopyFiles::nameTaken(name)
            && !KVXWorkingCopyFiles::nameTaken(name + KVXWorkingCopyFiles::JournalSuffix))
            return name;
    }
    return QString();
}

QString KVXDocument::newDocumentsFolderOf(const QString &store)
{
    const QString folder = QFileInfo(store).absolutePath();
    return folder == QFileInfo(temporaryNewDocumentsFolder()).absoluteFilePath()
        ? temporaryFolderWords(folder)
        : tr("Neue Dokumente werden bis zu ihrem ersten Speichern stattdessen in\n%1\n"
             "aufbewahrt; was dort nach einem Absturz oder Abmelden bleibt, wird beim "
             "nächsten Start angeboten.")
              .arg(native(folder));
}

QString KVXDocument::temporaryFolderWords(const QString &folder)
{
    return tr("Neue Dokumente werden bis zu ihrem ersten Speichern im temporären Ordner\n%1\n"
              "aufbewahrt. Was dort nach einem Absturz oder Abmelden bleibt, wird beim nächsten "
              "Start angeboten; einen Neustart des Rechners übersteht es nicht (das System "
              "leert diesen Ordner dabei), und nach einigen Tagen ohne Zugriff kann das System "
              "es entfernen. Speichern Sie ein neues Dokument darum bald unter einem Namen.")
        .arg(native(folder));
}

KVXError KVXDocument::newDocumentsFolderProblem()
{
    const QStringList folders = newDocumentsFolders();
    const FolderUse first = prepareFolder(folders.first());
    if (first == FolderUse::Ready)
        return KVXError();
    QString said = tr("Der Ordner für neue Dokumente\n%1\nkann nicht verwendet werden: %2.")
                       .arg(native(folders.first()), whyUnusable(first));
    QString instead;
    for (const QString &folder : folders.mid(1)) {
        const FolderUse use = prepareFolder(folder);
        if (use == FolderUse::Ready) {
            instead = folder;
            break;
        }
        said += QLatin1Char('\n')
            + tr("Auch der Ordner\n%1\nkann nicht verwendet werden: %2.")
                  .arg(native(folder), whyUnusable(use));
    }
    if (instead.isEmpty()) {
        return KVXError::warning(
            tr("Neue Dokumente"),
            said + QLatin1Char('\n')
                + tr("Ein neues Dokument kann erst wieder angelegt werden, wenn einer dieser "
                     "Ordner verwendet werden kann. Dokumente öffnen und speichern können Sie "
                     "weiterhin."));
    }
    return KVXError::warning(tr("Neue Dokumente"),
                             said + QLatin1Char('\n')
                                 + newDocumentsFolderOf(instead + QStringLiteral("/store")));
}

void KVXDocument::keepNewDocumentState()
{
    // A new document's store has no document file: what it keeps is the
    // mark of its own start, so that a store left with nothing more in it
    // is known for one without work.
    m_newStoreMarked = false;
    sqlite3 *db = connectionHeldByAnother().isError() ? nullptr : kvxSqliteHandle(s_database);
    struct stat info;
    if (m_workingCopyLock < 0 || !db || ::fstat(m_workingCopyLock, &info) != 0)
        return;
    const QByteArray digest = contentDigest(db);
    if (digest.isEmpty())
        return;
    const QByteArray mark = newStoreMark(qint64(info.st_size), digest);
    KVXWorkingCopyFiles::keepDocumentState(m_workingCopyLock, mark);
    // Where the file system keeps no attributes, no store is ever taken
    // for untouched: it is offered.
    m_newStoreMarked = KVXWorkingCopyFiles::keptDocumentState(m_workingCopyLock) == mark;
    m_newStoreChangesSeen = sqlite3_total_changes(db);
}

void KVXDocument::watchNewStoreCommits()
{
    sqlite3 *db = kvxSqliteHandle(s_database);
    if (!db)
        return;
    m_newStoreChangesSeen = sqlite3_total_changes(db);
    sqlite3_commit_hook(db, &KVXDocument::newStoreCommitHook, this);
}

int KVXDocument::newStoreCommitHook(void *document)
{
    auto *self = static_cast<KVXDocument *>(document);
    if (!self->m_newStoreMarked || self->m_workingCopyLock < 0)
        return 0;
    sqlite3 *db = kvxSqliteHandle(s_database);
    if (!db || sqlite3_total_changes(db) == self->m_newStoreChangesSeen)
        return 0;
    // Off before the commit's first byte reaches the store: a kill at any
    // point after leaves a store that is offered. Only a new document's mark
    // goes; a saved document's working copy keeps its document's state.
    if (KVXWorkingCopyFiles::keptDocumentState(self->m_workingCopyLock).startsWith(NewStoreMark))
        KVXWorkingCopyFiles::forgetDocumentState(self->m_workingCopyLock);
    self->m_newStoreMarked = false;
    return 0;
}

bool KVXDocument::untouchedNewDocument() const
{
    if (!(m_valid && m_new && m_newStoreMarked && m_transactionDepth == 0 && m_workingCopyLock >= 0
          && !connectionHeldByAnother().isError() && s_database.isOpen()
          && nameIsFile(m_lockedWorkingCopyPath, m_workingCopyLock)))
        return false;
    return storeUntouched(m_lockedWorkingCopyPath, m_workingCopyLock,
                          []() { return contentDigest(kvxSqliteHandle(s_database)); });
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
                if (found.info.st_size == 0 || storeUntouched(path, fd, [&path]() {
                        const KVXSideConnectionScope look(QStringLiteral("newstore"), path,
                                                          KVXSideConnection::Reading);
                        return look.isOpen() ? contentDigest(kvxSqliteHandle(look.database()))
                                             : QByteArray();
                    }))
                    gone = removeStore(path, fd);
                else
                    left.append({ path, KVXFileState(found.info) });
                ::close(fd);
                return gone;
            });
    }
    std::sort(left.begin(), left.end(),
              [](const Left &a, const Left &b) { return a.state.modifiedEarlierThan(b.state); });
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
    m_newStoreMarked = false;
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
