#include "document/kvxdocument.h"

#include "core/cwjsettings.h"
#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocumentstandins.h"
#include "document/kvxscriptdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScriptEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QtDebug>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

KVXDocument *g_document = nullptr;

namespace {
const QString ConnectionName = QStringLiteral("WJTDOC");
const QString WorkingCopySuffix = QStringLiteral(".workingcopy");
constexpr QFileDevice::Permissions UserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QSqlDatabase s_database;
KVXDocument::SaveFaultInjector s_saveFaultInjector;
KVXDocument::SettingsFileWriter s_settingsFileWriter;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// True when anything at all has that name, a dangling symbolic link included.
bool nameTaken(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// True when the name still leads, without a symbolic link, to the file open
// as fd.
bool nameIsFile(const QString &path, int fd)
{
    struct stat byName;
    struct stat byHandle;
    return fd >= 0 && ::lstat(QFile::encodeName(path).constData(), &byName) == 0
        && ::fstat(fd, &byHandle) == 0 && S_ISREG(byName.st_mode)
        && byName.st_dev == byHandle.st_dev && byName.st_ino == byHandle.st_ino;
}

// Copies a file into an open, empty file.
bool copyInto(const QString &source, int fd)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if ((chunk.isEmpty() && in.error() != QFileDevice::NoError)
            || out.write(chunk) != chunk.size())
            return false;
    }
    // On the disk before it is used: a copy cut short by a crash would be
    // taken up at the next open in place of the intact document. It also
    // keeps the first small commit after open from flushing the whole copy.
    return out.flush() && ::fdatasync(fd) == 0;
}

// A new file written beside its target and renamed over it on commit, so
// the target is at every moment either the old or the new file. Unlike
// QSaveFile it replaces a target that is itself read-only, as removing it
// first would (the folder decides, not the file), and the new file gets the
// old one's rights with the owner's write right, or the default rights.
class ReplacingFile
{
public:
    explicit ReplacingFile(const QString &target)
    {
        const QFileInfo info(target);
        // A document reached through a link is replaced where it lies.
        m_target = info.isSymLink() && info.exists() ? info.canonicalFilePath()
                                                     : info.absoluteFilePath();
    }
    ~ReplacingFile() { cancel(); }
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    bool open()
    {
        const QByteArray target = QFile::encodeName(m_target);
        struct stat old;
        const bool exists = ::stat(target.constData(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode))
            return false;
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36)
                + ".new";
            m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            return false;
        if (exists)
            ::fchmod(m_fd, (old.st_mode & 07777) | S_IRUSR | S_IWUSR);
        return m_file.open(m_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    }
    bool write(const QByteArray &data) { return m_file.write(data) == data.size(); }
    bool commit()
    {
        if (m_fd < 0 || !m_file.flush() || ::fsync(m_fd) != 0)
            return false;
        m_file.close();
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0
            || ::rename(m_temp.constData(), QFile::encodeName(m_target).constData()) != 0) {
            ::unlink(m_temp.constData());
            m_temp.clear();
            return false;
        }
        m_temp.clear();
        return true;
    }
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
    QString m_target;
    QByteArray m_temp;
    QFile m_file;
    int m_fd = -1;
};

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

QString backupName(const QString &file, int generation)
{
    if (generation == 0)
        return file + QStringLiteral(".bak");
    if (generation < 10)
        return QStringLiteral("%1.0%2.bak").arg(file).arg(generation);
    return QStringLiteral("%1.%2.bak").arg(file).arg(generation);
}

QString settingsCopyName(const QString &base, int generation)
{
    const QString stem = generation < 10 ? QStringLiteral("%1.0%2").arg(base).arg(generation)
                                         : QStringLiteral("%1.%2").arg(base).arg(generation);
    return stem + QStringLiteral(".sxf");
}
} // namespace

KVXDocument::KVXDocument(QObject *parent)
    : QObject(parent)
{
    g_document = this;
}

