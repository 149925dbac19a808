#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdamagewatch.h"
#include "document/kvxdocumentstandins.h"
#include "document/kvxfilelookwithoutconnection.h"
#include "document/kvxreportsections.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxschemawatch.h"
#include "document/kvxscriptdocument.h"
#include "document/kvxsideconnection.h"
#include "document/kvxsqlitehandle.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxstoragefault.h"
#include "document/kvxtransactionguard.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfilestate.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScriptEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace KVXDocumentPrivate {
QSqlDatabase s_database;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
} // namespace KVXDocumentPrivate

using namespace KVXDocumentPrivate;

namespace {
// The document whose work goes through the connection, from its open (or
// new document) until it is closed, fails or goes: every query of the
// program names the connection, never the document.
const KVXDocument *s_connectionHolder = nullptr;

// True when the name leads (through links, as documents may) to a regular file.
bool isPlainFile(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// True when SQLite reads the file through a write-ahead log: the header
// says so, or a log lies beside it, which SQLite plays in either way.
bool inWriteAheadMode(const QString &path)
{
    if (KVXWorkingCopyFiles::nameTaken(path + KVXWorkingCopyFiles::WalSuffix))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3")
        && (header.at(18) == 2 || header.at(19) == 2);
}
} // namespace

KVXDocument::KVXDocument(QObject *parent)
    : QObject(parent)
    , m_entryModels(KVXReportSections::count())
{
}

KVXDocument::~KVXDocument()
{
    // A document never closed keeps its working copy, as after a crash; the
    // connection is free for the next document.
    if (s_connectionHolder == this) {
        releaseModels();
        dropConnection(false);
    }
    releaseWorkingCopy(false);
    unlockDocumentFile();
    for (const QString &file : qAsConst(m_handedOutTempFiles))
        QFile::remove(file);
}

QSqlDatabase *KVXDocument::database()
{
    return &s_database;
}

QString KVXDocument::connectionName()
{
    return QStringLiteral("WJTDOC");
}

bool KVXDocument::passes(SaveStep step) const
{
    const auto &fault = kvxHooks().saveStepFault;
    return !fault || fault(step);
}

KVXMessage::User &KVXDocument::user() const
{
    return m_user ? *m_user : m_unheard;
}

// ---------------------------------------------------------------------------
// Connection

KVXError KVXDocument::connectionHeldByAnother() const
{
    if (!s_connectionHolder || s_connectionHolder == this)
        return KVXError();
    return KVXError::critical(tr("Dateifehler"),
                              tr("In diesem Programm ist bereits ein anderes Dokument geöffnet.\n"
                                 "Bitte schließen Sie es, bevor Sie ein weiteres Dokument öffnen "
                                 "oder anlegen."));
}

// Why this document starts no new one now: it holds one open, or another
// document of this program holds the connection.
KVXError KVXDocument::refusalToStart() const
{
    if (m_valid)
        return KVXError::failure(
            tr("Es ist bereits ein Dokument geöffnet; es muss zuerst geschlossen werden."));
    return connectionHeldByAnother();
}

bool KVXDocument::openConnection(const QString &databasePath)
{
    if (connectionHeldByAnother().isError())
        return false;
    s_connectionHolder = this;
    s_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName());
    s_database.setDatabaseName(databasePath);
    if (!KVXSideConnection::open(s_database, KVXSideConnection::Writing))
        return false;
    QSqlQuery pragma(s_database);
    pragma.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // A working copy of a document another program left in write-ahead
    // mode: saved as it is, the document would stay in that mode.
    pragma.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    watchNewStoreCommits();
    return true;
}

void KVXDocument::dropConnection(bool commit, bool keepHeld)
{
    if (s_connectionHolder != this)
        return;
    if (s_database.isOpen()) {
        if (commit)
            s_database.commit();
        s_database.close();
    }
    s_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName());
    if (!keepHeld)
        s_connectionHolder = nullptr;
}

// Takes down what a failed new or open built, so the next attempt starts clean.
void KVXDocument::abandonOpen(bool removeWorkingCopy)
{
    if (m_transactionDepth > 0 && s_database.isOpen()) {
        QSqlQuery rollback(s_database);
        rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
    }
    m_transactionDepth = 0;
    releaseModels();
    dropConnection(false);
    releaseWorkingCopy(removeWorkingCopy);
    unlockDocumentFile();
}

void KVXDocument::makeImageFolder()
{
    const QString folder = tempFileName();
    QFile::remove(folder);
    QDir().mkpath(folder);
    m_imageFolder = folder;
}

// ---------------------------------------------------------------------------
// New document

