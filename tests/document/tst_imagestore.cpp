// The picture store of a document: sizes and encoding of stored pictures and
// thumbnails, refused input, reading back, exported files and their cache.
#include "core/cwjsettings.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <numeric>

// Drives the picture store of a real document: pictures go in through the create and update calls
// and come back as bytes, pixmaps, metadata, paths and files. Results are checked against rows of
// the table image, read over the document's own database connection, and against the JPEG data
// itself. init() and cleanup() frame every test and every data row, so the folder and the document
// shared through m_dir and m_document are new each time and row counts can be exact. Source files
// are written into that folder first, then handed over by path. The size limit lives in the
// settings, outside the document, and has to be set before a picture is stored.
class TstImageStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedSizes_data();
    void storedSizes();
    void reducedPhotoLooksTheSame();
    void badInputAddsNoRow_data();
    void badInputAddsNoRow();
    void manyFilesStoredInOrder();
    void readBackAndMetadata();
    void writingKeepsAnExistingFile_data();
    void writingKeepsAnExistingFile();
    void updateAndDeleteDropExportedFiles();
    void uploadListOrder();

private:
    QString writeImage(const QString &name, int width, int height, const char *format = "JPG");
    int imageRows() const;

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstImageStore::init()
{
    // The limit outlives the document, so a value set by storedSizes() or manyFilesStoredInOrder()
    // would otherwise carry over into the rows that count on the default.
    CWjSettings().remove(WjKey::ImageSize);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
}

// Runs after a failed test too, since a failing QVERIFY merely returns from the test function; the
// document is closed either way.
void TstImageStore::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// Writes a picture of one colour into the test's folder and returns its full path. The format
// argument decides the encoding, not the suffix, so a caller that names a .png file has to pass
// "PNG" as well.
QString TstImageStore::writeImage(const QString &name, int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    const QString path = m_dir->filePath(name);
    image.save(path, format);
    return path;
}

// Counts past the document's own accessors. A query without a result gives -1, so it cannot pass
// for an empty table where a test expects 0.
int TstImageStore::imageRows() const
{
    QSqlQuery query(QStringLiteral("SELECT count(*) FROM image"), *KVXDocument::database());
    return query.next() ? query.value(0).toInt() : -1;
}

void TstImageStore::storedSizes_data()
{
    QTest::addColumn<int>("limit"); // 0: setting absent
    QTest::addColumn<QSize>("source");
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumbnail");

    // The limit applies to the longer side. The thumbnail is fitted into 240 x 240: 480 * 240 /
    // 640 = 180.
    QTest::newRow("640x480, setting 1000: kept, not enlarged")
        << 1000 << QSize(640, 480) << true << QSize(640, 480) << QSize(240, 180);
    // Picture and thumbnail differ here: a small picture keeps its size, while its thumbnail is
    // enlarged to 240 on the longer side.
    QTest::newRow("120x80, default: kept")
        << 0 << QSize(120, 80) << true << QSize(120, 80) << QSize(240, 160);
    QTest::newRow("1000x400 on the limit: kept")
        << 1000 << QSize(1000, 400) << true << QSize(1000, 400) << QSize(240, 96);
    // 3001 * 1000 / 4001 is 750.06, stored as 750, so the uneven source must not end up one pixel
    // off.
    QTest::newRow("4001x3001, no exact decoder step")
        << 1000 << QSize(4001, 3001) << true << QSize(1000, 750) << QSize(240, 180);
    // Half of 1200 x 900 is 600 x 450, less than the 1000 x 750 wanted. A picture decoded at that
    // step would have to be enlarged again.
    QTest::newRow("1200x900, setting 1000: the decoder's half is too small")
        << 1000 << QSize(1200, 900) << true << QSize(1000, 750) << QSize(240, 180);
    // With the setting absent the result is the same as with a limit of 1000.
    QTest::newRow("4000x3000, default")
        << 0 << QSize(4000, 3000) << true << QSize(1000, 750) << QSize(240, 180);
    QTest::newRow("4000x3000, setting 1600")
        << 1600 << QSize(4000, 3000) << true << QSize(1600, 1200) << QSize(240, 180);
    // The height is the longer side here: 3000 * 1000 / 6000 = 500 for the picture, 3000 * 240 /
    // 6000 = 120 for the thumbnail.
    QTest::newRow("portrait") << 1000 << QSize(3000, 6000) << true << QSize(500, 1000)
                              << QSize(120, 240);
    QTest::newRow("sketch keeps its size")
        << 1000 << QSize(100, 50) << false << QSize(100, 50) << QSize(240, 120);
}