KVXDocument::~KVXDocument()
{
    // A document never closed keeps its working copy, as after a crash.
    releaseWorkingCopy(false);
    for (const QString &file : qAsConst(m_handedOutTempFiles))
        QFile::remove(file);
    for (const QString &file : qAsConst(m_registeredTempFiles))
        QFile::remove(file);
}

QSqlDatabase *KVXDocument::database()
{
    return &s_database;
}

void KVXDocument::setSettingsFileWriter(SettingsFileWriter writer)
{
    s_settingsFileWriter = std::move(writer);
}

void KVXDocument::setSaveFaultInjector(SaveFaultInjector injector)
{
    s_saveFaultInjector = std::move(injector);
}

bool KVXDocument::passes(SaveStep step) const
{
    return !s_saveFaultInjector || s_saveFaultInjector(step);
}

QWidget *KVXDocument::messageParent() const
{
    return qobject_cast<QWidget *>(parent());
}

// ---------------------------------------------------------------------------
// Connection

bool KVXDocument::openConnection(const QString &databasePath)
{
    s_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    s_database.setDatabaseName(databasePath);
    if (!s_database.open())
        return false;
    QSqlQuery pragma(s_database);
    pragma.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    // A document is outside input: its schema must not run SQL functions of
    // its own choosing.
    pragma.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    return true;
}

void KVXDocument::dropConnection(bool commit)
{
    if (s_database.isOpen()) {
        if (commit)
            s_database.commit();
        s_database.close();
    }
    s_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(ConnectionName);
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
}

void KVXDocument::notPlainWorkingCopy(const QString &workingCopy)
{
    KVXMessage::critical(messageParent(), tr("Dateifehler"),
                         tr("Die Working Copy Datei\n%1\nist keine gewöhnliche Datei des "
                            "angemeldeten Benutzers (zum Beispiel eine Verknüpfung).\nDas "
                            "Dokument wird nicht geöffnet; es wurde nichts verändert.")
                             .arg(native(workingCopy)));
}

void KVXDocument::makeImageFolder()
{
    const QString folder = tempFileName();
    QFile::remove(folder);
    QDir().mkpath(folder);
    m_imageFolder = folder;
}

