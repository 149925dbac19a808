// The exchange with the mobile device as a user meets it: a report with
// photos of every category is exported by one kvxtool process, which then
// ends (and with it its temporary folder), and imported by another one into a
// new document under another home folder. The report arrives whole: the same
// rows and fields, and the same pictures, pixel for pixel. A report file too
// large for any day, or no file at all, is refused before anything of it is
// read into the document, and a run the time limit ends leaves the document
// as it was; the document file is read with SQLite afterwards.
#include "core/kvxfiledialog.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "script/kvxscriptenv.h"
#include "script/kvxscriptwatchdog.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QElapsedTimer>
#include <QSettings>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A report file with `rows` workforce rows, each naming one of five
// companies and carrying a comment, about 330 bytes a row.
QByteArray workforceReport(int rows, int commentLength = 120)
{
    QByteArray text
        = "WJMOBILE-REPORT;1\r\n[entry]\r\nnumber=088\r\ninspection_date=2026-03-05\r\n";
    text.reserve(rows * (220 + commentLength) + 200);
    const QByteArray comment = "comment=" + QByteArray(commentLength, 'k') + "\r\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray c = QByteArray::number(i % 5 + 1);
        text += "[workforce]\r\nkey=" + QByteArray::number(i) + "\r\ncompany_id=60" + c
            + "\r\ncompany_id.list=2\r\ncompany_id.type=Gewerk " + c
            + "\r\ncompany_id.company=Firma " + c
            + "\r\ncompany_id.firstname=\r\ncompany_id.lastname=\r\n" + comment
            + "person_count=3\r\nperson_type=Maurer\r\nman_hours=24\r\n";
    }
    return text + "[end]\r\n";
}

// What the document file holds of reports, their rows, companies and pictures.
QString documentRows(const QString &path)
{
    return KvxTest::sqlite(path,
                           QStringLiteral("SELECT (SELECT count(*) FROM entry), "
                                          "(SELECT count(*) FROM entry_workforce), "
                                          "(SELECT count(*) FROM company), "
                                          "(SELECT count(*) FROM image)"));
}

// A picture whose JPEG is not trivial: a gradient with a shape, different
// for every category, so a picture that came through a second encoding or
// from another row would not compare equal.
QString categoryPicture(const QTemporaryDir &dir, int category)
{
    QImage image(320 + 40 * category, 200 + 10 * category, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, QColor::fromHsv(60 * category, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv(60 * category + 120, 160, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(40 * category, 100), 30 + category * 5, 25);
    painter.end();
    const QString path = dir.filePath(QStringLiteral("kategorie-%1.png").arg(category));
    return image.save(path) ? path : QString();
}

// The pictures of a report's photos, in category and position order.
QList<QImage> reportPictures(const QString &number)
{
    QList<QImage> pictures;
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral(
        "SELECT image.image FROM entry_photo JOIN entry ON entry.id = entry_photo.entry_id "
        "JOIN image ON image.id = entry_photo.photo_image_id WHERE entry.number = :number "
        "ORDER BY entry_photo.type, entry_photo.pos"));
    query.bindValue(QStringLiteral(":number"), number);
    if (!query.exec())
        return pictures;
    while (query.next())
        pictures << QImage::fromData(query.value(0).toByteArray());
    return pictures;
}

// The number of report 012 as the open document holds it.
QString reportNumber()
{
    QSqlQuery query(*KVXDocument::database());
    return query.exec(QStringLiteral("SELECT number FROM entry WHERE number LIKE '012%'"))
            && query.next()
        ? query.value(0).toString()
        : QString();
}

} // namespace

class TstMobileExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportWithPhotosTravelsBetweenProcesses();
    void fileBeyondTheBoundsIsRefusedUnread_data();
    void fileBeyondTheBoundsIsRefusedUnread();
    void timeLimitLeavesTheDocumentAsItWas();

private:
    // Imports path into the document saved at target through the program's
    // own run, as the menu action does; the boxes shown, the script errors
    // and how long it took.
    void runImport(const QString &target, const QString &path, QStringList &boxes,
                   QStringList &errors, qint64 &elapsed);

    // Runs kvxtool with its own home folder; the exit code (-1 when it did
    // not end normally) and what it wrote to stderr.
    int tool(const QString &home, const QStringList &args, QString *errors = nullptr);

    QString m_tool;
};

void TstMobileExchange::initTestCase()
{
    m_tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool));
}

