// Every file the program writes beside the user's data, by the kinds the
// file-placing code lists: a link (to a file of the user's outside), a FIFO
// or a folder put at its name just before it is written is never written
// through, never waited for, and the file written is the user's alone. The
// document's own names beside it (backups, the parked backup) are planted
// before a save, from the names the backup turn-over gives them.
#include "app/kvxstartup.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxdocument.h"
#include "document/kvxsavedfingerprint.h"
#include "exchange/kvxcompleterexchange.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxmail.h"
#include "script/kvxphotoalbumdialog.h"
#include "tests/common/mailstub.h"
#include "tests/common/testservices.h"
#include "widgets/kvxfilelineedit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
using KVXFilePlacing::Beside;

// The outside file holds exactly these bytes before the writer runs and is compared whole
// afterwards, so an append, a truncation or a replacement shows alike.
const QByteArray VictimText("Der Text des Benutzers\n");
// Far beyond what any of these writes takes; a FIFO waited for is freed then.
const int BoundMs = 10000;

// Puts one entry at name and returns true only if the system made it. symlink, mkfifo and mkdir
// all fail where something already has the name, so the name must be free. A word other than
// "link" or "FIFO" makes a folder; victim matters for the link alone.
bool plant(const QString &planted, const QString &name, const QString &victim)
{
    const QByteArray path = QFile::encodeName(name);
    if (planted == QLatin1String("link"))
        return ::symlink(QFile::encodeName(victim).constData(), path.constData()) == 0;
    if (planted == QLatin1String("FIFO"))
        return ::mkfifo(path.constData(), 0600) == 0;
    return ::mkdir(path.constData(), 0700) == 0;
}

// What has the name now: what was planted there, or a plain file of the
// user's alone that replaced a link or a FIFO.
QString afterwards(const QString &planted, const QString &name)
{
    struct stat entry;
    // A writer that failed may take away the fresh folder of its own it
    // made for the file, with what was put in it.
    if (!QFileInfo::exists(QFileInfo(name).absolutePath()))
        return QStringLiteral("as planted");
    // lstat looks at the entry itself. stat would follow a planted link and report the victim, a
    // regular file, in its place.
    if (::lstat(QFile::encodeName(name).constData(), &entry) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(entry.st_mode))
        return planted == QLatin1String("link") ? QStringLiteral("as planted")
                                                : QStringLiteral("a link");
    if (S_ISFIFO(entry.st_mode))
        return planted == QLatin1String("FIFO") ? QStringLiteral("as planted")
                                                : QStringLiteral("a FIFO");
    if (S_ISDIR(entry.st_mode))
        return planted == QLatin1String("folder") && QDir(name).isEmpty()
            ? QStringLiteral("as planted")
            : QStringLiteral("a folder with something in it");
    // The replacement gets the same answer as the untouched entry, so the caller compares with one
    // string. The mask drops the file type and keeps all permission bits: 0600 passes, while 0644
    // gives "a file of mode 644".
    if (S_ISREG(entry.st_mode))
        return (entry.st_mode & 07777) == 0600
            ? QStringLiteral("as planted")
            : QStringLiteral("a file of mode %1").arg(entry.st_mode & 07777, 0, 8);
    return QStringLiteral("something else");
}

// Frees a writer that waits at a FIFO once the bound has passed.
class FifoWatch
{
public:
    // For a link or a folder the watch stays idle: watch() starts no thread and finish() returns
    // true at once, so callers need not tell the cases apart.
    explicit FifoWatch(const QString &planted)
        : m_active(planted == QLatin1String("FIFO"))
    {
    }
    void watch(const QByteArray &name)
    {
        // One watch serves one FIFO; a further call while the thread is there is ignored, since
        // assigning to a joinable std::thread ends the program.
        if (!m_active || m_thread.joinable())
            return;
        // The name is captured by value, because the thread may outlive the caller's byte array.
        m_thread = std::thread([this, name]() {
            // The bound is slept in steps of 20 ms, at most 500 of them, so that finish() is
            // answered within about one step instead of after the full ten seconds.
            for (int waited = 0; waited < BoundMs && !m_done; waited += 20)
                QThread::msleep(20);
            if (m_done)
                return;
            m_freed = true;
            // Opened for both directions, the descriptor is the missing partner for a blocked
            // reader as well as for a blocked writer. O_NONBLOCK keeps this thread from getting
            // stuck there itself.
            const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            // The descriptor stays open for a moment so that the blocked open can return before
            // the partner is gone again.
            QThread::msleep(500);
            if (fd >= 0)
                ::close(fd);
        });
    }
    // True if the FIFO never had to be freed. m_done must be set before the join, or the join
    // would sit out the rest of the bound. A second call finds no thread to join and gives the
    // same answer, which lets the destructor call it too.
    bool finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        return !m_freed;
    }
    // A failed QVERIFY returns from the test early; a std::thread still joinable when destroyed
    // would then end the whole program.
    ~FifoWatch() { finish(); }

