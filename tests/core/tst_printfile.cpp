// The file a print dialog's "print to file" chose: written as a part file
// of the program's own beside the name and put in place once the job is
// done, whatever lies at the name (a link, a dangling link, a hard link, a
// FIFO, a folder), as every file at a name the user chose.
#include "core/kvxmessage.h"
#include "core/kvxprintdialogseam.h"
#include "platform/kvxfileplacing.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

struct stat lstatOf(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

// One job through the print dialog, answered with "print to this file", as
// the printouts run it: dialog, painter, the printer gone, the file placed.
// False where the dialog's answer was refused.
bool printThroughDialog(const QString &path, bool *placed)
{
    KVXPrintDialogSeam::Recorder dialog;
    dialog.queuePdf(path);
    KVXPrintDialogSeam::PrintFile file;
    bool printed = false;
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPageSize(QPageSize(QPageSize::A4));
        if (!KVXPrintDialogSeam::exec(printer.get(), nullptr, file))
            return false;
        QPainter painter;
        if (painter.begin(printer.get())) {
            painter.drawText(QPointF(100, 100), QStringLiteral("Bautagesbericht"));
            printed = painter.end();
        }
    }
    *placed = file.finish(printed);
    return true;
}

} // namespace

class TstPrintFile : public QObject
{
    Q_OBJECT

private slots:
    void plantAtTheName_data();
    void plantAtTheName();
    void jobThatPrintsNothingKeepsTheOldFile();
    void printerJobWritesNoFile();
};

void TstPrintFile::plantAtTheName_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("refused");
    QTest::newRow("nothing") << "none" << false;
    QTest::newRow("plain file of mode 0640") << "file" << false;
    QTest::newRow("link to another folder's file") << "link" << false;
    QTest::newRow("dangling link into another folder") << "dangling" << false;
    QTest::newRow("hard link of another folder's file") << "hard link" << false;
    QTest::newRow("FIFO") << "fifo" << true;
    QTest::newRow("folder") << "folder" << true;
}

// The name gets the PDF; what a link led to, and a hard link's other name,
// keep what they held; a dangling link's target is never made; a FIFO or a
// folder is refused with the word of the PDF mode, before anything waits
// on the FIFO.
void TstPrintFile::plantAtTheName()
{
    QFETCH(QString, plant);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Ziel"));
    const QString elsewhere = dir.filePath(QStringLiteral("Anderswo"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = folder + QStringLiteral("/Bericht.pdf");
    const QString other = elsewhere + QStringLiteral("/fremd.pdf");
    const QString missing = elsewhere + QStringLiteral("/neu.pdf");
    QVERIFY(writeFile(other, "fremde Datei", 0600));
    const QByteArray targetName = QFile::encodeName(target);
    if (plant == QLatin1String("file"))
        QVERIFY(writeFile(target, "alte Fassung", 0640));
    else if (plant == QLatin1String("link"))
        QCOMPARE(::symlink(QFile::encodeName(other).constData(), targetName.constData()), 0);
    else if (plant == QLatin1String("dangling"))
        QCOMPARE(::symlink(QFile::encodeName(missing).constData(), targetName.constData()), 0);
    else if (plant == QLatin1String("hard link"))
        QCOMPARE(::link(QFile::encodeName(other).constData(), targetName.constData()), 0);
    else if (plant == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(targetName.constData(), 0600), 0);
    else if (plant == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(target));

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    bool placed = false;
    const bool accepted = printThroughDialog(target, &placed);
    QCOMPARE(accepted, !refused);
    QCOMPARE(namesIn(folder), QStringList { QStringLiteral("Bericht.pdf") });
    QCOMPARE(readAll(other), QByteArray("fremde Datei"));
    QCOMPARE(lstatOf(other).st_mode & 07777, mode_t(0600));
    QCOMPARE(namesIn(elsewhere), QStringList { QStringLiteral("fremd.pdf") });
    if (refused) {
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.lastText(),
                 QStringLiteral("Die Datei\n%1\nkann nicht geschrieben werden.")
                     .arg(QDir::toNativeSeparators(target)));
        QCOMPARE(bool(S_ISFIFO(lstatOf(target).st_mode)), plant == QLatin1String("fifo"));
        QCOMPARE(bool(S_ISDIR(lstatOf(target).st_mode)), plant == QLatin1String("folder"));
        return;
    }
    QVERIFY(placed);
    QCOMPARE(boxes.requests().size(), 0);
    const struct stat written = lstatOf(target);
    QVERIFY(S_ISREG(written.st_mode));
    QCOMPARE(written.st_nlink, nlink_t(1));
    QVERIFY(readAll(target).startsWith("%PDF"));
    // A plain file's mode is kept (a hard link's is the other name's).
    mode_t expected = mode_t(0666 & ~KVXFilePlacing::umaskAtStart());
    if (plant == QLatin1String("file"))
        expected = 0640;
    else if (plant == QLatin1String("hard link"))
        expected = 0600;
    QCOMPARE(written.st_mode & 07777, expected);
}

// A job that painted nothing (a printout that failed) drops its part file
// and leaves the file that had the name as it was.
void TstPrintFile::jobThatPrintsNothingKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("Liste.pdf"));
    QVERIFY(writeFile(target, "alte Fassung", 0644));
    KVXPrintDialogSeam::Recorder dialog;
    dialog.queuePdf(target);
    KVXPrintDialogSeam::PrintFile file;
    {
        QPrinter printer(QPrinter::HighResolution);
        QVERIFY(KVXPrintDialogSeam::exec(&printer, nullptr, file));
        QVERIFY(file.isFile());
        QCOMPARE(file.target(), target);
        QCOMPARE(namesIn(dir.path()).size(), 2);
    }
    QVERIFY(!file.finish(false));
    QCOMPARE(readAll(target), QByteArray("alte Fassung"));
    QCOMPARE(namesIn(dir.path()), QStringList { QStringLiteral("Liste.pdf") });
}

// Accepted for a printer, the job has no file to place.
void TstPrintFile::printerJobWritesNoFile()
{
    KVXPrintDialogSeam::setResponder([](QPrinter *) {
        return KVXPrintDialogSeam::Answer { true, QString() };
    });
    KVXPrintDialogSeam::PrintFile file;
    QPrinter printer(QPrinter::HighResolution);
    QVERIFY(KVXPrintDialogSeam::exec(&printer, nullptr, file));
    KVXPrintDialogSeam::setResponder({});
    QVERIFY(!file.isFile());
    QVERIFY(printer.outputFileName().isEmpty());
    QVERIFY(file.finish(true));
}

QTEST_MAIN(TstPrintFile)
#include "tst_printfile.moc"