void TstImageStore::storedSizes()
{
    QFETCH(int, limit);
    QFETCH(QSize, source);
    QFETCH(bool, fromFile);
    // Rows with 0 leave the setting as init() left it, removed, so they exercise the default.
    if (limit > 0)
        CWjSettings().setValue(WjKey::ImageSize, limit);
    // Starts as a failure, so the check below passes only when one of the two store calls has
    // returned a success.
    KVXResult<int> stored = KVXError::failure(QStringLiteral("noch nicht gespeichert"));
    if (fromFile) {
        stored = m_document->createImage(
            writeImage(QStringLiteral("in.jpg"), source.width(), source.height()));
    } else {
        QPixmap pixmap(source);
        pixmap.fill(Qt::blue);
        stored = m_document->createImageFromPixmap(pixmap);
    }
    QVERIFY2(stored.isOk(), qPrintable(stored.error().userText()));
    const int id = stored.value();
    // A success carries an empty error text. manyFilesStoredInOrder() builds on this when it
    // collects the text of every result, stored or refused.
    QVERIFY(stored.error().userText().isEmpty());
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral(
        "SELECT image_width, image_height, thumbnail_width, thumbnail_height, image_ct, "
        "thumbnail_ct, image, thumbnail FROM image WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    QVERIFY(query.exec() && query.next());
    // QTEST compares with the named column of the current data row, which is why picture and
    // thumbnail are not fetched above.
    QTEST(QSize(query.value(0).toInt(), query.value(1).toInt()), "picture");
    QTEST(QSize(query.value(2).toInt(), query.value(3).toInt()), "thumbnail");
    QCOMPARE(query.value(4).toString(), QStringLiteral("image/jpeg"));
    QCOMPARE(query.value(5).toString(), QStringLiteral("image/jpeg"));
    // The stored sizes are those of the JPEG files themselves.
    for (int column : { 6, 7 }) {
        // The buffer works on this array by pointer, so the array needs a name and has to outlive
        // buffer and reader. The reader opens the buffer itself.
        QByteArray bytes = query.value(column).toByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // Columns 0 to 3 hold the announced sizes. Comparing them with the size in the JPEG header
        // catches a row whose numbers were computed but not applied to the data.
        QCOMPARE(reader.size(),
                 column == 6 ? QSize(query.value(0).toInt(), query.value(1).toInt())
                             : QSize(query.value(2).toInt(), query.value(3).toInt()));
    }
}

// A camera photo is decoded at a reduced size straight from the JPEG file;
// the stored picture must look as if the whole photo had been decoded and
// scaled down.
void TstImageStore::reducedPhotoLooksTheSame()
{
    // 4000 x 3000 comes down to 1000 x 750 by exactly a quarter, a step a JPEG decoder can take by
    // itself.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(photo.rect(), sky);
    // Nine pixels become little more than two after the reduction. Such thin, hard edges and the
    // lettering show differences between two ways of scaling far better than the gradient does.
    painter.setPen(QPen(Qt::black, 9));
    for (int i = 0; i < 40; ++i)
        painter.drawLine(i * 100, 0, 4000 - i * 100, 3000);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 200));
    painter.drawText(photo.rect(), Qt::AlignCenter, QStringLiteral("Baustelle 12"));
    painter.end();
    const QString path = m_dir->filePath(QStringLiteral("camera.jpg"));
    QVERIFY(photo.save(path, "JPG", 90));

    const KVXResult<int> created = m_document->createImage(path);
    QVERIFY2(created.isOk(), qPrintable(created.error().userText()));
    const int id = created.value();
    // Converted to 32 bits a pixel, because the loop below reads the scan lines as QRgb.
    const QImage stored
        = QImage::fromData(m_document->imageData(id), "JPG").convertToFormat(QImage::Format_RGB32);
    // The yardstick: the same file decoded in full and then scaled smoothly. It is read from the
    // JPEG and not taken from photo, so the loss of the first encoding is on both sides.
    const QImage reference = QImageReader(path).read().scaled(1000, 1000, Qt::KeepAspectRatio,
                                                              Qt::SmoothTransformation);
    // These checks must stay ahead of the loop, which takes its bounds from stored and uses them
    // to index reference too. A failing QCOMPARE returns before a line is read beyond its end.
    QCOMPARE(stored.size(), QSize(1000, 750));
    QCOMPARE(stored.size(), reference.size());
    qint64 total = 0;
    int worst = 0;
    for (int y = 0; y < stored.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(stored.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        for (int x = 0; x < stored.width(); ++x) {
            // The shifts pick blue, green and red; the top byte, alpha, is left out.
            for (int shift : { 0, 8, 16 }) {
                // The masked values are unsigned, so without the casts 10 - 20 would wrap to a
                // huge number instead of giving -10.
                const int d = std::abs(int((a[x] >> shift) & 0xff) - int((b[x] >> shift) & 0xff));
                total += d;
                worst = std::max(worst, d);
            }
        }
    }
    // Averaged over 1000 * 750 * 3 = 2,250,000 channel values, so the total may reach just under
    // 4,500,000. The largest single difference is logged but not judged, as one edge pixel may
    // well be far off.
    const double mean = double(total) / (3.0 * stored.width() * stored.height());
    qInfo("mean difference %.2f, largest %d", mean, worst);
    QVERIFY2(mean < 2.0, qPrintable(QString::number(mean)));
}