int TstMobileExchange::tool(const QString &home, const QStringList &args, QString *errors)
{
    QDir().mkpath(home + QStringLiteral("/config"));
    QDir().mkpath(home + QStringLiteral("/data"));
    QDir().mkpath(home + QStringLiteral("/runtime"));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/runtime"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(m_tool, args);
    if (!process.waitForFinished(240000))
        return -1;
    const QString stderrText = QString::fromUtf8(process.readAllStandardError());
    if (errors)
        *errors = stderrText;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TstMobileExchange::reportWithPhotosTravelsBetweenProcesses()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("quelle.wj2"));
    QStringList before;
    QList<QImage> picturesBefore;
    {
        QTemporaryDir *folder = nullptr;
        KVXDocument *document = nullptr;
        QVERIFY(KvxTest::openNewDocument(folder, document));
        const QList<int> ids = KvxTest::filledReports(document, *folder, { 12 });
        QCOMPARE(ids.size(), 1);
        for (int category = 2; category <= 5; ++category) {
            const int image
                = KvxTest::shownValue(document->createImage(categoryPicture(*folder, category)));
            KvxTest::insertRow(QStringLiteral("entry_photo"),
                               { { "id", 20000 + category },
                                 { "entry_id", ids.first() },
                                 { "pos", 1 },
                                 { "type", category },
                                 { "photo_image_id", image },
                                 { "caption", QStringLiteral("Kategorie %1").arg(category) },
                                 { "comment", QStringLiteral("Bild\nmit \u00dcberschrift") },
                                 { "company_id", 502 },
                                 { "date", "2026-03-06" } });
        }
        QVERIFY(!KvxTest::shown(document->save(source)));
        KvxTest::closeDocument(folder, document);
    }
    // Opening marks an open report's number as a draft; the report is taken
    // as the exporting process sees it.
    QString number;
    {
        KVXDocument document;
        KVX_VERIFY_OK(document.open(source));
        number = reportNumber();
        before = KvxTest::reportSnapshot(number);
        picturesBefore = reportPictures(number);
        QVERIFY(!KvxTest::shown(document.close()));
    }
    QCOMPARE(picturesBefore.size(), 5);
    QVERIFY(before.join(QLatin1Char('\n')).count(QStringLiteral("entry_photo: ")) == 5);

    // The exporting process ends before anything is imported.
    const QString exchange = dir.filePath(QStringLiteral("geraet/bericht-012.wje"));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("geraet"))));
    QString errors;
    QCOMPARE(tool(dir.filePath(QStringLiteral("home-a")),
                  { QStringLiteral("script-exchange"), source, QStringLiteral("export"),
                    QStringLiteral("012"), exchange },
                  &errors),
             0);
    QFile file(exchange);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QCOMPARE(bytes.count("\r\nimage.data="), 5);
    QVERIFY(!bytes.contains("\r\nimage="));

    const QString target = dir.filePath(QStringLiteral("ziel.wj2"));
    const QString homeB = dir.filePath(QStringLiteral("home-b"));
    QCOMPARE(tool(homeB, { QStringLiteral("new"), target }), 0);
    QCOMPARE(tool(homeB,
                  { QStringLiteral("script-exchange"), target, QStringLiteral("import"), exchange },
                  &errors),
             0);
    QVERIFY2(!errors.contains(QStringLiteral("nicht alle")), qPrintable(errors));

    KVXDocument document;
    KVX_VERIFY_OK(document.open(target));
    QCOMPARE(reportNumber(), number);
    const QStringList after = KvxTest::reportSnapshot(number);
    const QList<QImage> picturesAfter = reportPictures(number);
    KvxTest::shown(document.close());
    for (int i = 0; i < qMax(before.size(), after.size()); ++i)
        QCOMPARE(after.value(i), before.value(i));
    QCOMPARE(picturesAfter.size(), picturesBefore.size());
    for (int i = 0; i < picturesBefore.size(); ++i) {
        QVERIFY(!picturesAfter.at(i).isNull());
        QCOMPARE(picturesAfter.at(i).convertToFormat(QImage::Format_RGB32),
                 picturesBefore.at(i).convertToFormat(QImage::Format_RGB32));
    }
}

void TstMobileExchange::runImport(const QString &target, const QString &path, QStringList &boxes,
                                  QStringList &errors, qint64 &elapsed)
{
    KVXDocument document;
    KVX_VERIFY_OK(document.open(target));
    kvxHooks().scriptFolder
        = qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/data/Scripts");
    KVXFileDialog::Recorder files;
    files.queueAnswer(path);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXScriptEnv env;
    connect(&env, &KVXScriptEnv::scriptErrorOccured, this,
            [&errors](const QString &, int, const QString &message) { errors << message; });
    QElapsedTimer clock;
    clock.start();
    env.runImportExport(1, 0, &document, -1);
    elapsed = clock.elapsed();
    kvxHooks().scriptFolder.clear();
    for (const KVXMessage::Request &request : recorder.requests())
        boxes << request.title + QStringLiteral(": ") + request.text;
    QCOMPARE(document.transactionDepth(), 0);
    // What the models show is what the file holds: a save writes it out.
    QVERIFY(!KvxTest::shown(document.save()));
    QVERIFY(!KvxTest::shown(document.close()));
}

