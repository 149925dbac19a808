// The exchange with the mobile device as a user meets it: a report with
// photos of every category is exported by one kvxtool process, which then
// ends (and with it its temporary folder), and imported by another one into a
// new document under another home folder. The report arrives whole: the same
// rows and fields, and the same pictures, pixel for pixel.
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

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

private:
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
            const int image = document->createImage(categoryPicture(*folder, category)).value();
            QVERIFY(image > 0);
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
        QVERIFY(KvxTest::shownValue(document->save(source)) == 0);
        KvxTest::closeDocument(folder, document);
    }
    // Opening marks an open report's number as a draft; the report is taken
    // as the exporting process sees it.
    QString number;
    {
        KVXDocument document;
        QVERIFY(document.open(source).isOk());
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
    QVERIFY(document.open(target).isOk());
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

KVX_TEST_MAIN(TstMobileExchange, KvxTest::DocumentApp)
#include "tst_mobileexchange.moc"