// The working copy is locked (flock, apart from SQLite's own locks) for as
// long as this object holds the document, saves included, so a second
// program never takes up a working copy that is in use, and only the owner
// of the lock ever deletes it. A name that is not a plain file of the user
// (a symbolic link planted in a shared folder, say) is never opened through.
KVXDocument::WorkingCopyState
KVXDocument::takeWorkingCopy(const QString &documentPath, const QString &workingCopy, bool *created)
{
    *created = false;
    if (m_workingCopyLock >= 0) {
        // Still held after a save that could not reopen the document.
        if (nameIsFile(workingCopy, m_workingCopyLock))
            return WorkingCopyTaken;
        releaseWorkingCopy(false);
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
        if (documentPath.isEmpty() || copyInto(documentPath, fd)) {
            *created = true;
            m_workingCopyLock = fd;
            m_lockedWorkingCopyPath = workingCopy;
            return WorkingCopyTaken;
        }
        ::unlink(name.constData());
        ::close(fd);
        return WorkingCopyNotMade;
    }
    if (errno != EEXIST)
        return errno == ELOOP ? WorkingCopyNotPlain : WorkingCopyNotMade;
    fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return WorkingCopyNotPlain;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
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
    if (info.st_size == 0 && !documentPath.isEmpty()) {
        // An empty working copy holds no work: it is one that another program
        // had just made when this one took it up, or one cut short at once.
        // Whoever holds the lock fills it.
        const int out = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        const bool filled = out >= 0 && nameIsFile(workingCopy, fd) && copyInto(documentPath, out);
        if (out >= 0)
            ::close(out);
        if (!filled) {
            releaseWorkingCopy(false);
            return WorkingCopyNotMade;
        }
        *created = true;
    }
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
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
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

// ---------------------------------------------------------------------------
// New document

bool KVXDocument::newDocument()
{
    if (m_valid)
        return false;
    m_registeredTempFiles.clear();
    m_upgraded = false;

    const QString workingCopy = tempFileName();
    // Created here, user-only, so SQLite never makes it with wider rights;
    // locked, as it moves beside the document at the first save.
    bool madeWorkingCopy = false;
    if (takeWorkingCopy(QString(), workingCopy, &madeWorkingCopy) != WorkingCopyTaken) {
        KVXMessage::critical(messageParent(), tr("Dateifehler"),
                             tr("Die Working Copy Datei konnte nicht erstellt werden."));
        return false;
    }
    if (!openConnection(workingCopy)) {
        const QString error = s_database.lastError().text();
        abandonOpen(true);
        KVXMessage::critical(messageParent(), tr("Datenbankfehler"), error);
        return false;
    }

    auto failInitialisation = [this]() {
        abandonOpen(true);
        KVXMessage::critical(messageParent(), tr("interner Fehler"),
                             tr("Datenbank-Initialisierung fehlgeschlagen."));
        return false;
    };

    KVXTransactionGuard guard(this);
    QFile script(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return failInitialisation();
    const QStringList statements = QString::fromUtf8(script.readAll()).split(QLatin1Char(';'));
    bool created = true;
    for (const QString &part : statements) {
        const QString statement = part.trimmed();
        if (statement.isEmpty())
            continue;
        QSqlQuery query(s_database);
        if (!query.exec(statement)) {
            created = false;
            break;
        }
    }
    if (!created)
        return failInitialisation();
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
    appendCompany1(tr("Bauherr"));
    appendCompany1(tr("Bauleitung"));
    appendCompany1(tr("Architekt"));
    m_modelCompany1->submitAll();
    appendEntry();
    m_modelEntryAll->submitAll();
    if (!guard.end())
        return failInitialisation();

    m_valid = true;
    m_new = true;
    m_filepath = QStringLiteral("");
    m_workingCopyPath = workingCopy;
    makeImageFolder();
    emit documentOpened(this);

    CWjSettings settings;
    // The same reading of the language as the one that writes the list, so an
    // unreadable setting never sends the check and the write to two groups.
    const int language = KVXLanguage::storedLanguage(settings);
    settings.beginGroup(QStringLiteral("completer_%1").arg(language));
    settings.beginGroup(tr("Baustoffe"));
    const bool hasUnits = settings.childGroups().contains(tr("Einheit"), Qt::CaseSensitive);
    settings.endGroup();
    settings.endGroup();
    if (!hasUnits)
        writeCompleterValues(5, tr("Baustoffe"), tr("Einheit"),
                             { tr("m"), tr("m²"), tr("m³"), tr("kg"), tr("t") });

    g_documentModified = false;
    return true;
}

// ---------------------------------------------------------------------------
// Open

bool KVXDocument::open(const QString &path)
{
    if (m_valid)
        return false;
    if (!QFileInfo::exists(path)) {
        KVXMessage::critical(messageParent(), tr("Dateifehler"),
                             tr("Die Datei\n%1\nexistiert nicht.").arg(native(path)));
        return false;
    }
    m_registeredTempFiles.clear();
    m_upgraded = false;
    const QString workingCopy = path + WorkingCopySuffix;
    setWaitCursor();

    bool createdWorkingCopy = false;
    switch (takeWorkingCopy(path, workingCopy, &createdWorkingCopy)) {
    case WorkingCopyTaken:
        break;
    case WorkingCopyNotMade:
        restoreCursor();
        KVXMessage::critical(messageParent(), tr("Dateifehler"),
                             tr("Die Working Copy Datei konnte nicht erstellt werden."));
        return false;
    case WorkingCopyInUse:
        restoreCursor();
        KVXMessage::critical(messageParent(), tr("Dateifehler"),
                             tr("Das Dokument\n%1\nist bereits in einem anderen Programm "
                                "geöffnet.\nBitte schließen Sie es dort, bevor Sie es hier "
                                "öffnen.")
                                 .arg(native(path)));
        return false;
    case WorkingCopyNotPlain:
        restoreCursor();
        notPlainWorkingCopy(workingCopy);
        return false;
    }
    if (!QFileInfo(path).isWritable()) {
        restoreCursor();
        KVXMessage::warning(messageParent(), tr("Datei-Warnung"),
                            tr("Sie haben keine Schreibrechte für die Datei %1.\nWenn Sie die "
                               "Datei speichern wollen, "
                               "können Sie dies nur unter einem anderen Namen oder in einen "
                               "anderen Ordner.\nWählen Sie "
                               "hierzu im Menü 'Datei' den Menüpunkt 'Speichern unter'.")
                                .arg(native(path)));
        setWaitCursor();
    }

    if (!openConnection(workingCopy)) {
        const QString error = s_database.lastError().text();
        abandonOpen(createdWorkingCopy);
        restoreCursor();
        KVXMessage::warning(nullptr, tr("Datenbankfehler"), error);
        return false;
    }
    if (!connectionIsOnLockedFile()) {
        // The name was swapped for something else between the check and the open.
        abandonOpen(false);
        restoreCursor();
        notPlainWorkingCopy(workingCopy);
        return false;
    }

    const TableMap tables = readTableColumns();
    for (const QString &table : { QStringLiteral("kvx"), QStringLiteral("entry_photo"),
                                  QStringLiteral("entry_scheduleddelivery") }) {
        if (!tables.contains(table)) {
            abandonOpen(createdWorkingCopy);
            restoreCursor();
            KVXMessage::warning(nullptr, tr("Datenbankfehler"), tr("Tabelle %1 fehlt").arg(table));
            return false;
        }
    }
    if (!upgradeSchema(tables)) {
        abandonOpen(createdWorkingCopy);
        restoreCursor();
        return false;
    }
    raiseIdCounters();
    ensureReportIndexes();

    ensureDocumentModels();
    m_valid = true;
    m_new = false;
    m_filepath = path;
    m_workingCopyPath = workingCopy;
    makeImageFolder();
    readFileVersion();
    emit documentOpened(this);
    g_documentModified = false;
    runOpenPasses();
    restoreCursor();
    if (m_upgraded)
        showUpgradeNotice();
    return true;
}

KVXDocument::TableMap KVXDocument::readTableColumns()
{
    TableMap tables;
    QSqlQuery query(s_database);
    query.prepare(QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type=:type"));
    query.bindValue(QStringLiteral(":type"), QStringLiteral("table"));
    if (!query.exec())
        return tables;
    while (query.next())
        tables.insert(query.value(0).toString(),
                      parseCreateTableColumns(query.value(1).toString()));
    return tables;
}

namespace {
// The closing quote of a quoted SQL name, or 0 when the character opens none.
QChar closingQuote(QChar opening)
{
    switch (opening.unicode()) {
    case '"':
        return QLatin1Char('"');
    case '`':
        return QLatin1Char('`');
    case '[':
        return QLatin1Char(']');
    default:
        return QChar();
    }
}

// Splits a column list at the commas between its pieces, not at those inside
// brackets, string literals or quoted names (NUMERIC(10,2), DEFAULT 'a,b').
QStringList splitColumnList(const QString &body)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || !closingQuote(c).isNull()) {
            quote = c == QLatin1Char('\'') ? c : closingQuote(c);
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            depth = qMax(0, depth - 1);
        } else if (c == QLatin1Char(',') && depth == 0) {
            pieces << current;
            current.clear();
            continue;
        }
        current += c;
    }
    pieces << current;
    return pieces;
}
} // namespace