void TstImageStore::badInputAddsNoRow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    // The first half keeps the JPEG's beginning, so the file is recognised as a picture and the
    // damage shows up later in the data.
    QByteArray cut = jpeg.left(jpeg.size() / 2);
    QByteArray scrambled = jpeg;
    // The first 20 and the last two bytes stay as they are, so the file still starts and ends like
    // a JPEG while every seventh byte between is overwritten.
    for (int i = 20; i < scrambled.size() - 2; i += 7)
        scrambled[i] = char(0xFF);

    // A bitmap header that announces 12000 x 9000 pixels and holds none.
    QByteArray huge(54, '\0');
    QDataStream header(&huge, QIODevice::WriteOnly);
    // A bitmap stores its numbers with the low byte first, while QDataStream writes the high byte
    // first unless told otherwise.
    header.setByteOrder(QDataStream::LittleEndian);
    // Raw, because the stream's own operator for text would put a length in front of the two
    // letters. With them the fields add up to 14 + 40 = 54 bytes, the size reserved above.
    header.writeRawData("BM", 2);
    header << quint32(54) << quint32(0) << quint32(54) << quint32(40) << qint32(12000)
           << qint32(9000) << quint16(1) << quint16(24) << quint32(0) << quint32(0) << qint32(2835)
           << qint32(2835) << quint32(0) << quint32(0);

    QTest::newRow("cut-off JPEG") << cut << "kein lesbares Bild oder beschädigt";
    QTest::newRow("scrambled JPEG") << scrambled << "kein lesbares Bild oder beschädigt";
    QTest::newRow("zero bytes") << QByteArray() << "ist leer";
    QTest::newRow("text file") << QByteArray("Dies ist kein Bild.\n") << "kein lesbares Bild";
    // 12000 * 9000 is 108 million pixels. The file ends after its header, so the expected message,
    // which names the size, can come from the header alone.
    QTest::newRow("over 100 megapixels") << huge << "12000 x 9000 Pixeln zu groß";
}