// Beyond the bounds nothing is read into the document: the user learns the
// bound at once, not after minutes, and the document file is as before.
void TstMobileExchange::fileBeyondTheBoundsIsRefusedUnread_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says");
    QTest::newRow("100,000 workforce rows (32 MB)") << "rows"
                                                    << "enthält mehr als 5000 Einträge";
    QTest::newRow("a file of more than 250 MB") << "size"
                                                << "ist größer als 250 MB";
    QTest::newRow("a FIFO under the name") << "fifo"
                                           << "konnte nicht geöffnet werden";
    QTest::newRow("a line of more than 64 million characters")
        << "line"
        << "Zeile 3 der Datei %1 ist länger als 64 Millionen Zeichen";
}

void TstMobileExchange::fileBeyondTheBoundsIsRefusedUnread()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("ziel.wj2"));
    QVERIFY(!KvxTest::savedDocument(target, 2, QStringLiteral("Ziel")).isEmpty());
    const QString before = documentRows(target);
    QVERIFY(!before.isEmpty());
    const QString path = dir.filePath(QStringLiteral("bericht.wje"));
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("line")) {
            file.write("WJMOBILE-REPORT;1\r\n[entry]\r\nnotice=");
            const QByteArray piece(1000 * 1000, 'x');
            for (int i = 0; i < 65; ++i)
                file.write(piece);
            file.write("\r\n[end]\r\n");
        } else if (kind == QLatin1String("rows")) {
            const QByteArray report = workforceReport(100000);
            QVERIFY(report.size() > 32 * 1000 * 1000);
            QCOMPARE(file.write(report), qint64(report.size()));
        } else {
            // Sparse: the size is there, the disk space is not needed.
            file.write(workforceReport(3));
            QVERIFY(file.resize(250 * 1000 * 1000 + 1));
        }
    }

    QStringList boxes;
    QStringList errors;
    qint64 elapsed = -1;
    runImport(target, path, boxes, errors, elapsed);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(boxes.size(), 1);
    if (says.contains(QLatin1String("%1")))
        says = says.arg(path);
    QVERIFY2(boxes.first().contains(says), qPrintable(boxes.first()));
    // A long line is known long only once read up to the bound.
    if (kind != QLatin1String("line"))
        QVERIFY2(elapsed < 20000, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    QCOMPARE(documentRows(target), before);
}

// The time limit ends an import in the middle of its rows: what the run
// stored is taken back, and the document, in the window and in its file,
// holds what it held before.
void TstMobileExchange::timeLimitLeavesTheDocumentAsItWas()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("ziel.wj2"));
    QVERIFY(!KvxTest::savedDocument(target, 2, QStringLiteral("Ziel")).isEmpty());
    const QString before = documentRows(target);
    const QString path = dir.filePath(QStringLiteral("bericht.wje"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // As many rows as a report may have, each with a long comment, so
        // that even a fast machine is still storing them when the limit ends
        // the run.
        file.write(workforceReport(4900, 20000));
    }
    QSettings().setValue(QStringLiteral("Scripts/timeLimitSeconds"), 1);
    // Whether the limit ends the run must not depend on the machine's speed:
    // each time the running script lets the event loop turn, the clock is
    // made to move on, so the limit passes while the script still reads and
    // stores, however fast the machine (a run that is paused for a dialog
    // keeps its clock standing, so one stall alone might not count).
    QTimer stall;
    stall.setInterval(10);
    connect(&stall, &QTimer::timeout, this, [] {
        if (KVXScriptWatchdog::current() && !KVXScriptWatchdog::current()->isAborted())
            QThread::msleep(300);
    });
    stall.start();
    QStringList boxes;
    QStringList errors;
    qint64 elapsed = -1;
    runImport(target, path, boxes, errors, elapsed);
    stall.stop();
    QSettings().remove(QStringLiteral("Scripts/timeLimitSeconds"));
    // Ended by the limit, not finished.
    QVERIFY2(!errors.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
    QVERIFY2(!boxes.join(QLatin1Char('\n')).contains(QStringLiteral("erfolgreich")),
             qPrintable(boxes.join(QLatin1Char('\n'))));
    QCOMPARE(documentRows(target), before);
    QCOMPARE(
        KvxTest::sqlite(target, QStringLiteral("SELECT number FROM entry WHERE number = '088'")),
        QString());
}

KVX_TEST_MAIN(TstMobileExchange, KvxTest::DocumentApp)
#include "tst_mobileexchange.moc"
