// The one writer of whole files under names the user chose: a link at the
// name is replaced, never written through (dangling or not); the rights of
// a replaced file are kept, a new file gets the umask's; the part file is
// private, named as the program's own, gone when the write is dropped, and
// left by a killed run for the sweep. And a rule over the sources: no write
// to a chosen name goes past it.
#include "platform/kvxfileplacing.h"
#include "platform/kvxownnames.h"
#include "platform/kvxownsweep.h"
#include "tests/common/forkedchild.h"
#include "tests/common/sourcetexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
    file.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

struct stat lstatOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// The names in the folder other than the ones given.
QStringList othersIn(const QString &folder, const QStringList &known)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    for (const QString &name : known)
        names.removeAll(name);
    return names;
}

// --- the rule over the sources ---------------------------------------------

QString codeOnly(const QString &line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && line.midRef(i, 2) == QLatin1String("//")) {
            return line.left(i);
        }
    }
    return line;
}

// The lines of the sources that write a whole file under a name past the
// one writer: a QSaveFile (it writes through a link at the name), a PDF
// writer or printer given a name that is not the writer's part file, and a
// rename over a name outside the placing and the document's own store; and
// a umask set anywhere but where start-up reads it.
QStringList chosenNameOffenders(const QMap<QString, QStringList> &sources)
{
    const QRegularExpression saveFile(QStringLiteral("\\bQSaveFile\\b"));
    const QRegularExpression byName(QStringLiteral(
        "(\\bQPdfWriter\\s+\\w+\\s*\\(|\\bsetOutputFileName\\s*\\(|\\bnewPdfPrinter\\s*\\()"
        "\\s*([^;]*)"));
    const QRegularExpression replace(QStringLiteral("\\bKVXFilePlacing::replace\\s*\\("));
    // The umask is read by setting it: once, at start-up, by the placing.
    const QRegularExpression umask(QStringLiteral("(^|[^\\w])(::)?umask\\s*\\("));
    const QRegularExpression partOrNone(
        QStringLiteral("^(\\w+(\\.|->))?partPath\\(\\)\\)|^QString\\(\\)\\)|^\\)"));
    QStringList offenders;
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        const QString &file = it.key();
        // The printer maker of the script printouts hands on the name its
        // callers give (checked at the call), and the print dialog's seam
        // stands in for the dialog, whose own file goes where Qt puts it.
        const bool handsOn = file == QLatin1String("script/print/printqtjob.cpp")
            || file == QLatin1String("core/kvxprintdialogseam.cpp");
        const bool store = file.startsWith(QLatin1String("platform/"))
            || file.startsWith(QLatin1String("document/"));
        for (int i = 0; i < it.value().size(); ++i) {
            const QString code = codeOnly(it.value().at(i));
            bool offends = saveFile.match(code).hasMatch()
                || (!store && replace.match(code).hasMatch())
                || (file != QLatin1String("platform/kvxfileplacing.cpp")
                    && umask.match(code).hasMatch());
            const QRegularExpressionMatch named = byName.match(code);
            if (named.hasMatch() && !handsOn
                && !named.captured(2).startsWith(QLatin1String("const "))
                && !partOrNone.match(named.captured(2).trimmed()).hasMatch())
                offends = true;
            if (offends)
                offenders << QStringLiteral("%1:%2: %3").arg(file).arg(i + 1).arg(code.trimmed());
        }
    }
    return offenders;
}

} // namespace

class TstSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void linkAtTheName_data();
    void linkAtTheName();
    void namesNeverReplaced_data();
    void namesNeverReplaced();
    void droppedWriteLeavesNothing();
    void killedWritersPartIsSwept();
    void writersToChosenNamesGoThroughTheSaveFile();
    void chosenNameRuleFindsWrites_data();
    void chosenNameRuleFindsWrites();
};

// What has the name decides the file's rights and what becomes of it; a
// file a link leads to, in another folder, never changes.
void TstSaveFile::linkAtTheName_data()
{
    QTest::addColumn<QString>("atName"); // "link", "dangling", "file", "none"
    QTest::newRow("link to another folder's file") << "link";
    QTest::newRow("dangling link into another folder") << "dangling";
    QTest::newRow("plain file of mode 0640") << "file";
    QTest::newRow("nothing") << "none";
}

