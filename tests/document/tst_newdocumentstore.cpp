// A new document's store until its first save: outside the run's temporary
// folder, held while its document lives, left where a run ends without
// closing it; what the next start finds of it holds work or goes.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <QStandardPaths>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// A file system that is full, for the folders given: every write into a file
// under them fails with ENOSPC, as on a small device filled up. These stand
// in front of the C library's (SQLite writes through them) and pass every
// other write on.
namespace FullDisk {
QStringList &roots()
{
    static QStringList folders;
    return folders;
}

bool refuses(int fd)
{
    if (roots().isEmpty())
        return false;
    char path[4096];
    const ssize_t size = ::readlink(
        QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path, sizeof path - 1);
    if (size <= 0)
        return false;
    const QString name = QFile::decodeName(QByteArray(path, int(size)));
    for (const QString &root : roots()) {
        if (name.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

template<typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}
} // namespace FullDisk

extern "C" {
ssize_t write(int fd, const void *data, size_t size)
{
    if (FullDisk::refuses(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return FullDisk::next<ssize_t (*)(int, const void *, size_t)>("write")(fd, data, size);
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t offset)
{
    if (FullDisk::refuses(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return FullDisk::next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite")(fd, data, size,
                                                                                   offset);
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset)
{
    if (FullDisk::refuses(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return FullDisk::next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64")(
        fd, data, size, offset);
}
}

namespace {
const QString ProgramFolder = QStringLiteral("/Tarnholm - Software/Werkjournal/new-documents");

// The folders of new documents in the order they are tried.
QString dataStores()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + ProgramFolder;
}

QString stateStores()
{
    QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + ProgramFolder;
}

QString temporaryStores()
{
    return QDir::tempPath() + QStringLiteral("/~kvxdesk-new-documents-")
        + QString::number(::geteuid());
}

// What typing does to the store, seen as a file system with coarse times
// sees it (two seconds on FAT, a second on some shares), or as any commit
// that lands within the clock's tick and keeps the size: the store's
// modification time stays as it was. "taken back" types the word and then
// the empty text again, so that the store holds what it started with.
enum class Typing { Nothing, Word, WordTakenBack };

void typeIntoWeather(KVXDocument &document, Typing typing)
{
    if (typing == Typing::Nothing)
        return;
    const QByteArray store = QFile::encodeName(document.filepath_working_copy());
    struct stat before;
    QCOMPARE(::stat(store.constData(), &before), 0);
    KVXSqlTableModel *reports = document.modelEntryAll();
    const QModelIndex weather
        = reports->index(0, reports->fieldIndex(QStringLiteral("env_weather1")));
    const QVariant was = reports->data(weather, Qt::EditRole);
    QVERIFY(reports->setData(weather, QStringLiteral("Wetter")));
    QVERIFY(reports->submitAll());
    if (typing == Typing::WordTakenBack) {
        QVERIFY(reports->setData(weather, was));
        QVERIFY(reports->submitAll());
    }
    struct stat after;
    QCOMPARE(::stat(store.constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    const struct timespec times[2] = { after.st_atim, before.st_mtim };
    QCOMPARE(::utimensat(AT_FDCWD, store.constData(), times, 0), 0);
}

// The rows of a test over what typing does, the one where nothing is typed
// named as given.
void typingRows(const char *nothing)
{
    QTest::addColumn<int>("typing");
    QTest::newRow(nothing) << int(Typing::Nothing);
    QTest::newRow("a word in the weather") << int(Typing::Word);
    QTest::newRow("a word typed and taken back") << int(Typing::WordTakenBack);
}

// A new document, typed into as the row says; its store.
void newDocumentTyped(KVXDocument &document, Typing typing, QString *store)
{
    KVX_VERIFY_OK(document.newDocument());
    *store = document.filepath_working_copy();
    typeIntoWeather(document, typing);
}
} // namespace

class TstNewDocumentStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void leftStoreOfferedWhereItHoldsWork_data();
    void leftStoreOfferedWhereItHoldsWork();
    void takenUpStoreIsTheNewDocument();
    void journalCountsOnlyWhenHot_data();
    void journalCountsOnlyWhenHot();
    void untouchedStoreGoesAtTheRunsEnd_data();
    void untouchedStoreGoesAtTheRunsEnd();
    void storeChangedByAnotherProgramIsOffered();
    void fullFolderHandsOnToTheNext_data();
    void fullFolderHandsOnToTheNext();
    void cleanup();

private:
    void clearLeft();
};

void TstNewDocumentStore::clearLeft()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        QVERIFY(KVXDocument::discardNewDocument(store));
}

void TstNewDocumentStore::init()
{
    clearLeft();
}

// A run that ends without closing its new document (leave(), as a kill
// leaves it) leaves the store; one the run typed nothing into goes at the
// next look without a word, one with a change is offered. While a run
// holds it, nobody else does either.
void TstNewDocumentStore::leftStoreOfferedWhereItHoldsWork_data()
{
    typingRows("nothing typed");
}

void TstNewDocumentStore::leftStoreOfferedWhereItHoldsWork()
{
    QFETCH(int, typing);
    const bool typed = Typing(typing) != Typing::Nothing;
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    QString store;
    newDocumentTyped(document, Typing(typing), &store);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFileInfo(store).isFile());
    QVERIFY2(!store.startsWith(QDir::tempPath()), qPrintable(store));
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList());
    QVERIFY(!KVXDocument::discardNewDocument(store));
    QVERIFY(QFileInfo(store).isFile());

    document.leave();
    QCOMPARE(KVXDocument::leftNewDocuments(), typed ? QStringList { store } : QStringList());
    QCOMPARE(QFileInfo(store).isFile(), typed);
}

// Taken up, the store is the new document with its work unsaved; closed,
// it goes as a new document's store does.
void TstNewDocumentStore::takenUpStoreIsTheNewDocument()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QString store;
    {
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        store = document.filepath_working_copy();
        KVXSqlTableModel *reports = document.modelEntryAll();
        QVERIFY(
            reports->setData(reports->index(0, reports->fieldIndex(QStringLiteral("env_weather1"))),
                             QStringLiteral("Wetter")));
        QVERIFY(reports->submitAll());
        document.leave();
    }
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });
    KVXDocument document;
    KVX_VERIFY_OK(document.takeUpNewDocument(store));
    QVERIFY(document.state_new());
    QVERIFY(document.filepath().isEmpty());
    QVERIFY(document.hasUnsavedChanges());
    QCOMPARE(document.modelEntryAll()->fieldData(0, QStringLiteral("env_weather1")).toString(),
             QStringLiteral("Wetter"));
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList());
    KVX_VERIFY_OK(document.close());
    QVERIFY(!QFileInfo::exists(store));
}

