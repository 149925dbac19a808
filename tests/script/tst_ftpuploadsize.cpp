// An album's file counts as uploaded by the size the server holds, where the
// server tells it: a real FTP server (pyftpdlib) that reads every file whole
// and answers "226" is asked SIZE after each put. The last line of a 213
// answer decides, read as RFC 3659 writes the number; a 213 in another shape
// fails the put with the server's words; a server that gives no 213 is asked
// its folder's listing once the puts into the folder are done; where neither
// tells a size, the files are reported unconfirmed, never plainly uploaded;
// a listing that names a file more than once vouches for it only where every
// entry names the size sent.
#include "platform/kvxftp.h"
#include "script/kvxftphandler.h"

#include "../common/ftpserver.h"
#include "../common/testmain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Returns the path on success and an empty string on failure, so callers check isEmpty() before
// uploading. A short write counts as failure too, since it would skew each size comparison. Empty
// content succeeds, because write() then returns 0, which equals content.size().
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return QString();
    // The local QFile is closed, and so flushed, as the function returns; the file is complete on
    // disk before the handler opens it.
    return path;
}

// Gives -1 for a file that is not there, which keeps it apart from an empty file of size 0. Both
// cases occur in the expectations below.
qint64 storedSize(const QString &path)
{
    return QFile::exists(path) ? QFileInfo(path).size() : -1;
}

QByteArray photoBytes(int size)
{
    QByteArray photo(size, '\0');
    // Multiplying by 13 runs through all 256 byte values in each 256 bytes, CR and LF among them,
    // so a transfer that rewrote line ends would change the size. The i / 509 term shifts the
    // pattern by one every 509 bytes, so the blocks are not all alike.
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 13 + i / 509);
    return photo;
}

// One handler's run of puts against a server, and what it said.
struct Run
{
    // One entry per ftpPutFinished in the order of arrival: "put:0" for a put that went well,
    // "put:1" for one that failed.
    QStringList events;
    QStringList errors;
    QStringList unconfirmed;
    bool doneError = false;
};

// Returns false only where the run itself broke down: a put was not accepted, or ftpDone did not
// come within 30 seconds. A transfer that the handler reports as failed still returns true, and
// its outcome is read from run.
bool upload(const KvxFtpServer &server, const QStringList &files, Run &run)
{
    KVXFtpHandler handler;
    handler.setUrl(QStringLiteral("ftp://127.0.0.1:%1").arg(server.port()));
    handler.setUser(QLatin1String(KvxFtpServer::User));
    handler.setPassword(QLatin1String(KvxFtpServer::Password));
    handler.setTimeout(10000);
    // All connections are made before connectAndLogin(), so no early signal is lost. The lambdas
    // hold run by reference, which is sound because the handler dies at the end of this function
    // while run belongs to the caller.
    QObject::connect(&handler, &KVXFtpHandler::ftpPutFinished, &handler,
                     [&run](bool e) { run.events << QStringLiteral("put:%1").arg(e); });
    QObject::connect(&handler, &KVXFtpHandler::ftpError, &handler,
                     [&run](const QString &m) { run.errors << m; });
    QObject::connect(&handler, &KVXFtpHandler::ftpSizeUnconfirmed, &handler,
                     [&run](const QString &name) { run.unconfirmed << name; });
    QSignalSpy done(&handler, &KVXFtpHandler::ftpDone);
    handler.connectAndLogin();
    for (const QString &file : files) {
        // The puts are handed over right after connectAndLogin(), without waiting for the login.
        // The remote name is the bare file name, so the file lands in the server's root, where the
        // tests look for it.
        if (!handler.put(file, QFileInfo(file).fileName()))
            return false;
    }
    // wait() only notices a signal emitted while it waits. If ftpDone had already come, it would
    // time out and return false, so the recorded emissions are checked as well.
    if (!done.wait(30000) && done.isEmpty())
        return false;
    run.doneError = done.first().at(0).toBool();
    return true;
}

} // namespace