KVXDocument::TableColumns KVXDocument::parseCreateTableColumns(const QString &createStatement)
{
    TableColumns columns;
    const int first = createStatement.indexOf(QLatin1Char('('));
    const int last = createStatement.lastIndexOf(QLatin1Char(')'));
    if (first < 0 || last <= first)
        return columns;
    const QString body = createStatement.mid(first + 1, last - first - 1).simplified();
    static const QStringList constraints { QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                           QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                           QStringLiteral("FOREIGN") };
    for (const QString &rawPiece : splitColumnList(body)) {
        const QString piece = rawPiece.trimmed();
        if (piece.isEmpty())
            continue;
        // Database browsers write names as "name", [name] or `name`; the
        // name is what stands between the quotes.
        const QChar quote = closingQuote(piece.at(0));
        QString name;
        QString definition;
        if (!quote.isNull()) {
            int end = 1;
            for (;;) {
                end = piece.indexOf(quote, end);
                // A doubled quote inside a quoted name stands for itself.
                if (end < 0 || quote == QLatin1Char(']') || end + 1 >= piece.size()
                    || piece.at(end + 1) != quote)
                    break;
                end += 2;
            }
            if (end < 0)
                continue;
            name = piece.mid(1, end - 1);
            if (quote != QLatin1Char(']'))
                name.replace(QString(2, quote), QString(quote));
            definition = piece.mid(end + 1).trimmed();
        } else {
            const int blank = piece.indexOf(QLatin1Char(' '));
            if (blank < 0)
                continue;
            name = piece.left(blank).trimmed();
            // A table constraint is no column.
            if (constraints.contains(name, Qt::CaseInsensitive))
                continue;
            definition = piece.mid(blank + 1).trimmed();
        }
        if (name.isEmpty() || definition.isEmpty())
            continue;
        columns.insert(name, definition);
    }
    return columns;
}