void TstImageStore::badInputAddsNoRow()
{
    QFETCH(QByteArray, bytes);
    // Every input gets the same .jpg name, so the rows differ in content alone and the suffix
    // promises a picture each time.
    const QString path = m_dir->filePath(QStringLiteral("photo.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const KVXResult<int> refused = m_document->createImage(path);
    QVERIFY(refused.isError());
    QFETCH(QString, message);
    QVERIFY2(refused.error().userText().contains(message), qPrintable(refused.error().userText()));
    // The message has to name the file, so that one refusal among many files can be told from the
    // others.
    QVERIFY(refused.error().userText().contains(QStringLiteral("photo.jpg")));
    QCOMPARE(imageRows(), 0);
    // A path with no file behind it is an error as well and adds no row.
    QVERIFY(m_document->createImage(m_dir->filePath(QStringLiteral("missing.jpg"))).isError());
    QCOMPARE(imageRows(), 0);
}

// Many files at once are decoded on several threads; what is stored, and in
// which order, must be what storing them one by one gives, refusals included.
void TstImageStore::manyFilesStoredInOrder()
{
    // With 400 as the limit, the 1600 x 1200 pictures shrink to a quarter. Of the other sizes, 337
    // x 223 (n = 1) stays below the limit and 448 x 292 (n = 4) is slightly above it.
    CWjSettings().setValue(WjKey::ImageSize, 400);
    QStringList paths;
    QStringList bad;
    for (int n = 0; n < 14; ++n) {
        // Sizes that take the decoder's own steps, and some that do not.
        const int width = n % 3 == 0 ? 1600 : 300 + 37 * n;
        const int height = n % 3 == 0 ? 1200 : 200 + 23 * n;
        QImage image(width, height, QImage::Format_RGB32);
        // Hue and rectangle depend on n, so two pictures swapped between threads would differ in
        // the comparison at the end. The hue reaches 325 at n = 13, still below 360.
        image.fill(QColor::fromHsv(n * 25, 200, 220));
        QPainter painter(&image);
        painter.fillRect(n * 7, n * 5, width / 3, height / 4, Qt::darkBlue);
        painter.end();
        const QString path
            = m_dir->filePath(QStringLiteral("p%1.%2")
                                  .arg(n, 2, 10, QLatin1Char('0'))
                                  .arg(n % 4 == 1 ? QStringLiteral("png") : QStringLiteral("jpg")));
        QVERIFY(image.save(path));
        paths << path;
    }
    // The first path is p00.jpg, a JPEG, as 0 % 4 is not 1. Its bytes are the source of the
    // cut-off file.
    QFile jpeg(paths.at(0));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    const QByteArray bytes = jpeg.readAll();
    // Writes a file that must be refused, puts it at the given place in the list and notes it in
    // bad. The local QFile closes when the lambda returns, so the content is on disk before the
    // pictures are stored.
    auto writeBad = [this, &paths, &bad](int at, const QString &name, const QByteArray &content) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        paths.insert(at, path);
        bad << path;
    };
    // The places go in rising order, 2, 7, 11 and then 15, so a later insert does not move an
    // earlier one. The list ends with 18 paths, 4 of them bad.
    writeBad(2, QStringLiteral("cut.jpg"), bytes.left(bytes.size() / 2));
    writeBad(7, QStringLiteral("text.jpg"), QByteArray("kein Bild\n"));
    writeBad(11, QStringLiteral("empty.jpg"), QByteArray());
    paths.insert(15, m_dir->filePath(QStringLiteral("missing.jpg")));
    bad << paths.at(15);

    QList<int> order;
    QList<int> ids;
    QStringList errors;
    // The callback adds one entry to each of the three lists per call, so they share an index. Its
    // row count includes the file just reported: after index 2, the cut-off file, the table must
    // still hold two rows.
    m_document->createImages(paths, [&](int index, const KVXResult<int> &stored) {
        order << index;
        // A refused file has no id: -1 marks it here.
        ids << (stored.isOk() ? stored.value() : -1);
        errors << stored.error().userText();
        // Stored before the next one is handed over.
        QCOMPARE(imageRows(),
                 int(std::count_if(ids.cbegin(), ids.cend(), [](int i) { return i >= 0; })));
    });
    // Comparing with 0 to 17 proves the order and also that no file is reported twice or left out,
    // refused ones included.
    QVector<int> expectedOrder(paths.size());
    std::iota(expectedOrder.begin(), expectedOrder.end(), 0);
    QCOMPARE(order, expectedOrder.toList());

    // Ids of stored files must rise strictly along the list. Refused files are skipped below and
    // do not touch this value.
    int previous = 0;
    for (int index = 0; index < paths.size(); ++index) {
        const QString &path = paths.at(index);
        // Stores the same file a second time through the single call, as the measure for the many:
        // same error text, same bytes, same metadata.
        const KVXResult<int> alone = m_document->createImage(path);
        const int one = alone.isOk() ? alone.value() : -1;
        QCOMPARE(errors.at(index), alone.error().userText());
        if (bad.contains(path)) {
            QCOMPARE(ids.at(index), -1);
            QCOMPARE(one, -1);
            QVERIFY(!errors.at(index).isEmpty());
            continue;
        }
        QVERIFY2(ids.at(index) > previous, qPrintable(path));
        previous = ids.at(index);
        QVERIFY(errors.at(index).isEmpty());
        QVERIFY(one > 0);
        QCOMPARE(m_document->imageData(ids.at(index)), m_document->imageData(one));
        QCOMPARE(m_document->thumbnailData(ids.at(index)), m_document->thumbnailData(one));
        QVariantMap many;
        QVariantMap single;
        QVERIFY(m_document->getImageMetadata(ids.at(index), many));
        QVERIFY(m_document->getImageMetadata(one, single));
        // The maps belong to two different rows, so they can be equal only as long as the metadata
        // holds nothing particular to the row, such as its id.
        QCOMPARE(many, single);
    }
}

void TstImageStore::readBackAndMetadata()
{
    const int id = KvxTest::shownValue(
        m_document->createImage(writeImage(QStringLiteral("a.png"), 640, 480, "PNG")));
    QCOMPARE(m_document->imageIds(), QList<int> { id });
    // FF D8 opens a JPEG. The source was a PNG, so the store has re-encoded it.
    QVERIFY(m_document->imageData(id).startsWith("\xFF\xD8"));
    QVERIFY(m_document->thumbnailData(id).startsWith("\xFF\xD8"));
    QCOMPARE(m_document->imagePixmap(id).size(), QSize(640, 480));
    // This document holds a single picture, so id + 1 stands for an unknown id here and in the
    // checks below.
    QVERIFY(m_document->imagePixmap(id + 1).isNull());
    QVERIFY(m_document->imageData(id + 1).isNull());

    // An entry of the caller's own shows both halves of the contract: a failed lookup leaves the
    // map alone, and a successful one adds six entries to it without clearing it, which makes
    // seven.
    QVariantMap metadata { { QStringLiteral("keep"), 1 } };
    QVERIFY(!m_document->getImageMetadata(id + 1, metadata));
    QCOMPARE(metadata.size(), 1);
    QVERIFY(m_document->getImageMetadata(id, metadata));
    QCOMPARE(metadata.size(), 7);
    QCOMPARE(metadata.value(QStringLiteral("thumbnail_height")).toInt(), 180);
    QCOMPARE(metadata.value(QStringLiteral("image_ct")).toString(), QStringLiteral("image/jpeg"));

    // The suffix of the target picks the format: the stored JPEG is written out as a PNG.
    QCOMPARE(m_document->saveImageToFile(id, m_dir->filePath(QStringLiteral("out.png"))),
             KVXImageFileResult::Written);
    QCOMPARE(QImageReader(m_dir->filePath(QStringLiteral("out.png"))).format(), QByteArray("png"));
    QCOMPARE(m_document->saveImageToFile(id + 1, m_dir->filePath(QStringLiteral("x.png"))),
             KVXImageFileResult::NoSuchImage);
    QCOMPARE(
        m_document->saveImageToFile(id, m_dir->filePath(QStringLiteral("no/such/folder/x.png"))),
        KVXImageFileResult::NotWritten);
    // Deleting an id that does not exist counts as success, not as an error.
    KVX_VERIFY_OK(m_document->deleteImage(id + 1));
}

void TstImageStore::writingKeepsAnExistingFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result"); // a KVXImageFileResult

    QTest::newRow("replaced by a complete picture")
        << "old.png" << int(KVXImageFileResult::Written);
    QTest::newRow("suffix without a picture writer")
        << "old.xyz" << int(KVXImageFileResult::NotWritten);
    QTest::newRow("no suffix") << "old" << int(KVXImageFileResult::NotWritten);
}