// Qt Test pairs each test slot with the slot of the same name plus _data and runs it once per row;
// the two names must change together. As the class is declared in a .cpp file, its moc output has
// to be included at the end, after the class.
class TestFtpUploadSize : public QObject
{
    Q_OBJECT

private slots:
    void heldSizeDecides_data();
    void heldSizeDecides();
    void sizeAnswerShapes_data();
    void sizeAnswerShapes();
};

void TestFtpUploadSize::heldSizeDecides_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error"); // a part of the one message; empty: none
    QTest::addColumn<QStringList>("unconfirmed");
    QTest::addColumn<int>("held"); // of the first photo; -1: not on the server
    // 72 * 1024 = 73728 bytes, which the messages show as 73.728 with German grouping; it is well
    // above the 10240 bytes that --keep leaves.
    const int photo = 72 * 1024;
    const QStringList bothPut { "put:0", "put:0" };
    const QString cut = QStringLiteral("Die Datei „eins.jpg“ ist auf dem FTP-Server unvollständig: "
                                       "der Server hat 10.240 von 73.728 Bytes gespeichert.");
    const QString bothCut = cut
        + QStringLiteral("\nAnzahl weiterer Dateien mit einer anderen "
                         "Größe auf dem FTP-Server: 1.");
    // Two files are queued but only one event is expected: SIZE exposes the cut right after the
    // first put, and the second is never sent.
    QTest::newRow("keeps 10 kB, answers SIZE")
        << QStringList { "--keep=10240" } << photo << QStringList { "put:1" } << cut
        << QStringList() << 10240;
    // Without a SIZE answer the check waits for the listing after the last put, so the first put
    // reports success and the second carries the failure for both. The single message names the
    // first file and counts the other one.
    QTest::newRow("keeps 10 kB, refuses SIZE with 502, its listing tells")
        << QStringList { "--keep=10240", "--size-answer=502 Command not implemented." } << photo
        << QStringList { "put:0", "put:1" } << bothCut << QStringList() << 10240;
    QTest::newRow("keeps 10 kB, refuses SIZE with 550, its listing tells")
        << QStringList { "--keep=10240", "--size-answer=550 Not a regular file." } << photo
        << QStringList { "put:0", "put:1" } << bothCut << QStringList() << 10240;
    QTest::newRow("keeps 10 kB, knows no SIZE, its listing tells")
        << QStringList { "--keep=10240", "--no-size" } << photo << QStringList { "put:0", "put:1" }
        << bothCut << QStringList() << 10240;
    // With neither source of a size the cut goes unseen: both puts succeed, no error is raised,
    // and both names are reported as unconfirmed although only 10240 bytes are held.
    QTest::newRow("keeps 10 kB, refuses SIZE with 502, knows no MLSD")
        << QStringList { "--keep=10240", "--size-answer=502 Command not implemented.", "--no-mlsd" }
        << photo << bothPut << QString() << QStringList { "eins.jpg", "zwei.jpg" } << 10240;
    QTest::newRow("keeps 10 kB, refuses SIZE with 550, knows no MLSD")
        << QStringList { "--keep=10240", "--size-answer=550 Not a regular file.", "--no-mlsd" }
        << photo << bothPut << QString() << QStringList { "eins.jpg", "zwei.jpg" } << 10240;
    // The store holds the whole file; its listing names each file a second
    // time with half its size. Whichever entry comes last, the half one
    // fails the put.
    const QString halfListed
        = QStringLiteral("Die Datei „eins.jpg“ ist auf dem FTP-Server unvollständig: der Server "
                         "hat 36.864 von 73.728 Bytes gespeichert.\nAnzahl weiterer Dateien mit "
                         "einer anderen Größe auf dem FTP-Server: 1.");
    QTest::newRow("keeps all, refuses SIZE, its listing names each file twice, half size first")
        << QStringList { "--size-answer=502 Command not implemented.",
                         "--listing-twice=half-first" }
        << photo << QStringList { "put:0", "put:1" } << halfListed << QStringList() << photo;
    // Same expectation with the entries swapped. A lookup that kept just the first or just the
    // last entry would pass one of these two rows and fail the other.
    QTest::newRow("keeps all, refuses SIZE, its listing names each file twice, half size last")
        << QStringList { "--size-answer=502 Command not implemented.",
                         "--listing-twice=whole-first" }
        << photo << QStringList { "put:0", "put:1" } << halfListed << QStringList() << photo;
    QTest::newRow("keeps all, answers SIZE")
        << QStringList() << photo << bothPut << QString() << QStringList() << photo;
    QTest::newRow("keeps all, refuses SIZE with 502, its listing tells")
        << QStringList { "--size-answer=502 Command not implemented." } << photo << bothPut
        << QString() << QStringList() << photo;
    QTest::newRow("keeps all, knows no SIZE and no MLSD")
        << QStringList { "--no-size", "--no-mlsd" } << photo << bothPut << QString()
        << QStringList { "eins.jpg", "zwei.jpg" } << photo;
    // A size of 0 is a real answer and has to match the 0 bytes sent, not be taken for a missing
    // size.
    QTest::newRow("empty file, answers SIZE")
        << QStringList() << 0 << bothPut << QString() << QStringList() << 0;
    QTest::newRow("keeps a file smaller than the cut whole")
        << QStringList { "--keep=10240" } << 4096 << bothPut << QString() << QStringList() << 4096;
}