// ---------------------------------------------------------------------------
// Save

int KVXDocument::save(const QString &newPath)
{
    if (!m_valid)
        return 2;
    const bool inPlace
        = newPath.isEmpty() || (!m_filepath.isEmpty() && isSameFile(newPath, m_filepath));
    if (!inPlace && nameTaken(newPath + WorkingCopySuffix)) {
        // Another run works on that document (or left its unsaved work there).
        KVXMessage::warning(
            messageParent(), tr("Speicher-Fehler"),
            tr("Die Datei\n%1\nkann nicht überschrieben werden, da neben ihr die Working "
               "Copy Datei\n%2\nliegt. Die Datei ist geöffnet oder wurde nicht "
               "ordnungsgemäß geschlossen.\nBitte wählen Sie einen anderen Namen oder "
               "Ordner.")
                .arg(native(newPath), native(newPath + WorkingCopySuffix)));
        return 1;
    }

    if (!inPlace && QFileInfo(newPath).isDir()) {
        KVXMessage::warning(messageParent(), tr("Speicher-Fehler"),
                            tr("Unter dem Namen\n%1\nliegt ein Ordner. Das Dokument kann "
                               "nicht unter diesem Namen gespeichert werden.\nBitte wählen Sie "
                               "einen anderen Namen.")
                                .arg(native(newPath)));
        return 1;
    }
    if (!inPlace && nameTaken(newPath)
        && ::access(QFile::encodeName(QFileInfo(newPath).absolutePath()).constData(), W_OK | X_OK)
            != 0) {
        // The file there is replaced by a new name for it, which its folder must allow.
        KVXMessage::critical(
            messageParent(), tr("Dateifehler"),
            tr("Die Datei\n%1\nkonnte nicht gelöscht werden.").arg(native(newPath)));
        return 2;
    }

    setFileVersion(QStringLiteral("0.2"));
    if (inPlace && !QFileInfo(m_filepath).isWritable()) {
        KVXMessage::warning(messageParent(), tr("Speicher-Fehler"),
                            tr("Sie können die Datei %1 nicht speichern, da sie keine "
                               "Schreibrechte besitzen.\nWählen Sie "
                               "im Menü 'Datei' den Menüpunkt 'Speichern unter',\num die Datei "
                               "unter einem anderen Namen "
                               "oder in einen anderen Ordner zu speichern.\n")
                                .arg(native(m_filepath)));
        return 1;
    }
    if (m_upgraded) {
        const auto answer = KVXMessage::warning(
            messageParent(), tr("Datei-Warnung"),
            tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nWenn Sie das "
               "Dokument "
               "jetzt speichern, wird es im aktuellen Dateiformat gespeichert.\nSie können das "
               "Dokument "
               "dann nicht mehr mit füheren Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return 1;
    }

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
            KVXMessage::critical(messageParent(), tr("Datenbankfehler"), commit.lastError().text());
            return 2;
        }
    }
    dropConnection(true);
    passes(SaveConnectionClosed);

    const QString oldPath = m_filepath;
    const QString oldWorkingCopy = m_workingCopyPath;
    const bool written = inPlace ? saveInPlace() : saveAs(newPath);
    if (!written) {
        // Nothing of the user's work is lost: the old file is whole and the
        // working copy is opened again as it was.
        m_filepath = oldPath;
        m_workingCopyPath = oldWorkingCopy;
        reopenWorkingCopy(true);
        return 2;
    }

    saveSettingsBackup();
    for (const QString &file : qAsConst(m_registeredTempFiles))
        QFile::remove(file);
    m_registeredTempFiles.clear();

    if (!reopenWorkingCopy(false))
        return 2;
    g_documentModified = false;
    return 0;
}