// The tables of a new document, from the schema resource, statement by
// statement; false at the first statement that fails.
bool KVXDocument::createSchema(QSqlDatabase db)
{
    QFile script(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    const QStringList statements = QString::fromUtf8(script.readAll()).split(QLatin1Char(';'));
    for (const QString &part : statements) {
        const QString statement = part.trimmed();
        if (statement.isEmpty())
            continue;
        QSqlQuery query(db);
        if (!query.exec(statement))
            return false;
    }
    return true;
}

// Makes the store under name and fills it with a new document's start;
// empty where that worked, else why not (taken down again, nothing left).
QString KVXDocument::makeNewDocumentStore(const QString &name)
{
    bool madeWorkingCopy = false;
    errno = 0;
    if (takeWorkingCopy(QString(), name, &madeWorkingCopy) != WorkingCopyTaken) {
        const int error = errno;
        return error == ENOSPC || error == EDQUOT ? tr("der Datenträger ist voll")
                                                  : tr("die Datei kann dort nicht angelegt werden");
    }
    const auto failed = [this, &name](const QString &why) {
        sqlite3 *db = kvxSqliteHandle(s_database);
        const bool full = db
            && (sqlite3_errcode(db) == SQLITE_FULL || sqlite3_system_errno(db) == ENOSPC
                || sqlite3_system_errno(db) == EDQUOT);
        const QString said = full ? tr("der Datenträger ist voll") : why;
        abandonOpen(true);
        KVXWorkingCopyFiles::removeSideFiles(name);
        return said;
    };
    if (!openConnection(name))
        return failed(databaseErrorText(s_database.lastError()));
    const QString initialisation = tr("Datenbank-Initialisierung fehlgeschlagen");

    KVXTransactionGuard guard(this);
    if (!createSchema(s_database))
        return failed(initialisation);
    ensureReportIndexes();

    ensureDocumentModels();
    m_fileVersion = QStringLiteral("0.2");
    m_modelMeta->appendRow({ { QStringLiteral("key"), QStringLiteral("fileversion") },
                             { QStringLiteral("value"), QStringLiteral("0.2") } });
    const QString newJournal = tr("Neues Werkjournal");
    m_modelKvx->appendRow({ { QStringLiteral("id"), 1 },
                            { QStringLiteral("name"), newJournal },
                            { QStringLiteral("logo_image_id"), QVariant(QVariant::Int) },
                            { QStringLiteral("logo_align"), 2 },
                            { QStringLiteral("headline_left"), newJournal },
                            { QStringLiteral("headline_center"), QStringLiteral("") },
                            { QStringLiteral("headline_right"), QStringLiteral("") },
                            { QStringLiteral("footer_left"), tr("Tarnholm") },
                            { QStringLiteral("footer_center"), tr("Werkjournal") },
                            { QStringLiteral("footer_right"), tr("www.tarnholm.example") },
                            { QStringLiteral("createdate"), QDate::currentDate() },
                            { QStringLiteral("entrycounter"), 0 },
                            { QStringLiteral("email_subject"), QStringLiteral("") },
                            { QStringLiteral("email_body"), QStringLiteral("") },
                            { QStringLiteral("display_empty_categories"), false } });
    m_modelMeta->submitAll();
    m_modelKvx->submitAll();
    // A new document lacking its first companies or its first report is none.
    bool seeded = true;
    for (const QString &type : fixedCompanyTypes())
        seeded = seeded && appendCompany1(type).isOk();
    m_modelCompany1->submitAll();
    const bool firstReport = seeded && appendEntry().isOk();
    m_modelEntryAll->submitAll();
    if (!firstReport || !guard.end())
        return failed(initialisation);
    return QString();
}

KVXError KVXDocument::newDocument()
{
    const KVXError refused = refusalToStart();
    if (refused.isError())
        return refused;
    m_upgraded = false;
    m_newStoreMarked = false;

    // Created here, user-only, so SQLite never makes it with wider rights;
    // locked, as it moves beside the document at the first save, and so
    // that no other run takes it up while this one lives. In the first
    // folder of new documents that takes it: one whose disk is full (or
    // that fails otherwise) hands on to the next, and the user learns where
    // the document is kept and why not in the first.
    QString workingCopy;
    QStringList failures;
    bool tried = false;
    for (const QString &folder : newDocumentStoreFolders()) {
        const QString name = newDocumentStoreName(folder);
        if (name.isEmpty())
            continue;
        tried = true;
        const QString failed = makeNewDocumentStore(name);
        if (failed.isEmpty()) {
            workingCopy = name;
            break;
        }
        failures << tr("Im Ordner\n%1\nkonnte es nicht angelegt werden: %2.")
                        .arg(native(folder), failed);
    }
    if (!tried) {
        const KVXError problem = newDocumentsFolderProblem();
        return KVXError::critical(tr("Dateifehler"),
                                  problem.isError()
                                      ? problem.userText()
                                      : tr("Die Working Copy Datei konnte nicht erstellt werden."));
    }
    if (workingCopy.isEmpty())
        return KVXError::critical(tr("Dateifehler"),
                                  tr("Ein neues Dokument konnte nicht angelegt werden.")
                                      + QLatin1Char('\n') + failures.join(QLatin1Char('\n')));
    if (!failures.isEmpty())
        user().tell(KVXError::warning(tr("Neue Dokumente"),
                                      failures.join(QLatin1Char('\n')) + QLatin1Char('\n')
                                          + newDocumentsFolderOf(workingCopy)));

    // What an earlier document of this thread met is not this one's.
    watchForDamage();
    m_valid = true;
    m_new = true;
    m_filepath = QStringLiteral("");
    m_workingCopyPath = workingCopy;
    makeImageFolder();
    markChangesSaved();
    emit documentOpened(this);

    // The units list comes with the other built-in ones, each written where
    // it is missing: a language's group that a new document starts holds
    // them all, never the units alone.
    writeDefaultCompleterValues(true);

    clearDocumentModified();
    markChangesSaved();
    keepNewDocumentState();
    return KVXError();
}

// ---------------------------------------------------------------------------
// Open

namespace {
KVXError missingFile(const QString &path)
{
    return KVXError::critical(KVXDocument::tr("Dateifehler"),
                              KVXDocument::tr("Die Datei\n%1\nexistiert nicht.").arg(native(path)));
}

KVXError notPlainFile(const QString &path)
{
    // A FIFO or device would block the copy for ever, or never end it.
    return KVXError::critical(KVXDocument::tr("Dateifehler"),
                              KVXDocument::tr("Die Datei\n%1\nist keine gewöhnliche Datei und "
                                              "wird nicht geöffnet.")
                                  .arg(native(path)));
}

// SQLite reads a file whose header asks for a newer writer (write version
// above 2) but refuses every change to it; the working copy carries the
// same header, so the first change would fail as if the disk were full.
KVXError unwritableFormat(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KVXError();
    const QByteArray header = file.read(20);
    if (header.size() < 20 || !header.startsWith(QByteArray("SQLite format 3\0", 16))
        || quint8(header.at(18)) <= 2 || quint8(header.at(19)) > 2)
        return KVXError();
    return KVXError::critical(
        KVXDocument::tr("Dateifehler"),
        KVXDocument::tr("Das Dokument\n%1\nist in einem Dateiformat gespeichert, das SQLite "
                        "lesen, aber nicht schreiben kann (Schreibversion %2 im Dateikopf, zum "
                        "Beispiel von einer neueren SQLite-Version oder einem anderen "
                        "Programm). Dieses Programm arbeitet immer in einer Working Copy, in "
                        "die es schreibt; das Dokument wird deshalb nicht geöffnet. Es wurde "
                        "nichts verändert.")
            .arg(native(path))
            .arg(quint8(header.at(18))));
}

KVXError openElsewhere(const QString &path)
{
    return KVXError::critical(KVXDocument::tr("Dateifehler"),
                              KVXDocument::tr("Das Dokument\n%1\nist bereits in einem anderen "
                                              "Programm geöffnet.\nBitte schließen Sie es dort, "
                                              "bevor Sie es hier öffnen.")
                                  .arg(native(path)));
}
} // namespace

KVXError KVXDocument::openRefusal(const QString &path)
{
    if (!QFileInfo::exists(path))
        return missingFile(path);
    if (!isPlainFile(path))
        return notPlainFile(path);
    if (isOpenAnywhere(path))
        return openElsewhere(path);
    return unwritableFormat(path);
}

namespace {
// Whether the document file needs SQLite's check, which reads every page
// and costs about what the copy costs. None where the working copy made
// from it holds the bytes a save of this program noted (their hash, taken
// as they were copied, before anything wrote into the copy), whether or not
// the note vouches by time: a page changed beneath the file system keeps
// every time. Otherwise, where the working copy is about to be made, the
// document file itself is checked on another thread meanwhile: the copy
// holds the same bytes, as long as the file did not change in between.
// Only a clean check counts; anything else is checked again in the working
// copy, as always. A file that SQLite reads with a journal or log beside it
// is not the copy.
class DocumentCheck
{
public:
    DocumentCheck(const QString &filePath, const QString &workingCopy)
        : m_filePath(filePath)
    {
        if (KVXWorkingCopyFiles::nameTaken(workingCopy)
            || KVXWorkingCopyFiles::nameTaken(filePath + KVXWorkingCopyFiles::JournalSuffix)
            || inWriteAheadMode(filePath)
            || ::stat(QFile::encodeName(filePath).constData(), &m_before) != 0)
            return;
        m_started = true;
        ::clock_gettime(CLOCK_REALTIME, &m_walkStarted);
        m_vouch = KVXSavedFingerprint::vouches(filePath, m_before, &m_savedHash, &m_tablesWalked);
        m_notedHash = KVXSavedFingerprint::hashNotedForState(filePath, m_before);
        // Where a hash may vouch for the bytes, no page needs the full check,
        // but every table must have been walked (the save's bytes may hold a
        // table damaged before it wrote them). Where the note says the
        // tables of those very bytes were walked (by the save that wrote
        // them, or an open that found them), the hash alone decides: the
        // walk would read the same bytes. Otherwise the tables are walked
        // on the document file, whose bytes the hash compares with the
        // copy's, while they are copied.
        if (!m_savedHash.isEmpty() && m_tablesWalked)
            return;
        m_walk = std::async(std::launch::async,
                            m_savedHash.isEmpty() ? documentWalksClean : documentTablesReadable,
                            filePath);
    }

    // True when the working copy needs no check of its own: made just now
    // (copiedBytes, the fingerprint of the bytes copied into it, taken in
    // the copy's own pass) from a file found sound. Empty copiedBytes for a
    // working copy taken up.
    bool copyIsClean(const QByteArray &copiedBytes)
    {
        const bool createdWorkingCopy = !copiedBytes.isEmpty();
        m_copyBytes = copiedBytes;
        if (!m_started)
            return false;
        const QByteArray copyHash = KVXSavedFingerprint::wholeFileHash(m_copyBytes);
        const bool walked = m_walk.valid() ? m_walk.get() : m_tablesWalked;
        const bool clean = m_savedHash.isEmpty()
            ? walked
            : createdWorkingCopy && !copyHash.isEmpty() && copyHash == m_savedHash && walked;
        struct stat after;
        m_unchanged = ::stat(QFile::encodeName(m_filePath).constData(), &after) == 0
            && KVXFileState(m_before).untouchedSince(KVXFileState(after));
        m_storageFault = createdWorkingCopy && m_unchanged && !m_notedHash.isEmpty()
            && !copyHash.isEmpty() && copyHash != m_notedHash;
        // A file checked in full, or found to hold the saved bytes, is noted
        // with the hash of its bytes (walked), so that the next open need not
        // look again, once its last write lies a tick before this open began.
        const bool notedInFull = m_vouch == KVXSavedFingerprint::Vouch::ByTime
            && !m_savedHash.isEmpty() && m_tablesWalked;
        if (clean && m_unchanged && !notedInFull && !m_storageFault)
            KVXSavedFingerprint::recordChecked(m_filePath, m_before, m_walkStarted,
                                               createdWorkingCopy ? copyHash : QByteArray());
        return clean && m_unchanged && createdWorkingCopy && !m_storageFault;
    }

    // The bytes copied differ from those the note knew, and the file system
    // shows the file as it was then (KVXStorageFault).
    bool storageFault() const { return m_storageFault; }

    // The fingerprint of the bytes the file held in the state `opened`,
    // from the working copy made of them; empty where not known.
    QByteArray bytesOf(const struct stat &opened) const
    {
        return m_started && m_unchanged
                && KVXFileState(opened).untouchedSince(KVXFileState(m_before))
            ? m_copyBytes
            : QByteArray();
    }

private:
    QString m_filePath;
    struct stat m_before = {};
    bool m_started = false;
    bool m_unchanged = false;
    KVXSavedFingerprint::Vouch m_vouch = KVXSavedFingerprint::Vouch::No;
    QByteArray m_savedHash;
    bool m_tablesWalked = false;
    QByteArray m_notedHash;
    bool m_storageFault = false;
    QByteArray m_copyBytes;
    struct timespec m_walkStarted = {};
    std::future<bool> m_walk;
};
} // namespace

KVXError KVXDocument::openRefusalHere(const QString &path) const
{
    if (m_valid)
        return KVXError::failure(
            tr("Es ist bereits ein Dokument geöffnet; es muss zuerst geschlossen werden."));
    const KVXError held = connectionHeldByAnother();
    if (held.isError())
        return held;
    if (!QFileInfo::exists(path))
        return missingFile(path);
    if (!isPlainFile(path))
        return notPlainFile(path);
    return unwritableFormat(path);
}

// The working copy, made or taken up, and locked; *broughtBack where it
// holds work of a run that ended without closing.
KVXError KVXDocument::takeUpWorkingCopy(const QString &path, const QString &workingCopy,
                                        bool *created, bool *broughtBack)
{
    const QString filePath = documentFilePath(path);
    KVXError refused;
    WorkingCopyState taken = takeWorkingCopy(filePath, workingCopy, created, &refused);
    if (taken == WorkingCopyTaken && !*created) {
        KVXError stopped;
        switch (takeUpLeftWork(filePath, workingCopy, m_workingCopyLock, user(), &stopped)) {
        case LeftWork::Nothing:
            break;
        case LeftWork::Unsaved:
            *broughtBack = true;
            break;
        case LeftWork::SetAside:
            releaseWorkingCopy(false);
            taken = takeWorkingCopy(filePath, workingCopy, created, &refused);
            break;
        case LeftWork::Stop:
            releaseWorkingCopy(false);
            return stopped;
        }
    }
    switch (taken) {
    case WorkingCopyTaken:
        return KVXError();
    case WorkingCopyNotMade:
        return KVXError::critical(tr("Dateifehler"),
                                  tr("Die Working Copy Datei konnte nicht erstellt werden."));
    case WorkingCopyInUse:
        return openElsewhere(path);
    case WorkingCopyNotPlain:
        return notPlainWorkingCopy(workingCopy);
    case WorkingCopyRefused:
        break;
    }
    return refused;
}

void KVXDocument::warnIfReadOnly(const QString &path)
{
    if (QFileInfo(path).isWritable())
        return;
    user().tell(
        KVXError::warning(tr("Datei-Warnung"),
                          tr("Sie haben keine Schreibrechte für die Datei %1.\nWenn Sie die "
                             "Datei speichern wollen, "
                             "können Sie dies nur unter einem anderen Namen oder in einen "
                             "anderen Ordner.\nWählen Sie "
                             "hierzu im Menü 'Datei' den Menüpunkt 'Speichern unter'.")
                              .arg(native(path))));
}

// The connection on the working copy, with every schema object that is not
// the file format's taken out before anything else reads the tables.
KVXError KVXDocument::connectWorkingCopy(const QString &path, const QString &workingCopy)
{
    if (!openConnection(workingCopy))
        return databaseError(s_database.lastError(), KVXSqlBox::ConnectionWarning);
    // The name was swapped for something else between the check and the open.
    if (!connectionIsOnLockedFile())
        return notPlainWorkingCopy(workingCopy);
    const QString cut = cutShortFinding(m_workingCopyLock);
    if (!cut.isEmpty())
        return incompleteDocument(path, { cut });
    const QString unreadable = unreadableSchemaError();
    if (!unreadable.isEmpty())
        return KVXError::warning(tr("Datenbankfehler"),
                                 tr("Das Dokument\n%1\nenthält Schema-Objekte (zum Beispiel "
                                    "Trigger oder Sichten), die dieses Programm nicht lesen kann. "
                                    "Es wird nicht geöffnet; es wurde nichts verändert.\n\n%2")
                                     .arg(native(path), unreadable));
    const QString schemaDamage = schemaDamageFinding(s_database, m_workingCopyLock);
    if (!schemaDamage.isEmpty())
        return incompleteDocument(path, { schemaDamage });
    const TableMap tables = readTableColumns();
    for (const QString &table : essentialTables()) {
        if (!tables.contains(table))
            return KVXError::warning(tr("Datenbankfehler"), tr("Tabelle %1 fehlt").arg(table));
    }
    m_schemaCleaned = false;
    return removeForeignSchemaObjects();
}

// The working copy checked (unless its bytes were already) and brought up
// to the current format.
KVXError KVXDocument::settleWorkingCopy(const QString &path, bool checked)
{
    const TableMap checkedTables = readTableColumns();
    // Checked: the pages in full, or the bytes a note's hash vouches for
    // with every table walked beside the copy (DocumentCheck); a table that
    // cannot be read leaves the copy unchecked, and the full check says it.
    QStringList missing = documentFindings(s_database, checkedTables, !checked);
    if (!missing.isEmpty())
        return incompleteDocument(path, missing);
    const KVXError upgrade = upgradeSchema(checkedTables);
    if (upgrade.isError())
        return upgrade;
    missing = missingSchemaParts(readTableColumns(), false);
    if (!missing.isEmpty())
        return incompleteDocument(path, missing);
    raiseIdCounters();
    ensureReportIndexes();
    return KVXError();
}

void KVXDocument::watchForDamage()
{
    m_damageMark = KVXDamageWatch::metOnThisThread();
    m_damageTold = false;
    QPointer<KVXDocument> document(this);
    KVXDamageWatch::setListener([document]() {
        if (document)
            document->tellDamageMet();
    });
}

bool KVXDocument::metDamage() const
{
    return m_valid && (m_damageTold || KVXDamageWatch::metOnThisThread() != m_damageMark);
}

void KVXDocument::tellDamageMet()
{
    if (!metDamage() || m_damageTold)
        return;
    m_damageTold = true;
    user().tell(KVXError::warning(
        tr("Datenbankfehler"),
        tr("Beim Lesen des Dokuments\n%1\nhat die Datenbank eine Beschädigung gemeldet (zum "
           "Beispiel nach einem Fehler des Datenträgers). Was angezeigt wird, kann unvollständig "
           "sein.\nDas Dokument wird nicht mehr unter seinem Namen gespeichert, damit die "
           "beschädigte Working Copy die Dokumentdatei und ihre Sicherungen nicht ersetzt. "
           "Schließen Sie das Dokument und prüfen Sie die Sicherungen neben ihm.")
            .arg(native(m_filepath))));
}

KVXError KVXDocument::damagedSaveRefusal() const
{
    return KVXError::refusal(
        tr("Speicher-Fehler"),
        tr("Das Dokument\n%1\nwird nicht gespeichert: beim Lesen seiner Working Copy hat die "
           "Datenbank eine Beschädigung gemeldet. Die Dokumentdatei und ihre Sicherungen "
           "bleiben unverändert.")
            .arg(native(m_filepath)));
}

void KVXDocument::announceOpened(const QString &path, const struct stat *openedFrom,
                                 bool broughtBack, const QByteArray &openedBytes)
{
    watchForDamage();
    ensureDocumentModels();
    m_valid = true;
    m_new = false;
    m_filepath = path;
    m_workingCopyPath = workingCopyPath(path);
    rememberDocumentFile(openedFrom, QByteArray(), openedBytes);
    makeImageFolder();
    readFileVersion();
    markChangesSaved();
    emit documentOpened(this);
    m_schemaCleaned ? markDocumentModified() : clearDocumentModified();
    runOpenPasses();
    markChangesSaved();
    if (broughtBack) {
        m_unsavedAcrossReconnect = true;
        markDocumentModified();
    }
}

// Where no working copy came of the open, what a killed open left is gone
// all the same (the file's lock makes the document this program's; a copy
// still being made is locked by its maker): a document whose open fails
// each time leaves no copies behind. A working copy found keeps the note
// that it was placed.
KVXError KVXDocument::takeUpFailed(const QString &path, const QString &workingCopy,
                                   const KVXError &taken, int stopsBefore)
{
    if (!KVXWorkingCopyFiles::nameTaken(workingCopy))
        KVXWorkingCopyFiles::removeStaleWorkingCopyParts(path);
    unlockDocumentFile();
    return KVXSchemaWatch::stops() != stopsBefore ? checkTookTooLong(path) : taken;
}

KVXError KVXDocument::open(const QString &path)
{
    const KVXError refused = openRefusalHere(path);
    if (refused.isError())
        return refused;
    m_upgraded = false;
    const QString filePath = documentFilePath(path);
    const QString workingCopy = filePath + KVXWorkingCopyFiles::WorkingCopySuffix;
    // The file a save may write to: the one opened now.
    struct stat openedFrom = {};
    const bool openedFromKnown = ::stat(QFile::encodeName(path).constData(), &openedFrom) == 0;
    KVXMessage::Busy busy(user());
    // Another name of the same file (a hard link) leads to another working
    // copy; the file's own lock keeps it in one program all the same.
    if (!lockDocumentFile(filePath))
        return openElsewhere(path);
    const int stopsBefore = KVXSchemaWatch::stops();
    DocumentCheck check(filePath, workingCopy);

    bool created = false;
    bool broughtBack = false;
    const KVXError taken = takeUpWorkingCopy(path, workingCopy, &created, &broughtBack);
    if (taken.isError())
        return takeUpFailed(path, workingCopy, taken, stopsBefore);
    // The working copy's lock makes the document this program's: what an
    // interrupted save of it left is no other program's work in progress.
    removeStaleSaveFiles(path);
    KVXWorkingCopyFiles::removeStaleWorkingCopyParts(path);
    warnIfReadOnly(path);
    // The bytes copied, against the hash the save noted of them.
    const bool checked = check.copyIsClean(created ? m_copiedBytes : QByteArray());

    KVXError failed;
    {
        const KVXSchemaWatch::Span checks(KVXSchemaWatch::fileBytes(workingCopy));
        failed = connectWorkingCopy(path, workingCopy);
        if (failed.isOk())
            failed = settleWorkingCopy(path, checked);
    }
    if (failed.isOk() && check.storageFault())
        failed = KVXStorageFault::askAtOpen(filePath, user());
    // A working copy taken up may hold the current format already (upgraded
    // by a run that ended without saving): the file on disk decides whether
    // the next save turns it into the new format, and so is told and asked.
    if (failed.isOk() && !created && !m_upgraded && documentFileNeedsUpgrade(filePath))
        m_upgraded = true;
    if (failed.isError()) {
        if (KVXSchemaWatch::stops() != stopsBefore)
            failed = checkTookTooLong(path);
        // A copy whose name was swapped is not the one made here.
        abandonOpen(created && connectionIsOnLockedFile());
        return failed;
    }
    announceOpened(path, openedFromKnown ? &openedFrom : nullptr, broughtBack,
                   openedFromKnown && !broughtBack ? check.bytesOf(openedFrom) : QByteArray());
    busy.release();
    if (m_upgraded)
        tellUpgrade();
    return KVXError();
}

// ---------------------------------------------------------------------------
// Close

KVXError KVXDocument::close()
{
    if (!m_valid)
        return KVXError::failure(tr("Es ist kein Dokument geöffnet."));
    emit documentClosed(this);
    m_valid = false;
    KVXDamageWatch::setListener({});
    for (const QString &file : qAsConst(m_exportedImages))
        QFile::remove(file);
    m_exportedImages.clear();
    for (const QString &file : qAsConst(m_exportedThumbnails))
        QFile::remove(file);
    m_exportedThumbnails.clear();
    // Only the folder itself: its parent is the program's private temporary
    // folder, which must stay for the rest of the run.
    if (!m_imageFolder.isEmpty())
        QDir().rmdir(m_imageFolder);
    m_imageFolder.clear();
    m_uploadImages.clear();
    m_uploadThumbnails.clear();
    releaseModels();
    m_transactionDepth = 0;
    dropConnection(false);
    unlockDocumentFile();
    if (!removeLockedWorkingCopy())
        return KVXError::warning(
            tr("Dateifehler"),
            tr("Löschen der Datei\n%1\n fehlgeschlagen.").arg(native(m_workingCopyPath)));
    return KVXError();
}

void KVXDocument::leave()
{
    if (!m_valid)
        return;
    emit documentClosed(this);
    m_valid = false;
    releaseModels();
    m_transactionDepth = 0;
    dropConnection(false);
    unlockDocumentFile();
    releaseWorkingCopy(false);
}

bool KVXDocument::removeUntouchedNewDocument()
{
    if (!untouchedNewDocument())
        return false;
    // The run ends right after this: nothing is told and no widget is asked
    // to let go of its models. The connection closes, so that SQLite is done
    // with the journal it kept, and the store goes with its side files as a
    // close removes it.
    m_valid = false;
    if (s_connectionHolder == this && s_database.isOpen())
        s_database.close();
    return removeLockedWorkingCopy();
}

// ---------------------------------------------------------------------------
// Transactions and ids

int KVXDocument::beginTransaction()
{
    if (m_transactionDepth == 0) {
        QSqlQuery begin(s_database);
        begin.exec(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
    }
    return ++m_transactionDepth;
}

bool KVXDocument::rollbackTransaction()
{
    if (m_transactionDepth <= 0) {
        m_transactionDepth = 0;
        return false;
    }
    m_transactionDepth = 0;
    QSqlQuery rollback(s_database);
    rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
    for (QSqlTableModel *model :
         findChildren<QSqlTableModel *>(QString(), Qt::FindDirectChildrenOnly))
        model->select();
    return true;
}

bool KVXDocument::endTransaction()
{
    if (m_transactionDepth <= 0) {
        m_transactionDepth = 0;
        return false;
    }
    if (--m_transactionDepth > 0)
        return true;
    QSqlQuery commit(s_database);
    if (!commit.exec(QStringLiteral("COMMIT TRANSACTION"))) {
        qCDebug(kvxDiagnostics) << commit.lastError();
        m_commitError = databaseError(commit.lastError());
        return false;
    }
    return true;
}

// A counter hands out counter + 1; an id must stay a positive int, as every
// reader of the file takes it for one.
bool KVXDocument::idCounterHasRoom(qint64 counter)
{
    return counter >= 0 && counter < std::numeric_limits<int>::max();
}

KVXError KVXDocument::exhaustedCounter(const QString &table, qint64 counter)
{
    return KVXError::critical(tr("Nummernvergabe"),
                              tr("Der Zähler der Tabelle %1 steht auf %2; es kann keine weitere "
                                 "Zeile angelegt werden.\nDas Dokument ist beschädigt oder wurde "
                                 "verändert. Legen Sie eine neue Datei an.")
                                  .arg(table)
                                  .arg(counter));
}

KVXError KVXDocument::nextIdAvailable(const QString &table)
{
    QSqlQuery select(s_database);
    select.prepare(
        QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
    select.bindValue(QStringLiteral(":tablename"), table);
    if (!select.exec() || !select.next())
        return KVXError();
    const qint64 counter = select.value(0).toLongLong();
    if (idCounterHasRoom(counter))
        return KVXError();
    return exhaustedCounter(table, counter);
}

// Nested: the innermost operation that inserts is the one whose result says it.
KVXDocument::InsertRefusal::InsertRefusal(KVXDocument *document)
    : m_document(document)
    , m_outer(document->m_insertRefusal)
{
    document->m_insertRefusal = this;
}

KVXDocument::InsertRefusal::~InsertRefusal()
{
    m_document->m_insertRefusal = m_outer;
}

void KVXDocument::sqlTableIdGenerator(int row, QSqlRecord &record)
{
    Q_UNUSED(row)
    auto *model = qobject_cast<QSqlTableModel *>(sender());
    if (!model)
        return;
    const QVariant current = record.value(QStringLiteral("id"));
    if (!current.isNull() && current.toInt() != 0)
        return;
    const QString table = model->tableName();

    beginTransaction();
    QSqlQuery select(s_database);
    select.prepare(QStringLiteral(
        "SELECT id_table, id_counter FROM id_generator WHERE id_table = :tablename"));
    select.bindValue(QStringLiteral(":tablename"), table);
    select.exec();
    int newId = 1;
    QSqlQuery write(s_database);
    if (select.next()) {
        const qint64 counter = select.value(1).toLongLong();
        if (!idCounterHasRoom(counter)) {
            select.finish();
            endTransaction();
            const KVXError refused = exhaustedCounter(table, counter);
            if (m_insertRefusal)
                m_insertRefusal->m_error = refused;
            else
                user().tell(refused);
            // The model takes the row back; nothing reaches the file.
            if (auto *kvxModel = qobject_cast<KVXSqlTableModel *>(model))
                kvxModel->refuseInsert();
            return;
        }
        newId = int(counter + 1);
        write.prepare(QStringLiteral(
            "UPDATE id_generator SET id_counter = :newid WHERE id_table = :tablename"));
        write.bindValue(QStringLiteral(":newid"), newId);
        write.bindValue(QStringLiteral(":tablename"), table);
    } else {
        write.prepare(QStringLiteral(
            "INSERT INTO id_generator (id_table, id_counter) VALUES (:tablename, 1)"));
        write.bindValue(QStringLiteral(":tablename"), table);
    }
    select.finish();
    write.exec();
    endTransaction();
    record.setValue(QStringLiteral("id"), newId);
    // A field the model did not set itself is left out of its INSERT, and
    // SQLite would then pick an id of its own that the model never sees.
    record.setGenerated(QStringLiteral("id"), true);
}

// Every report model reads its rows by report id; without an index each of
// them reads the whole table, which on a document of a thousand reports makes
// copying or locking one report cost more than copying the whole file. An
// index is no table: readers of the file that do not know it never see it.
const QStringList &KVXDocument::reportSectionTables()
{
    return KVXReportSections::tables();
}

const QStringList &KVXDocument::countedTables()
{
    static const QStringList tables = QStringList {
        QStringLiteral("kvx"), QStringLiteral("addresslist"), QStringLiteral("addresslist_item"),
        QStringLiteral("company"), QStringLiteral("entry")
    } + reportSectionTables();
    return tables;
}

const QStringList &KVXDocument::documentTables()
{
    static const QStringList tables
        = QStringList { QStringLiteral("id_generator"), QStringLiteral("meta"),
                        QStringLiteral("image"),        QStringLiteral("kvx"),
                        QStringLiteral("company"),      QStringLiteral("entry") }
        + reportSectionTables()
        + QStringList { QStringLiteral("addresslist"), QStringLiteral("addresslist_item"),
                        QStringLiteral("external_entry_number") };
    return tables;
}

void KVXDocument::ensureReportIndexes()
{
    KVXTransactionGuard guard(this);
    // The names are this program's own, never taken from the document.
    for (const QString &table : reportSectionTables()) {
        QSqlQuery query(s_database);
        query.exec(
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1_entry_id ON %1 (entry_id)").arg(table));
    }
}

// Earlier builds let SQLite choose the ids, so a document may hold rows above
// its counters; the next id handed out must lie above every stored one.
void KVXDocument::raiseIdCounters()
{
    KVXTransactionGuard guard(this);
    // The names are this program's own, never taken from the document.
    for (const QString &table : countedTables()) {
        QSqlQuery highest(s_database);
        if (!highest.exec(QStringLiteral("SELECT max(id) FROM %1").arg(table)) || !highest.next()
            || highest.value(0).isNull())
            continue;
        const qint64 top = highest.value(0).toLongLong();
        QSqlQuery counter(s_database);
        counter.prepare(
            QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
        counter.bindValue(QStringLiteral(":tablename"), table);
        if (!counter.exec())
            continue;
        const bool known = counter.next();
        if (known && counter.value(0).toLongLong() >= top)
            continue;
        counter.finish();
        QSqlQuery write(s_database);
        write.prepare(known ? QStringLiteral("UPDATE id_generator SET id_counter = :counter WHERE "
                                             "id_table = :tablename")
                            : QStringLiteral("INSERT INTO id_generator (id_table, id_counter) "
                                             "VALUES (:tablename, :counter)"));
        write.bindValue(QStringLiteral(":tablename"), table);
        write.bindValue(QStringLiteral(":counter"), top);
        write.exec();
    }
}

void KVXDocument::registerScriptObject(QScriptEngine *engine)
{
    if (!engine)
        return;
    // No parent: the engine alone decides when the object goes, so each
    // engine keeps its own object for as long as it runs.
    auto *facade = new KVXScriptDocument(this, nullptr);
    // Scripts see the document's own methods only: no children, no
    // deleteLater, nothing QObject has.
    const QScriptValue object = engine->newQObject(facade, QScriptEngine::ScriptOwnership,
                                                   QScriptEngine::ExcludeChildObjects
                                                       | QScriptEngine::ExcludeSuperClassContents
                                                       | QScriptEngine::ExcludeDeleteLater);
    engine->globalObject().setProperty(QStringLiteral("document"), object,
                                       QScriptValue::KeepExistingFlags);
}

// ---------------------------------------------------------------------------
// Meta keys

QList<int> KVXDocument::metaRows(const QString &key)
{
    QList<int> rows;
    if (!m_modelMeta)
        return rows;
    const int count = m_modelMeta->rowCount(QModelIndex(), true);
    for (int row = 0; row < count; ++row) {
        if (m_modelMeta->fieldData(row, QStringLiteral("key"), Qt::DisplayRole).toString() == key)
            rows << row;
    }
    return rows;
}

void KVXDocument::setFileVersion(const QString &version)
{
    if (!m_modelMeta)
        return;
    for (int row : metaRows(QStringLiteral("fileversion")))
        m_modelMeta->setFieldData(row, QStringLiteral("value"), version, Qt::EditRole);
    m_modelMeta->submitAll();
}

void KVXDocument::readFileVersion()
{
    // A document without the key must not inherit the previous document's value.
    m_fileVersion.clear();
    const QList<int> rows = metaRows(QStringLiteral("fileversion"));
    if (!rows.isEmpty())
        m_fileVersion
            = m_modelMeta->fieldData(rows.last(), QStringLiteral("value"), Qt::EditRole).toString();
}

void KVXDocument::setNoFileSizeWarning()
{
    if (!m_modelMeta)
        return;
    const QList<int> rows = metaRows(QStringLiteral("NoFileSizeWarning"));
    if (rows.isEmpty())
        m_modelMeta->appendRow({ { QStringLiteral("key"), QStringLiteral("NoFileSizeWarning") },
                                 { QStringLiteral("value"), 1 } });
    else
        m_modelMeta->setFieldData(rows.first(), QStringLiteral("value"), QStringLiteral("1"),
                                  Qt::EditRole);
    m_modelMeta->submitAll();
}

int KVXDocument::noFileSizeWarning()
{
    const QList<int> rows = metaRows(QStringLiteral("NoFileSizeWarning"));
    if (rows.isEmpty())
        return 0;
    return m_modelMeta->fieldData(rows.first(), QStringLiteral("value"), Qt::DisplayRole).toInt();
}

bool KVXDocument::isExportedTo()
{
    return !metaRows(QStringLiteral("exportedTo")).isEmpty();
}