void TestFtpUploadSize::heldSizeDecides()
{
    QFETCH(QStringList, options);
    QFETCH(int, size);
    QFETCH(QStringList, events);
    QFETCH(QString, error);
    QFETCH(QStringList, unconfirmed);
    QFETCH(int, held);
    KvxFtpServer server;
    QVERIFY2(server.start(options), "the local FTP server (python3-pyftpdlib) did not start");
    QTemporaryDir dir;
    const QByteArray photo = photoBytes(size);
    const QString first = writeFile(dir.filePath(QStringLiteral("eins.jpg")), photo);
    const QString second = writeFile(dir.filePath(QStringLiteral("zwei.jpg")), photo);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    Run run;
    QVERIFY(upload(server, { first, second }, run));
    // Checked first, to prove that the server really kept what the row claims; otherwise the
    // handler's verdict would be judged against the wrong state.
    QCOMPARE(storedSize(server.root() + QStringLiteral("/eins.jpg")), qint64(held));
    QCOMPARE(run.events, events);
    QCOMPARE(run.unconfirmed, unconfirmed);
    // Unconfirmed files do not count as an error here: ftpDone reports one exactly in the rows
    // that expect a message.
    QCOMPARE(run.doneError, !error.isEmpty());
    if (error.isEmpty()) {
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(run.errors.size(), 1);
    // Only the end is compared, so text may precede it. Since the match is at the end, a row
    // expecting the message for one file fails if the line counting further files is appended.
    QVERIFY2(run.errors.first().endsWith(error), qPrintable(run.errors.first()));
    // A put that failed on SIZE stops the queue: the second photo stays here.
    if (events.size() == 1)
        QCOMPARE(storedSize(server.root() + QStringLiteral("/zwei.jpg")), qint64(-1));
}

void TestFtpUploadSize::sizeAnswerShapes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error"); // the end of the message; empty: the put stands
    const QString less = QStringLiteral("Die Datei „foto.jpg“ ist auf dem FTP-Server "
                                        "unvollständig: der Server hat 1.048.575 von 1.048.576 "
                                        "Bytes gespeichert.");
    // Builds the message for a 213 whose number cannot be read. It quotes the server's line whole,
    // code included, and gives the size sent.
    const auto shape = [](const QString &line) {
        return QStringLiteral("Der FTP-Server hat die Größe der Datei „foto.jpg“ nicht als Zahl "
                              "genannt: „%1“. Gesendet wurden 1.048.576 Bytes; ob der Server "
                              "sie alle gespeichert hat, ist nicht bestätigt.")
            .arg(line);
    };
    // The bar separates the lines of a multi-line answer. The last line names 1048575, one less
    // than the 1048576 sent, so even a single missing byte must fail the put.
    QTest::newRow("multi-line, naming one byte less") << "213-Size follows|213 1048575" << less;
    QTest::newRow("one byte less, then a word")
        << "213 1048575 bytes" << shape(QStringLiteral("213 1048575 bytes"));
    // A reader that stopped at the first non-digit would take this for 1 byte; the expected
    // message instead says that no number was given.
    QTest::newRow("one byte less, thousands separated")
        << "213 1,048,575" << shape(QStringLiteral("213 1,048,575"));
    QTest::newRow("one byte less, decimal")
        << "213 1048575.0" << shape(QStringLiteral("213 1048575.0"));
    // The value does not fit a signed 64-bit integer, so it must be reported as unreadable rather
    // than wrapped or clamped to some size.
    QTest::newRow("beyond 2^63") << "213 99999999999999999999"
                                 << shape(QStringLiteral("213 99999999999999999999"));
    // The leading number equals the size sent, yet the put fails: the shape of the answer is
    // judged before its value.
    QTest::newRow("the size sent, then a word")
        << "213 1048576 bytes" << shape(QStringLiteral("213 1048576 bytes"));
    // The number in the first line is one byte short and must be ignored; the last line matches,
    // so the put stands.
    QTest::newRow("the size sent, multi-line with a number in the first line")
        << "213-1048575 bytes follow|213 1048576" << QString();
    QTest::newRow("more than was sent")
        << "213 1048577"
        << QStringLiteral("Die Datei „foto.jpg“ hat auf dem FTP-Server eine andere Größe: der "
                          "Server nennt 1.048.577 Bytes, gesendet wurden 1.048.576 Bytes.");
    QTest::newRow("the size sent, blanks around it") << "213   1048576  " << QString();
    QTest::newRow("the size sent") << "213 1048576" << QString();
    QTest::newRow("no 213: its listing tells") << "502 SIZE not implemented" << QString();
}