// A journal beside a store left untouched: SQLite's exclusive locking keeps
// one with a zeroed header beside every store it wrote, which is no cut
// commit; only a hot one (its header not zeroed) is, and keeps the store
// for the offer.
void TstNewDocumentStore::journalCountsOnlyWhenHot_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<bool>("offered");
    QTest::newRow("zeroed header") << QByteArray(512, '\0') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("hot") << QByteArray::fromHex("d9d505f920a163d7") + QByteArray(504, '\0') << true;
}

void TstNewDocumentStore::journalCountsOnlyWhenHot()
{
    QFETCH(QByteArray, journal);
    QFETCH(bool, offered);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QString store;
    {
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        store = document.filepath_working_copy();
        document.leave();
    }
    QFile side(store + QStringLiteral("-journal"));
    QVERIFY(side.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(side.write(journal), qint64(journal.size()));
    side.close();
    QCOMPARE(KVXDocument::leftNewDocuments(), offered ? QStringList { store } : QStringList());
    QCOMPARE(QFileInfo::exists(store), offered);
    QCOMPARE(QFileInfo::exists(side.fileName()), offered);
}

// At a run's end the store of a new document that nothing went into goes
// with its side files; one holding a word stays for the offer, and so does
// a document that is no new one.
void TstNewDocumentStore::untouchedStoreGoesAtTheRunsEnd_data()
{
    typingRows("untouched");
}

void TstNewDocumentStore::untouchedStoreGoesAtTheRunsEnd()
{
    QFETCH(int, typing);
    const bool typed = Typing(typing) != Typing::Nothing;
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    QString store;
    newDocumentTyped(document, Typing(typing), &store);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(document.removeUntouchedNewDocument(), !typed);
    QCOMPARE(document.state_valid(), typed);
    const QFileInfo info(store);
    QCOMPARE(QDir(info.path())
                 .entryList({ info.fileName() + QLatin1Char('*') },
                            QDir::AllEntries | QDir::Hidden | QDir::System)
                 .isEmpty(),
             !typed);
    if (typed)
        KVX_VERIFY_OK(document.close());
}

// A left store that another program wrote into (a row changed in place, its
// size and time put back) still carries the mark of its start; what it holds
// is no longer that start, and it is offered.
void TstNewDocumentStore::storeChangedByAnotherProgramIsOffered()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QString store;
    {
        KVXDocument document;
        KVX_VERIFY_OK(document.newDocument());
        store = document.filepath_working_copy();
        document.leave();
    }
    const QByteArray name = QFile::encodeName(store);
    struct stat before;
    QCOMPARE(::stat(name.constData(), &before), 0);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int changed
        = sqlite3_exec(db, "UPDATE entry SET env_weather1 = 'Wetter'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QCOMPARE(changed, SQLITE_OK);
    struct stat after;
    QCOMPARE(::stat(name.constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    const struct timespec times[2] = { after.st_atim, before.st_mtim };
    QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });
    QVERIFY(KVXDocument::discardNewDocument(store));
}

void TstNewDocumentStore::cleanup()
{
    FullDisk::roots().clear();
}

// A folder of new documents whose disk is full hands the store on to the
// next (the state folder, then the temporary folder), and the user learns
// which folder was full and where the document is kept, and what the
// temporary folder does not keep; where every folder is full, the words
// name each and why. Nothing is left in a full folder.
void TstNewDocumentStore::fullFolderHandsOnToTheNext_data()
{
    QTest::addColumn<QStringList>("full");
    QTest::addColumn<QString>("keptIn");
    QTest::newRow("data folder full") << QStringList { dataStores() } << stateStores();
    QTest::newRow("data and state folders full")
        << QStringList { dataStores(), stateStores() } << temporaryStores();
    QTest::newRow("every folder full")
        << QStringList { dataStores(), stateStores(), temporaryStores() } << QString();
}

void TstNewDocumentStore::fullFolderHandsOnToTheNext()
{
    QFETCH(QStringList, full);
    QFETCH(QString, keptIn);
    for (const QString &folder : full)
        QVERIFY(QDir().mkpath(folder));
    FullDisk::roots() = full;
    KVXDocument document;
    const KVXError made = document.newDocument();
    FullDisk::roots().clear();
    QString words = made.isError() ? made.fullText() : QString();
    for (const KVXError &told : document.unheard().told())
        words += told.fullText();
    for (const QString &folder : full) {
        QVERIFY2(words.contains(QDir::toNativeSeparators(folder)), qPrintable(words));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    QCOMPARE(words.count(QStringLiteral("der Datenträger ist voll")), full.size());
    if (keptIn.isEmpty()) {
        QVERIFY(made.isError());
        QVERIFY(!document.state_valid());
        return;
    }
    KVX_VERIFY_OK(made);
    QCOMPARE(QFileInfo(document.filepath_working_copy()).absolutePath(), keptIn);
    QVERIFY2(words.contains(QDir::toNativeSeparators(keptIn)), qPrintable(words));
    QCOMPARE(words.contains(QStringLiteral("Neustart")), keptIn == temporaryStores());

    // A new document there like any other: worked on, left, offered.
    typeIntoWeather(document, Typing::Word);
    document.leave();
    const QStringList left = KVXDocument::leftNewDocuments();
    QCOMPARE(left.size(), 1);
    QCOMPARE(QFileInfo(left.first()).absolutePath(), keptIn);
    QVERIFY(KVXDocument::discardNewDocument(left.first()));
}

KVX_TEST_MAIN(TstNewDocumentStore, KvxTest::DocumentApp)

#include "tst_newdocumentstore.moc"
