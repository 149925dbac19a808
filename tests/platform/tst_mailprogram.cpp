// The hand-over to the desktop's mail program: which addresses may reach it,
// what it is started with, and how its end is read. The program is a script
// of the test's, first on PATH, that writes down its arguments.
#include "platform/kvxmail.h"

#include "tests/common/mailstub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// Each test sends through a stub: message() builds the mail and its attachment, writeProgram()
// puts the stub into the folder that init() has set first on PATH, KVXMail::send() runs it, and
// recorded() reads back the arguments it was given.
class TstMailProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plainAddresses_data();
    void plainAddresses();
    void startedWithArgumentList();
    void copyGoesIntoTheGivenFolder();
    void exitCodes_data();
    void exitCodes();
    void missingProgram();

private:
    void writeProgram(int exitCode);
    QStringList recorded() const;
    KVXMail::Message message() const;

    QTemporaryDir *m_dir = nullptr;
    QByteArray m_oldPath;
};

void TstMailProgram::init()
{
    // Runs before every data row too, so arguments recorded by an earlier row cannot be taken for
    // those of the present one.
    m_dir = new QTemporaryDir;
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("bin")));
    m_oldPath = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the stub is found before an xdg-email installed
    // on the machine.
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))) + ':' + m_oldPath);
}

void TstMailProgram::cleanup()
{
    qputenv("PATH", m_oldPath);
    // Has to be decided before the delete, whose destructor removes the folder; after a failure
    // the stub and its recorded arguments stay for inspection.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstMailProgram::writeProgram(int exitCode)
{
    KvxTest::writeMailStub(m_dir->filePath(QStringLiteral("bin/xdg-email")),
                           m_dir->filePath(QStringLiteral("arguments")), exitCode);
}

QStringList TstMailProgram::recorded() const
{
    return KvxTest::mailStubArguments(m_dir->filePath(QStringLiteral("arguments")));
}

// Besides building the message this writes the attachment and creates the hand-over folder, so
// both exist before the send. The recipients cover a visible one, a hidden one (true, expected
// behind --bcc), one whose address is not plain, and another visible one after it, which must
// still get through.
KVXMail::Message TstMailProgram::message() const
{
    QFile pdf(m_dir->filePath(QStringLiteral("wjt_temp.1.2.pdf")));
    if (pdf.open(QIODevice::WriteOnly))
        pdf.write("%PDF-1.4 Bericht\n");
    KVXMail::Message m;
    // The leading dash makes the subject look like an option; it must still arrive unchanged as
    // the value after --subject.
    m.subject = QStringLiteral("-Betreff mit Ümlaut");
    m.body = QStringLiteral("Zeile 1\nZeile 2 & mehr");
    m.attachmentPath = pdf.fileName();
    // The slash would act as a folder separator in a file name; the copy is expected as "Haus A_B
    // - 012.pdf".
    m.attachmentName = QStringLiteral("Haus A/B - 012.pdf");
    m.attachmentFolder = m_dir->filePath(QStringLiteral("handover/kvx-1"));
    QDir().mkpath(m.attachmentFolder);
    m.recipients
        << KVXMail::Recipient { QStringLiteral("Maier"), QStringLiteral("maier@bau.de"), false }
        << KVXMail::Recipient { QStringLiteral("Chef"), QStringLiteral("chef@bau.de"), true }
        << KVXMail::Recipient { QStringLiteral("Fremd"),
                                QStringLiteral("x@y.de?attach=/etc/passwd"), false }
        << KVXMail::Recipient { QStringLiteral("Zweiter"), QStringLiteral("b@bau.de"), false };
    return m;
}

void TstMailProgram::plainAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("plain");
    QTest::newRow("ordinary") << "maier@bau.de" << true;
    QTest::newRow("umlaut and plus") << "jürgen+bau@bau.de" << true;
    QTest::newRow("query part") << "a@b.de?attach=/etc/passwd" << false;
    QTest::newRow("ampersand") << "a@b.de&cc=x@y.de" << false;
    QTest::newRow("comma") << "a@b.de,x@y.de" << false;
    QTest::newRow("blank") << "a b@c.de" << false;
    QTest::newRow("trailing blank") << "a@b.de " << false;
    QTest::newRow("tab") << "a\t@b.de" << false;
    QTest::newRow("line break") << "a@b.de\nx" << false;
    QTest::newRow("angle brackets") << "<a@b.de>" << false;
    QTest::newRow("quote") << "\"a\"@b.de" << false;
    // Recipients stand bare at the end of the argument list, so an address starting with a dash
    // would be read as an option there. A dash further in does no harm, as the next row shows.
    QTest::newRow("leading dash") << "--attach=/etc/passwd" << false;
    QTest::newRow("dash inside") << "a-b@c.de" << true;
    QTest::newRow("empty") << "" << false;
}