void TestFtpUploadSize::sizeAnswerShapes()
{
    QFETCH(QString, answer);
    QFETCH(QString, error);
    KvxFtpServer server;
    QVERIFY2(server.start({ QStringLiteral("--size-answer=") + answer }),
             "the local FTP server (python3-pyftpdlib) did not start");
    QTemporaryDir dir;
    const QString photo = writeFile(dir.filePath(QStringLiteral("foto.jpg")), photoBytes(1048576));
    QVERIFY(!photo.isEmpty());

    Run run;
    QVERIFY(upload(server, { photo }, run));
    // The server read every byte: what decides is what it answered.
    QCOMPARE(storedSize(server.root() + QStringLiteral("/foto.jpg")), qint64(1048576));
    // Holds for the failing rows too: an unreadable 213 is an error, not an unconfirmed file, and
    // after the 502 the listing supplies the size.
    QVERIFY(run.unconfirmed.isEmpty());
    QCOMPARE(run.doneError, !error.isEmpty());
    QCOMPARE(run.events, QStringList { QStringLiteral("put:%1").arg(!error.isEmpty()) });
    if (error.isEmpty()) {
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join(QLatin1Char('\n'))));
        return;
    }
    QCOMPARE(run.errors.size(), 1);
    QVERIFY2(run.errors.first().endsWith(error), qPrintable(run.errors.first()));
}

KVX_TEST_MAIN(TestFtpUploadSize, KvxTest::PrintApp)
#include "tst_ftpuploadsize.moc"