private:
    bool m_active;
    // Both flags are shared between the test's thread and the watching one, hence atomic.
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_freed { false };
    std::thread m_thread;
};
} // namespace

// Qt Test calls init() and cleanup() around each data row, so what one row plants in the temporary
// folder cannot meet the next.
class TstFilesBesideData : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingIsWrittenThrough_data();
    void nothingIsWrittenThrough();
    void documentNamesAreNeverWrittenThrough_data();
    void documentNamesAreNeverWrittenThrough();

private:
    // Runs the writer of the kind once; false where it could not even start.
    bool runWriter(Beside kind);

    // Owned here: made anew in init(), deleted in cleanup().
    QTemporaryDir *m_dir = nullptr;
    QByteArray m_oldPath;
};

void TstFilesBesideData::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("outside")));
    m_oldPath = qgetenv("PATH");
    // The folder goes in front, so that a search of PATH for xdg-email finds the stub before an
    // installed one; the old entries stay for other programs.
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))) + ':' + m_oldPath);
    KvxTest::writeMailStub(m_dir->filePath(QStringLiteral("bin/xdg-email")),
                           m_dir->filePath(QStringLiteral("arguments")), 0);
    // A number of backups left in the settings would change which backup names a save uses.
    QSettings().remove(QStringLiteral("file/NumberOfBackups"));
    for (const QString &folder :
         { KVXSavedFingerprint::notesFolder(), KVXDocument::settingsBackupFolder() }) {
        // The link is asked about first because exists() follows it and says false for one whose
        // target is gone, which would leave it in place. remove() takes away the link, not its
        // target.
        if (QFileInfo(folder).isSymLink())
            QVERIFY(QFile::remove(folder));
        QVERIFY(!QFileInfo::exists(folder) || QDir(folder).removeRecursively());
    }
}