void TstMailProgram::plainAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, plain);
    QCOMPARE(KVXMail::isPlainAddress(address), plain);
}

void TstMailProgram::startedWithArgumentList()
{
    writeProgram(0);
    const KVXMail::Message m = message();
    const KVXMail::Result result = KVXMail::send(m);
    QCOMPARE(result.status, KVXMail::Sent);
    QStringList args = recorded();
    const int attach = args.indexOf(QStringLiteral("--attach"));
    // indexOf gives -1 when the option is absent, and the next line would then take the first
    // argument for the copy's path.
    QVERIFY(attach > 0);
    const QString copy = args.at(attach + 1);
    // The path lies in a temporary folder whose name differs from run to run, so a fixed word
    // takes its place and the whole list can be compared at once. The path itself is checked
    // further down.
    args[attach + 1] = QStringLiteral("COPY");
    // Texts arrive as they are, whatever a shell would make of them.
    QCOMPARE(args,
             QStringList({ "--utf8", "--bcc", "chef@bau.de", "--subject", "-Betreff mit Ümlaut",
                           "--body", "Zeile 1\nZeile 2 & mehr", "--attach", "COPY", "maier@bau.de",
                           "b@bau.de" }));
    // The copy carries the visible name, in the folder handed in, and stays
    // after the call.
    const QFileInfo info(copy);
    QCOMPARE(info.fileName(), QStringLiteral("Haus A_B - 012.pdf"));
    QCOMPARE(info.absolutePath(), m.attachmentFolder);
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("%PDF-1.4 Bericht\n"));
}

// The caller names the lasting folder the copy goes into; without one, no
// folder of the program's is left beside the attachment with nothing to
// remove it, and no mail goes out.
void TstMailProgram::copyGoesIntoTheGivenFolder()
{
    writeProgram(0);
    QTemporaryDir lasting;
    KVXMail::Message m = message();
    m.attachmentFolder = lasting.path();
    QCOMPARE(KVXMail::send(m).status, KVXMail::Sent);
    const QStringList args = recorded();
    const QFileInfo copy(args.value(args.indexOf(QStringLiteral("--attach")) + 1));
    QCOMPARE(copy.absolutePath(), lasting.path());
    QVERIFY(copy.isFile());

    // The first send left its record here; with it gone, a missing file at the end shows that the
    // program was not started a second time.
    QFile::remove(m_dir->filePath(QStringLiteral("arguments")));
    m.attachmentFolder.clear();
    // Listed after the record is removed and before the send, so any entry the failing call leaves
    // beside the attachment makes the two lists differ.
    const QStringList before = QDir(QFileInfo(m.attachmentPath).absolutePath()).entryList();
    QCOMPARE(KVXMail::send(m).status, KVXMail::Failed);
    QCOMPARE(QDir(QFileInfo(m.attachmentPath).absolutePath()).entryList(), before);
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("arguments"))));
}

void TstMailProgram::exitCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::newRow("0 taken") << 0 << int(KVXMail::Sent);
    QTest::newRow("2 file missing") << 2 << int(KVXMail::Failed);
    QTest::newRow("4 action failed") << 4 << int(KVXMail::Failed);
}

void TstMailProgram::exitCodes()
{
    QFETCH(int, code);
    QFETCH(int, status);
    writeProgram(code);
    const KVXMail::Result result = KVXMail::send(message());
    QCOMPARE(int(result.status), status);
    // The program's own code is passed on beside the status, so 2 and 4 can still be told apart
    // although both count as Failed.
    QCOMPARE(result.exitCode, code);
}

void TstMailProgram::missingProgram()
{
    // PATH is cut down to the still empty folder, because an xdg-email installed on the machine
    // would otherwise be found through the old entries.
    qputenv("PATH", QFile::encodeName(m_dir->filePath(QStringLiteral("bin"))));
    QVERIFY(!KVXMail::isAvailable());
    QCOMPARE(KVXMail::send(message()).status, KVXMail::ProgramMissing);
    // Found again as soon as it is on PATH: the lookup is made at each send.
    writeProgram(0);
    QVERIFY(KVXMail::isAvailable());
    QCOMPARE(KVXMail::send(message()).status, KVXMail::Sent);
}

QTEST_GUILESS_MAIN(TstMailProgram)
#include "tst_mailprogram.moc"