// A file of the chosen name is replaced only by a complete picture: a write
// that fails leaves it as it was, and no part of a picture beside it.
void TstImageStore::writingKeepsAnExistingFile()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    const int id
        = m_document->createImage(writeImage(QStringLiteral("a.png"), 64, 48, "PNG")).value();
    QVERIFY(id > 0);
    // A folder of its own, away from the source a.png, so the listing at the end shows the target
    // and whatever a write left beside it.
    QDir folder(m_dir->path());
    QVERIFY(folder.mkdir(QStringLiteral("out")) && folder.cd(QStringLiteral("out")));
    const QString path = folder.filePath(name);
    const QByteArray before("the user's own file");
    {
        // The inner block closes the file, so its content is complete on disk before the store
        // writes to the same path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(before), qint64(before.size()));
    }

    QCOMPARE(int(m_document->saveImageToFile(id, path)), result);

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    if (result == int(KVXImageFileResult::Written))
        QCOMPARE(QImage::fromData(written.readAll()).size(), QSize(64, 48));
    else
        QCOMPARE(written.readAll(), before);
    // Hidden entries are listed too, since a leftover temporary file may have a name that starts
    // with a dot.
    QCOMPARE(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList { name });
}

void TstImageStore::updateAndDeleteDropExportedFiles()
{
    const int id = KvxTest::shownValue(
        m_document->createImage(writeImage(QStringLiteral("a.jpg"), 640, 480)));
    // Asking for the path exports the picture to a file. The second request below must give the
    // same path, and the file must match the stored bytes exactly.
    const QString exported = m_document->getImagePath(id);
    const QString thumbnail = m_document->getImageThumbnailPath(id);
    QVERIFY(exported.endsWith(QStringLiteral("/image-%1.jpg").arg(id)));
    QVERIFY(thumbnail.endsWith(QStringLiteral("/image-%1-thumbnail.jpg").arg(id)));
    QCOMPARE(m_document->getImagePath(id), exported);
    QFile file(exported);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m_document->imageData(id));
    file.close();

    // An edited picture is exported afresh, never from the stale file.
    QPixmap edited(300, 200);
    edited.fill(Qt::red);
    QCOMPARE(m_document->updateImage(id, edited, false).value(), 0);
    // The exported thumbnail shows the old picture, so the update has to remove it at once, not at
    // the next request.
    QVERIFY(!QFile::exists(thumbnail));
    const QString again = m_document->getImagePath(id);
    QFile fresh(again);
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QCOMPARE(fresh.readAll(), m_document->imageData(id));
    QVariantMap metadata;
    QVERIFY(m_document->getImageMetadata(id, metadata));
    QCOMPARE(metadata.value(QStringLiteral("image_width")).toInt(), 300);
    // 300 x 200 gives a thumbnail 240 wide, so the update has renewed the thumbnail along with the
    // picture.
    QCOMPARE(metadata.value(QStringLiteral("thumbnail_width")).toInt(), 240);
    QCOMPARE(metadata.value(QStringLiteral("image_ct")).toString(), QStringLiteral("image/jpeg"));

    KVX_VERIFY_OK(m_document->deleteImage(id));
    // Deleting takes the file exported after the update with it; from then on the path of this id
    // is empty.
    QVERIFY(!QFile::exists(again));
    QCOMPARE(m_document->getImagePath(id), QString());
    QCOMPARE(imageRows(), 0);
}