void TstSaveFile::linkAtTheName()
{
    QFETCH(QString, atName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Ziel"));
    const QString elsewhere = dir.filePath(QStringLiteral("Anderswo"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = folder + QStringLiteral("/Bericht.pdf");
    const QString other = elsewhere + QStringLiteral("/fremd.pdf");
    const QString missing = elsewhere + QStringLiteral("/neu.pdf");
    writeFile(other, "fremde Datei", 0600);
    if (atName == QLatin1String("link"))
        QCOMPARE(
            ::symlink(QFile::encodeName(other).constData(), QFile::encodeName(target).constData()),
            0);
    else if (atName == QLatin1String("dangling"))
        QCOMPARE(::symlink(QFile::encodeName(missing).constData(),
                           QFile::encodeName(target).constData()),
                 0);
    else if (atName == QLatin1String("file"))
        writeFile(target, "alte Fassung", 0640);

    KVXFilePlacing::SaveFile file(target);
    QVERIFY(file.open());
    // Private while it is written, beside the name, under a name of the
    // program's own that stands for the target.
    const QString part = file.partPath();
    QCOMPARE(QFileInfo(part).absolutePath(), folder);
    const KVXOwnNames::Named named = KVXOwnNames::whatIs(QFileInfo(part).fileName());
    QCOMPARE(named.kind, KVXOwnNames::Kind::PlacingTemporary);
    QCOMPARE(named.target, QStringLiteral("Bericht.pdf"));
    QCOMPARE(lstatOf(part).st_mode & 07777, mode_t(0600));
    QVERIFY(file.write("neue Fassung"));
    QVERIFY(file.commit());

    const struct stat placed = lstatOf(target);
    QVERIFY(S_ISREG(placed.st_mode));
    QCOMPARE(readAll(target), QByteArray("neue Fassung"));
    const mode_t expected = atName == QLatin1String("file")
        ? mode_t(0640)
        : mode_t(0666 & ~KVXFilePlacing::umaskAtStart());
    QCOMPARE(placed.st_mode & 07777, expected);
    QCOMPARE(readAll(other), QByteArray("fremde Datei"));
    QCOMPARE(lstatOf(other).st_mode & 07777, mode_t(0600));
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(othersIn(folder, { QStringLiteral("Bericht.pdf") }), QStringList());
    QCOMPARE(othersIn(elsewhere, { QStringLiteral("fremd.pdf") }), QStringList());
}

// A folder or a FIFO at the name is no file to replace: refused before a
// byte is written, and nothing is left beside it.
void TstSaveFile::namesNeverReplaced_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<int>("error");
    QTest::newRow("folder") << false << int(EISDIR);
    QTest::newRow("FIFO") << true << int(EINVAL);
}

void TstSaveFile::namesNeverReplaced()
{
    QFETCH(bool, fifo);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Liste.csv"));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(target));
    KVXFilePlacing::SaveFile file(target);
    QVERIFY(!file.open());
    QCOMPARE(file.error(), error);
    QVERIFY(!file.commit());
    QCOMPARE(othersIn(dir.path(), { QStringLiteral("Liste.csv") }), QStringList());
    QCOMPARE(bool(S_ISFIFO(lstatOf(target).st_mode)), fifo);
}

// Dropped without a commit, a write takes its part file with it and the
// file under the name stays as it was.
void TstSaveFile::droppedWriteLeavesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Firmen.wjm"));
    writeFile(target, "alt", 0644);
    QString part;
    {
        KVXFilePlacing::SaveFile file(target);
        QVERIFY(file.open());
        part = file.partPath();
        QVERIFY(file.write("halb geschrieben"));
        QVERIFY(QFileInfo::exists(part));
    }
    QVERIFY(!QFileInfo::exists(part));
    QCOMPARE(readAll(target), QByteArray("alt"));
    QCOMPARE(othersIn(dir.path(), { QStringLiteral("Firmen.wjm") }), QStringList());
}

// A run killed while it writes leaves its part file: locked while the run
// lives, so that no sweep takes it from under a writer (in another PID
// namespace too), and taken by the sweep once the run is gone.
void TstSaveFile::killedWritersPartIsSwept()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Bericht 001.pdf"));
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = KvxTest::forkAlone();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        KVXFilePlacing::SaveFile file(target);
        const bool opened = file.open() && file.write("%PDF-1.4 halb");
        const char said = opened ? 'y' : 'n';
        if (::write(ready[1], &said, 1) != 1)
            ::_exit(2);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    QCOMPARE(::read(ready[0], &said, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(said, 'y');

    const QStringList parts = othersIn(dir.path(), {});
    QCOMPARE(parts.size(), 1);
    const KVXOwnNames::Named named = KVXOwnNames::whatIs(parts.first());
    QCOMPARE(named.kind, KVXOwnNames::Kind::PlacingTemporary);
    QCOMPARE(named.target, QStringLiteral("Bericht 001.pdf"));
    const QByteArray folder = QFile::encodeName(dir.path());
    // A live writer's part stays, even where its number says nothing here.
    QCOMPARE(KVXOwnSweep::removeStale(folder, KVXOwnNames::Kind::PlacingTemporary), 0);
    QVERIFY(QFileInfo::exists(dir.filePath(parts.first())));

    QCOMPARE(::kill(child, SIGKILL), 0);
    int status = 0;
    QVERIFY(KvxTest::waitForChild(child, &status));
    QCOMPARE(KVXOwnSweep::removeStale(folder, KVXOwnNames::Kind::PlacingTemporary), 1);
    QCOMPARE(othersIn(dir.path(), {}), QStringList());
    QVERIFY(!QFileInfo::exists(target));
}

void TstSaveFile::writersToChosenNamesGoThroughTheSaveFile()
{
    QMap<QString, QStringList> sources;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(KvxTest::programFolders());
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QVERIFY2(!it.value().isNull(), qPrintable(it.key()));
        sources.insert(it.key(), it.value().split(QLatin1Char('\n')));
    }
    QVERIFY(sources.size() > 50);
    QVERIFY(sources.contains(QStringLiteral("printout/cwjprintout.cpp")));
    const QStringList offenders = chosenNameOffenders(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

// The rule above catches what it should: each line here, in a file of a
// room, writes a file under a name past the writer.
void TstSaveFile::chosenNameRuleFindsWrites_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::newRow("save file") << "QSaveFile file(path);" << true;
    QTest::newRow("PDF writer by name") << "QPdfWriter writer(fileName);" << true;
    QTest::newRow("printer by name") << "printer->setOutputFileName(output_file);" << true;
    QTest::newRow("script printer by name")
        << "printer = print::adapter::PrintQTJob::newPdfPrinter(pdfFile);" << true;
    QTest::newRow("rename over a name")
        << "KVXFilePlacing::replace(QFile::encodeName(a), QFile::encodeName(b));" << true;
    QTest::newRow("umask read by setting it") << "const mode_t mask = ::umask(0);" << true;
    QTest::newRow("PDF writer into the part") << "QPdfWriter writer(file.partPath());" << false;
    QTest::newRow("printer into the part")
        << "printer->setOutputFileName(m_pdfFile->partPath());" << false;
    QTest::newRow("script printer into the part")
        << "printer = print::adapter::PrintQTJob::newPdfPrinter(partFile->partPath());" << false;
    QTest::newRow("printer to paper") << "printer->setOutputFileName(QString());" << false;
    QTest::newRow("in a comment") << "// QSaveFile follows a link at the name" << false;
}

void TstSaveFile::chosenNameRuleFindsWrites()
{
    QFETCH(QString, line);
    QFETCH(bool, found);
    QMap<QString, QStringList> sources;
    sources.insert(QStringLiteral("exchange/planted.cpp"), { QStringLiteral("{"), line });
    const QStringList offenders = chosenNameOffenders(sources);
    QCOMPARE(offenders.size(), found ? 1 : 0);
    if (found)
        QVERIFY(offenders.first().startsWith(QStringLiteral("exchange/planted.cpp:2: ")));
}

QTEST_GUILESS_MAIN(TstSaveFile)
#include "tst_savefile.moc"
