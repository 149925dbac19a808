// The report commands of kvxtool end to end: each run opens, changes, saves
// and closes a document file, which is then read with SQL.
#include "tests/common/sqlrows.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Drives the built kvxtool as a child process and checks two things after a step: the exit code or
// error text, and what the file then holds. One test works through a single file, so the steps
// build on each other: the lock needs report 0007, which exists once the numbers have four digits,
// and the copy needs that locked report. The path of the tool is settled once in initTestCase, and
// a missing tool ends the run there.
class TstReportCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commands();

private:
    int run(const QStringList &args, QString *errors = nullptr);
    QString query(const QString &file, const QString &sql);

    QString m_tool;
    QTemporaryDir m_dir;
};

void TstReportCommands::initTestCase()
{
    // An unset KVX_BUILD_DIR leaves just /bin/kvxtool, and the check below then names that path in
    // its message.
    m_tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool));
}

int TstReportCommands::run(const QStringList &args, QString *errors)
{
    QProcess process;
    process.start(m_tool, args);
    // Ten minutes, because the run that adds 997 reports can be slow. A tool that cannot be
    // started ends up here as well, and errors then keeps its earlier text.
    if (!process.waitForFinished(600000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    // A crash also gives -1, so it cannot be taken for an exit code the tests expect.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString TstReportCommands::query(const QString &file, const QString &sql)
{
    return KvxTest::fileRows(file, sql).value(0);
}

void TstReportCommands::commands()
{
    const QString file = m_dir.filePath(QStringLiteral("k.wj2"));
    QCOMPARE(run({ QStringLiteral("new"), file }), 0);
    // Report 999 comes from the same run that crosses to 1000, so the
    // widening to four digits meets a report still pending in the list as
    // well as stored ones; widening 999 pending reports at once costs far
    // more and checks nothing more.
    QCOMPARE(run({ QStringLiteral("add-reports"), file, QStringLiteral("997") }), 0);
    // A new file already holds report 001, so 997 more end at 998.
    QCOMPARE(query(file, QStringLiteral("SELECT number FROM entry ORDER BY id DESC LIMIT 1")),
             QStringLiteral("998 (Entwurf)"));
    QCOMPARE(run({ QStringLiteral("add-reports"), file, QStringLiteral("2") }), 0);
    QCOMPARE(query(file, QStringLiteral("SELECT number FROM entry WHERE id = 999")),
             QStringLiteral("0999 (Entwurf)"));
    QCOMPARE(query(file, QStringLiteral("SELECT number FROM entry ORDER BY id LIMIT 1")),
             QStringLiteral("0001 (Entwurf)"));
    QCOMPARE(query(file, QStringLiteral("SELECT number FROM entry ORDER BY id DESC LIMIT 1")),
             QStringLiteral("1000 (Entwurf)"));
    // Four digits and the ten characters of " (Entwurf)" make 14, so one number left at three
    // digits would be counted here.
    QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM entry WHERE length(number) <> 14")),
             QStringLiteral("0"));

    QCOMPARE(run({ QStringLiteral("lock"), file, QStringLiteral("7") }), 0);
    QCOMPARE(query(file, QStringLiteral("SELECT number || '/' || locked FROM entry WHERE id = 7")),
             QStringLiteral("0007/1"));
    QString errors;
    // Locking took the suffix off, so the report is now named by the bare 0007. The refusal has to
    // show in the exit code and in the text.
    QCOMPARE(run({ QStringLiteral("delete"), file, QStringLiteral("0007") }, &errors), 1);
    QVERIFY2(errors.contains(QStringLiteral("abgeschlossenen Bericht nicht löschen")),
             qPrintable(errors));
    QCOMPARE(run({ QStringLiteral("copy"), file, QStringLiteral("0007") }), 0);
    QCOMPARE(query(file, QStringLiteral("SELECT number FROM entry ORDER BY id DESC LIMIT 1")),
             QStringLiteral("1001 (Entwurf)"));
    QCOMPARE(run({ QStringLiteral("delete"), file, QStringLiteral("1001") }), 0);
    QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM entry")), QStringLiteral("1000"));

    // The name promises a picture but the content is plain text, so the refusal must come from
    // reading the file.
    const QString text = m_dir.filePath(QStringLiteral("notes.jpg"));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("kein Bild");
    notes.close();
    QCOMPARE(
        run({ QStringLiteral("add-photo"), file, QStringLiteral("1"), QStringLiteral("1"), text },
            &errors),
        1);
    QVERIFY2(errors.contains(QStringLiteral("kein lesbares Bild")), qPrintable(errors));
    QCOMPARE(query(file, QStringLiteral("SELECT count(*) FROM image")), QStringLiteral("0"));
}

QTEST_MAIN(TstReportCommands)
#include "tst_reportcommands.moc"