void TstImageStore::uploadListOrder()
{
    const int three
        = KvxTest::shownValue(m_document->createImage(writeImage(QStringLiteral("a.jpg"), 40, 30)));
    const int seven
        = KvxTest::shownValue(m_document->createImage(writeImage(QStringLiteral("b.jpg"), 40, 30)));
    QVERIFY(seven > three);
    // These calls return the bare file name, unlike getImagePath(), and enter the full path in the
    // upload list.
    QCOMPARE(m_document->getImagePath4Upload(seven), QStringLiteral("image-%1.jpg").arg(seven));
    QCOMPARE(m_document->getImageThumbnailPath4Upload(seven),
             QStringLiteral("image-%1-thumbnail.jpg").arg(seven));
    QCOMPARE(m_document->getImagePath4Upload(three), QStringLiteral("image-%1.jpg").arg(three));
    const QStringList files = m_document->uploadFiles();
    // Requested were the later picture, its thumbnail and then the earlier picture. The list comes
    // back lower id first, with a picture ahead of its thumbnail.
    QCOMPARE(files.size(), 3);
    QVERIFY(files.at(0).endsWith(QStringLiteral("image-%1.jpg").arg(three)));
    QVERIFY(files.at(1).endsWith(QStringLiteral("image-%1.jpg").arg(seven)));
    QVERIFY(files.at(2).endsWith(QStringLiteral("image-%1-thumbnail.jpg").arg(seven)));
    QVERIFY(QFileInfo(files.at(0)).isAbsolute());
    m_document->clearUploadFiles();
    QVERIFY(m_document->uploadFiles().isEmpty());
    // After clearing, a new request has to enter the file again, even though it was asked for
    // before.
    QCOMPARE(m_document->getImageThumbnailPath4Upload(seven),
             QStringLiteral("image-%1-thumbnail.jpg").arg(seven));
    QCOMPARE(m_document->uploadFiles().size(), 1);
    QCOMPARE(m_document->getImagePath4Upload(seven + 100), QString());
}

KVX_TEST_MAIN(TstImageStore, KvxTest::DocumentApp)
#include "tst_imagestore.moc"
