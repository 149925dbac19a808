// Stored pictures whose header claims a huge size ("picture bombs"): a few
// hundred bytes of JPEG that would make a decoder allocate gigabytes. The
// preview, the photo editor and the export treat them as unreadable at once.
// The test runs under an address-space cap, so a decoder that still tried
// would fail here instead of taking the machine's memory.
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvximagelimit.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvximagemanagerwidget.h"
#include "photofixtures.h"
#include "tests/common/cputime.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxtableview.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/resource.h>

using namespace PhotoFixtures;

namespace {

// A small real JPEG whose frame header is rewritten to claim the given size;
// the scan data stays that of the small picture.
QByteArray jpegClaiming(const QSize &claimed)
{
    QImage image(8, 8, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 1);
    for (int i = 2; i + 8 < jpeg.size(); ++i) {
        if (uchar(jpeg.at(i)) == 0xFF && uchar(jpeg.at(i + 1)) == 0xC0) {
            jpeg[i + 5] = char(claimed.height() >> 8);
            jpeg[i + 6] = char(claimed.height() & 0xFF);
            jpeg[i + 7] = char(claimed.width() >> 8);
            jpeg[i + 8] = char(claimed.width() & 0xFF);
            return jpeg;
        }
    }
    return QByteArray();
}

} // namespace

class TstPictureBombs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void headerCheck_data();
    void headerCheck();
    void storedBomb_data();
    void storedBomb();

private:
    QString file(const QString &name) const { return m_dir->filePath(name); }
    int storePhotoAs(const QByteArray &bytes);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXImageManagerWidget *m_manager = nullptr;
};

void TstPictureBombs::initTestCase()
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(KVX_ASAN)
    // 2 GB of address space: far more than any picture within the limit
    // needs, far less than a decoded bomb.
    const rlimit cap { 2000000000, 2000000000 };
    QCOMPARE(setrlimit(RLIMIT_AS, &cap), 0);
#endif
}

void TstPictureBombs::init()
{
    CWjSettings().remove(WjKey::ImageExportPath);
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    m_manager = new KVXImageManagerWidget(PhotoCategoryProgress, nullptr);
    connect(m_document, &KVXDocument::documentOpened, m_manager,
            &KVXImageManagerWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_manager,
            &KVXImageManagerWidget::slotDocumentClosed);
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(file(QStringLiteral("Bau.wj2")))));
    m_manager->slot_entryWidget_currentRowChanged(0);
    QVERIFY(m_manager->reportId() > 0);
}

void TstPictureBombs::cleanup()
{
    delete m_manager;
    KvxTest::closeDocument(m_dir, m_document);
}

// Adds a photo through the photo manager, then puts the given bytes in place
// of its stored picture, as a document from elsewhere may hold them.
int TstPictureBombs::storePhotoAs(const QByteArray &bytes)
{
    const QString path = file(QStringLiteral("in.png"));
    if (!writePicture(path, QSize(40, 30), "PNG"))
        return -1;
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(QStringList { path });
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddImages"))->click();
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(QStringLiteral("SELECT max(id) FROM image")) || !query.next())
        return -1;
    const int id = query.value(0).toInt();
    query.prepare(QStringLiteral("UPDATE image SET image = :image WHERE id = :id"));
    query.bindValue(QStringLiteral(":image"), bytes);
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec())
        return -1;
    // The document comes back as a file from elsewhere would: nothing of the
    // picture as it was is left in the manager.
    const QString document = file(QStringLiteral("Bau.wj2"));
    if (KvxTest::shown(m_document->save(document)) || KvxTest::shown(m_document->close())
        || KvxTest::shown(m_document->open(document)))
        return -1;
    m_manager->slot_entryWidget_currentRowChanged(0);
    return id;
}

void TstPictureBombs::headerCheck_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("decodable");

    QTest::newRow("60000 x 60000")
        << jpegClaiming(QSize(60000, 60000)) << QSize(60000, 60000) << false;
    QTest::newRow("just over 100 megapixels")
        << jpegClaiming(QSize(10001, 10000)) << QSize(10001, 10000) << false;
    QTest::newRow("exactly 100 megapixels")
        << jpegClaiming(QSize(10000, 10000)) << QSize(10000, 10000) << true;
    QTest::newRow("small") << jpegClaiming(QSize(8, 8)) << QSize(8, 8) << true;
    QTest::newRow("no picture at all") << QByteArray("not a picture") << QSize() << true;
}

void TstPictureBombs::headerCheck()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(bool, decodable);
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(KVXImageLimit::headerSize(bytes), size);
    QCOMPARE(KVXImageLimit::mayDecode(bytes), decodable);
}

void TstPictureBombs::storedBomb_data()
{
    QTest::addColumn<QSize>("claimed");
    QTest::newRow("60000 x 60000") << QSize(60000, 60000);
    // Small enough that a decoder would manage it under the cap: without the
    // check the photo would be shown, edited and exported as a grey picture.
    QTest::newRow("12000 x 9000") << QSize(12000, 9000);
}

void TstPictureBombs::storedBomb()
{
    QFETCH(QSize, claimed);
    const QByteArray bomb = jpegClaiming(claimed);
    QVERIFY(bomb.size() < 1000);
    const int imageId = storePhotoAs(bomb);
    QVERIFY(imageId > 0);

    // Decoding the claimed size would take processor time, not just clock.
    const KvxTest::CpuTimer timer;
    QVERIFY(m_document->imagePixmap(imageId).isNull());

    // The preview shows nothing and the editor cannot be started on it.
    auto *table = m_manager->findChild<KVXTableView *>(QStringLiteral("tableViewImages"));
    auto *view = m_manager->findChild<QGraphicsView *>(QStringLiteral("graphicsViewImage"));
    auto *editor
        = m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonStartPhotoEditor"));
    QVERIFY(table && view && editor);
    table->setCurrentRow(0);
    QVERIFY(view->scene() == nullptr || view->scene()->items().isEmpty());
    QVERIFY(!editor->isEnabled());

    // The export says it failed and writes nothing.
    const QString out = file(QStringLiteral("Foto.png"));
    QCOMPARE(m_document->saveImageToFile(imageId, out), KVXImageFileResult::NoSuchImage);
    table->selectionModel()->select(table->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect
                                        | QItemSelectionModel::Rows);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"))->click();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Critical);
    QVERIFY(boxes.lastText().startsWith(QStringLiteral("Fehler beim Export der Datei")));
    QVERIFY(!QFile::exists(out));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
}

KVX_TEST_MAIN(TstPictureBombs, KvxTest::DocumentApp)
#include "tst_picturebombs.moc"