bool KVXDocument::reopenWorkingCopy(bool keepNewState)
{
    if (!passes(SaveReopening) || !openConnection(m_workingCopyPath)
        || !connectionIsOnLockedFile()) {
        const QString error = s_database.lastError().text();
        dropConnection(false);
        KVXMessage::critical(messageParent(), tr("Datenbankfehler"), error);
        return false;
    }
    m_valid = true;
    if (!keepNewState)
        m_new = false;
    ensureDocumentModels();
    emit documentOpened(this);
    return true;
}

// Writes the working copy to the target through a new file beside it that is
// renamed over the target, so the target is at every moment either the old or
// the new document.
bool KVXDocument::writeDocumentFile(const QString &target,
                                    const std::function<bool()> &beforeReplace,
                                    const std::function<void()> &undoBeforeReplace)
{
    QFile source(m_workingCopyPath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    ReplacingFile out(target);
    if (!out.open())
        return false;
    bool reported = false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if ((chunk.isEmpty() && source.error() != QFileDevice::NoError) || !out.write(chunk))
            return false;
        if (!reported) {
            reported = true;
            if (!passes(SaveFileWriting))
                return false;
        }
    }
    if (beforeReplace && !beforeReplace())
        return false;
    if (!passes(SaveFileCommitting) || !out.commit()) {
        out.cancel();
        if (undoBeforeReplace)
            undoBeforeReplace();
        return false;
    }
    return true;
}

bool KVXDocument::saveAs(const QString &newPath)
{
    m_filepath = newPath;
    const QString oldWorkingCopy = m_workingCopyPath;
    const QString newWorkingCopy = newPath + WorkingCopySuffix;
    // The working copy moves while the new file still waits beside the
    // target, so a failed move leaves an existing target untouched.
    const auto moveWorkingCopy = [&]() {
        if (!passes(SaveWorkingCopyMoving) || !QFile::rename(oldWorkingCopy, newWorkingCopy))
            return false;
        if (followWorkingCopy(newWorkingCopy))
            return true;
        if (QFile::rename(newWorkingCopy, oldWorkingCopy))
            followWorkingCopy(oldWorkingCopy);
        return false;
    };
    const auto moveBack = [&]() {
        if (QFile::rename(newWorkingCopy, oldWorkingCopy))
            followWorkingCopy(oldWorkingCopy);
    };
    if (!writeDocumentFile(newPath, moveWorkingCopy, moveBack)) {
        KVXMessage::critical(messageParent(), tr("Dateifehler"),
                             tr("Fehler beim Kopieren der Working Copy Datei."));
        return false;
    }
    QFile::setPermissions(newWorkingCopy, UserOnly);
    m_workingCopyPath = newWorkingCopy;
    return true;
}