void TstFilesBesideData::cleanup()
{
    // The recorder refers to local variables of the test function and must not outlast them.
    KVXFilePlacing::setWriteRecorder(nullptr);
    qputenv("PATH", m_oldPath);
    // After a failure the folder stays on disk, so that what was planted and written can be looked
    // at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

// Kinds written by the same action share a case; the caller's recorder picks out the one it wants.
// The writes run in the ordinary way, through the program's own entry points.
bool TstFilesBesideData::runWriter(Beside kind)
{
    switch (kind) {
    case Beside::SavedNote:
    case Beside::SettingsSafetyCopy: {
        // A save leaves both.
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXDocument document;
        if (document.newDocument().isError())
            return false;
        const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
        // The document is saved whatever happens to the files beside it.
        const KVXError saved = document.save(file);
        Q_UNUSED(saved);
        // An error from save() is passed over, but the document must close and its file must be
        // whole: trouble beside the data may not cost the data.
        return document.close().isOk() && KVXDocument::isWholeDatabaseFile(file);
    }
    case Beside::MailCopy: {
        QFile pdf(m_dir->filePath(QStringLiteral("bericht.pdf")));
        if (!pdf.open(QIODevice::WriteOnly) || pdf.write("%PDF-1.4 Bericht\n") <= 0)
            return false;
        pdf.close();
        KVXMail::Message message;
        message.subject = QStringLiteral("Bericht");
        message.attachmentPath = pdf.fileName();
        message.attachmentName = QStringLiteral("Bericht.pdf");
        message.attachmentFolder = m_dir->filePath(QStringLiteral("mail"));
        if (!QDir().mkpath(message.attachmentFolder))
            return false;
        // No result is asked for; the caller judges by what it then finds at the name and outside.
        KVXMail::send(message);
        return true;
    }
    case Beside::AlbumCopy:
    case Beside::AlbumPage: {
        const QString picture
            = KVXTempDir::createFile(QStringLiteral("bild-"), QStringLiteral(".jpg"));
        const QString page
            = KVXTempDir::createFile(QStringLiteral("album-"), QStringLiteral(".html"));
        QFile pictureFile(picture);
        QFile pageFile(page);
        // The empty names are ruled out before either file is opened.
        if (picture.isEmpty() || page.isEmpty() || !pictureFile.open(QIODevice::WriteOnly)
            || !pageFile.open(QIODevice::WriteOnly))
            return false;
        pictureFile.write("JPEG");
        // Only the page's URL is handed over below, so the img tag is what names the picture; the
        // encoded file URL keeps special characters in the path valid.
        pageFile.write(QByteArray("<html><img src=\"") + QUrl::fromLocalFile(picture).toEncoded()
                       + "\"></html>");
        pictureFile.close();
        pageFile.close();
        KVXPhotoAlbumDialog::handOver(QUrl::fromLocalFile(page));
        return true;
    }
    case Beside::AttachmentCounter:
    case Beside::AttachmentCopy: {
        // An attachment made through the cell's field.
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXFileDialog::Recorder files;
        KVXDocument document;
        const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
        if (document.newDocument().isError() || document.save(file).isError())
            return false;
        QFile plan(m_dir->filePath(QStringLiteral("plan.pdf")));
        if (!plan.open(QIODevice::WriteOnly) || plan.write("%PDF-1.4 Plan\n") <= 0)
            return false;
        plan.close();
        // The answer must be queued before the click that asks for a file.
        files.queueAnswer(plan.fileName());
        bool attached = false;
        {
            // The field holds a pointer to the document, so the inner block ends it before the
            // document is closed.
            KVXFileLineEdit field(&document, nullptr, false);
            field.chooseButton()->click();
            attached = !field.text().isEmpty();
        }
        // close() stands first, so the document is closed even where nothing was attached.
        return document.close().isOk() && attached;
    }
    case Beside::UserDictionary: {
        const QString program = m_dir->filePath(QStringLiteral("Dictionaries"));
        const QString data = m_dir->filePath(QStringLiteral("data"));
        if (!QDir().mkpath(program) || !QDir().mkpath(data))
            return false;
        QFile words(program + QStringLiteral("/kvx_userDict_de_DE.txt"));
        if (!words.open(QIODevice::WriteOnly) || words.write("Bautagebuch\n") <= 0)
            return false;
        words.close();
        // An empty answer counts as not run, also where a folder has the new name.
        return !KVXStartup::adoptUserDictionary(words.fileName(),
                                                data + QStringLiteral("/kvx_userDict_de_DE.txt"))
                    .isEmpty();
    }
    case Beside::SuggestionTexts: {
        const QString dropbox = m_dir->filePath(QStringLiteral("Dropbox/Werkjournal"));
        if (!QDir().mkpath(dropbox))
            return false;
        // Refused where a folder has the name; the sync goes on without it.
        const bool exported = KVXCompleterExchange::exportTexts(dropbox);
        Q_UNUSED(exported);
        return true;
    }
    // The count is no kind of its own and ends in the false below. With no default label, a
    // compiler can warn of a kind that has no case here.
    case Beside::KindCount:
        break;
    }
    return false;
}

void TstFilesBesideData::nothingIsWrittenThrough_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("planted");
    // A kind added to the enumeration gets its three rows by itself, and they fail until
    // runWriter() has a case that reaches it.
    for (int kind = 0; kind < int(Beside::KindCount); ++kind)
        for (const char *planted : { "link", "FIFO", "folder" })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                QLatin1String(KVXFilePlacing::besideName(Beside(kind))), QLatin1String(planted))))
                << kind << QString::fromLatin1(planted);
}