bool KVXDocument::saveInPlace()
{
    if (m_filepath.isEmpty()) {
        KVXMessage::critical(messageParent(), tr("interner Fehler"), tr("Dateiname fehlt."));
        return false;
    }
    setWaitCursor();
    // A value that is no number counts as absent, not as "no backups".
    bool isNumber = false;
    int generations = CWjSettings().value(WjKey::NumberOfBackups, 5).toInt(&isNumber);
    if (!isNumber)
        generations = 5;
    if (generations > 0) {
        rotateBackups(generations);
        passes(SaveBackupsRotated);
        const QString backup = backupName(m_filepath, 0);
        // The document file is only ever replaced by renaming a new file over
        // it, never written in place, so a second name for the old file is as
        // good a backup as a copy, without writing the whole file again. The
        // name goes to the file itself, not to a symbolic link in front of it:
        // the link would show the new content once the file is replaced.
        bool copied = ::linkat(AT_FDCWD, QFile::encodeName(m_filepath).constData(), AT_FDCWD,
                               QFile::encodeName(backup).constData(), AT_SYMLINK_FOLLOW)
                == 0
            || QFile::copy(m_filepath, backup);
        if (!passes(SaveBackupWritten))
            copied = false;
        if (!copied) {
            restoreCursor();
            KVXMessage::warning(
                messageParent(), tr("Dateifehler"),
                tr("Kopieren der Backup-Datei\n%1\n fehlgeschlagen.").arg(native(m_filepath)));
            setWaitCursor();
        }
    }
    if (!writeDocumentFile(m_filepath)) {
        restoreCursor();
        KVXMessage::warning(
            messageParent(), tr("Dateifehler"),
            tr("Kopieren der Datei\n%1\n fehlgeschlagen.").arg(native(m_workingCopyPath)));
        return false;
    }
    restoreCursor();
    return true;
}

void KVXDocument::rotateBackups(int generations)
{
    const QString oldest = backupName(m_filepath, generations - 1);
    if (QFileInfo::exists(oldest) && !QFile::remove(oldest))
        KVXMessage::warning(
            messageParent(), tr("Dateifehler"),
            tr("Löschen der Backup-Datei\n%1\n fehlgeschlagen.").arg(native(oldest)));
    for (int k = generations - 1; k >= 1; --k) {
        const QString from = backupName(m_filepath, k - 1);
        if (QFileInfo::exists(from) && !QFile::rename(from, backupName(m_filepath, k)))
            KVXMessage::warning(
                messageParent(), tr("Dateifehler"),
                tr("Umbenennen der Backup-Datei\n%1\n fehlgeschlagen.").arg(native(from)));
    }
}

bool KVXDocument::saveSettingsBackup()
{
    if (!s_settingsFileWriter)
        return true;
    // The per-user data folder of the program, whatever the running binary is called.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QLatin1Char('/') + Wj::OrganisationName + QLatin1Char('/') + Wj::ApplicationName;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        KVXMessage::critical(
            nullptr, tr("Fehler"),
            tr("Ordner %1 \nzum Speichern der Einstellungen konnte nicht angelegt werden!")
                .arg(folder));
        return false;
    }
    const QString base = QDir(folder).absoluteFilePath(QStringLiteral("WJT-Settings"));
    QFile::remove(settingsCopyName(base, 12));
    for (int k = 11; k >= 1; --k)
        QFile::rename(settingsCopyName(base, k), settingsCopyName(base, k + 1));
    const QString newest = settingsCopyName(base, 1);
    {
        // The settings may carry personal data: the copy is the user's alone
        // from its first byte (the writer keeps an existing file's rights).
        // Whatever still has the name after the rotation (a planted link, say)
        // is never written through.
        QFile file(newest);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.setPermissions(UserOnly);
    }
    return s_settingsFileWriter(newest);
}