// The name is not known beforehand: the recorder learns it from the placing code, plants the entry
// there at that moment and lets the write go on.
void TstFilesBesideData::nothingIsWrittenThrough()
{
    QFETCH(int, kind);
    QFETCH(QString, planted);
    const QString victim = m_dir->filePath(QStringLiteral("outside/victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(VictimText);
    }
    QString name;
    bool plantedThere = false;
    FifoWatch watch(planted);
    KVXFilePlacing::setWriteRecorder([&](Beside written, const QByteArray &path) {
        // Only the first write of the wanted kind is used. A later one would overwrite the name
        // noted and try to plant a second time.
        if (written != Beside(kind) || !name.isEmpty())
            return;
        name = QFile::decodeName(path);
        plantedThere = plant(planted, name, victim);
        watch.watch(path);
    });
    QElapsedTimer clock;
    clock.start();
    const bool ran = runWriter(Beside(kind));
    const qint64 took = clock.elapsed();
    // Asked after the clock is read, so the join does not count as the writer's time.
    const bool waitedFor = !watch.finish();
    KVXFilePlacing::setWriteRecorder(nullptr);
    // These two checks come first: unless the name was reached and the entry planted, the later
    // ones would prove nothing.
    QVERIFY2(!name.isEmpty(), "the writer never reached the file-placing code");
    QVERIFY2(plantedThere, qPrintable(name));
    // A writer that was freed has also used up the bound, so this stands before the time check to
    // name the real cause.
    QVERIFY2(!waitedFor, qPrintable(QStringLiteral("waited at the FIFO %1").arg(name)));
    QVERIFY2(took < BoundMs, qPrintable(QString::number(took)));
    QVERIFY(ran);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), VictimText);
    // The listing also catches a new file put beside the victim, which its unchanged text would
    // not show.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("outside")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList { QStringLiteral("victim.txt") });
    QCOMPARE(afterwards(planted, name), QStringLiteral("as planted"));
    // Nothing of the write is left beside the name.
    const QStringList left = QDir(QFileInfo(name).absolutePath())
                                 .entryList({ QStringLiteral("*.~kvxdesk-*") },
                                            QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

void TstFilesBesideData::documentNamesAreNeverWrittenThrough_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("planted");
    for (const char *which : { "newest backup", "second backup", "parked backup" })
        for (const char *planted : { "link", "FIFO", "folder" })
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(QLatin1String(which), QLatin1String(planted))))
                << QString::fromLatin1(which) << QString::fromLatin1(planted);
}

// The document's backups are placed by the save itself; a link, a FIFO or a
// folder at their names is never written through, nor waited for.
void TstFilesBesideData::documentNamesAreNeverWrittenThrough()
{
    QFETCH(QString, which);
    QFETCH(QString, planted);
    const QString file = m_dir->filePath(QStringLiteral("p.wj2"));
    const QString victim = m_dir->filePath(QStringLiteral("outside/victim.txt"));
    {
        QFile out(victim);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(VictimText);
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    QVERIFY(document.newDocument().isOk());
    QVERIFY(!document.save(file).isError());
    // These names follow from the document's path alone, so the entry can be planted between two
    // saves without a recorder.
    const QString name = which == QLatin1String("newest backup")
        ? KVXBackupTurnOver::backupName(file, 0)
        : which == QLatin1String("second backup") ? KVXBackupTurnOver::backupName(file, 1)
                                                  : KVXBackupTurnOver::parkedBackupName(file);
    // The first save may have left a file here, and planting needs a free name. Nothing to remove
    // is fine, so the result is not asked for.
    QFile::remove(name);
    QVERIFY(plant(planted, name, victim));
    FifoWatch watch(planted);
    watch.watch(QFile::encodeName(name));
    QElapsedTimer clock;
    clock.start();
    // The second save starts from what the first left at the backup names, so the turn-over is
    // tried on that state as well.
    for (int round = 0; round < 2; ++round)
        QVERIFY(!document.save().isError());
    const qint64 took = clock.elapsed();
    QVERIFY(document.close().isOk());
    // The answer is true when nobody had to be freed, the reverse of waitedFor in the other test.
    QVERIFY2(watch.finish(), qPrintable(QStringLiteral("waited at the FIFO %1").arg(name)));
    QVERIFY2(took < BoundMs, qPrintable(QString::number(took)));
    QFile in(victim);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), VictimText);
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("outside")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList { QStringLiteral("victim.txt") });
}

KVX_TEST_MAIN_SERVICES(TstFilesBesideData, KvxTest::DocumentApp)

#include "tst_filesbesidedata.moc"