// ---------------------------------------------------------------------------
// Close

bool KVXDocument::close()
{
    if (!m_valid)
        return false;
    emit documentClosed(this);
    m_valid = false;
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
    releaseWorkingCopy(true);
    if (nameTaken(m_workingCopyPath)) {
        KVXMessage::warning(
            messageParent(), tr("Dateifehler"),
            tr("Löschen der Datei\n%1\n fehlgeschlagen.").arg(native(m_workingCopyPath)));
        return false;
    }
    return true;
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
        qDebug() << commit.lastError();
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

void KVXDocument::refuseExhaustedCounter(const QString &table, qint64 counter)
{
    KVXMessage::critical(messageParent(), tr("Nummernvergabe"),
                         tr("Der Zähler der Tabelle %1 steht auf %2; es kann keine weitere Zeile "
                            "angelegt werden.\nDas Dokument ist beschädigt oder wurde "
                            "verändert. Legen Sie eine neue Datei an.")
                             .arg(table)
                             .arg(counter));
}

// The next id of a table is free when its counter has room; the reason is
// shown when it has not.
bool KVXDocument::nextIdAvailable(const QString &table)
{
    QSqlQuery select(s_database);
    select.prepare(
        QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
    select.bindValue(QStringLiteral(":tablename"), table);
    if (!select.exec() || !select.next())
        return true;
    const qint64 counter = select.value(0).toLongLong();
    if (idCounterHasRoom(counter))
        return true;
    refuseExhaustedCounter(table, counter);
    return false;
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
            refuseExhaustedCounter(table, counter);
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
    static const QStringList tables { QStringLiteral("entry_attendee"),
                                      QStringLiteral("entry_workforce"),
                                      QStringLiteral("entry_time_recording"),
                                      QStringLiteral("entry_progress"),
                                      QStringLiteral("entry_photo"),
                                      QStringLiteral("entry_task"),
                                      QStringLiteral("entry_constructionmeasure"),
                                      QStringLiteral("entry_constructionmaterial"),
                                      QStringLiteral("entry_scheduleddelivery"),
                                      QStringLiteral("entry_telephone_notice"),
                                      QStringLiteral("entry_concern"),
                                      QStringLiteral("entry_equipment") };
    return tables;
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

// ---------------------------------------------------------------------------
// Temporary files

QString KVXDocument::tempFileName(const QString &suffix) const
{
    QString folder = KVXTempDir::path();
    if (folder.isEmpty())
        folder = QDir::tempPath();
    for (;;) {
        QElapsedTimer ticks;
        ticks.start();
        QString name = QStringLiteral("%1/wjt_temp.%2.%3")
                           .arg(folder)
                           .arg(quint64(ticks.msecsSinceReference()))
                           .arg(QRandomGenerator::global()->bounded(RAND_MAX));
        if (!suffix.isNull())
            name += QLatin1Char('.') + suffix;
        if (!QFileInfo::exists(name))
            return name;
        QThread::msleep(500);
    }
}

QString KVXDocument::getFreeTempFile(const QString &suffix)
{
    const QString name = tempFileName(suffix);
    m_handedOutTempFiles.append(name);
    return name;
}

void KVXDocument::addTempFile(const QString &path)
{
    m_registeredTempFiles.append(path);
}

void KVXDocument::registerScriptObject(QScriptEngine *engine)
{
    if (!engine)
        return;
    // No parent: the engine alone decides when the object goes, so each
    // engine keeps its own object for as long as it runs.
    auto *facade = new KVXScriptDocument(this, nullptr);
    const QScriptValue object = engine->newQObject(facade, QScriptEngine::ScriptOwnership);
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
