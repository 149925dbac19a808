// The preview of a script print run: page pictures in 0.01 mm shown one by
// one on a fixed A4-shaped page, paged with the two buttons.
#include "script/kvxprintpreviewa4pagewidget.h"
#include "script/kvxprintpreviewwidget.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every page has a block of its own colour in its middle, so the page shown
// can be told from a grab of the page widget.
const QList<QColor> pageColors { QColor(200, 30, 30), QColor(30, 160, 30), QColor(30, 30, 200) };

// Records one page in units of 0.01 mm, so A4 is 21000 x 29700, and saves it as pageN.pic in dir.
// An empty return value means the save failed; initTestCase() turns that into a test failure.
QString writePage(const QString &dir, int number, const QColor &color)
{
    QPicture picture;
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 200));
    painter.drawText(QRect(2000, 1500, 17000, 1500), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Bautagesbericht 012 – Seite %1").arg(number));
    painter.drawLine(2000, 3200, 19000, 3200);
    // The page centre is at 10500, 14850. The block runs from 7000 to 14000 across and from 10000
    // to 19700 down, so its middle is exactly that point and centreOf() meets the page's own
    // colour there. Text or lines moved into this block would upset the colour checks.
    painter.fillRect(QRect(7000, 10000, 7000, 9700), color);
    for (int line = 0; line < 12; ++line)
        painter.drawText(
            QRect(2000, 21000 + line * 600, 17000, 600), Qt::AlignLeft,
            QStringLiteral("Zeile %1: Gerüst gestellt, Beton eingebracht.").arg(line + 1));
    // The recording has to be finished before the picture is saved, so the painter is ended by
    // hand and not left to its destructor.
    painter.end();
    const QString path = QStringLiteral("%1/page%2.pic").arg(dir).arg(number);
    if (!picture.save(path))
        return QString();
    return path;
}

// Paints the page widget into an image, which works without showing the window, and reads the
// middle pixel. The image's own size is used because a grab on a scaled display has more pixels
// than the widget has units. At 630 x 891 the pixel read is 315, 445.
QColor centreOf(KVXPrintPreviewA4PageWidget *page)
{
    const QImage image = page->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// The page files are written once and shared by the tests, which only read them. Each test makes a
// preview widget of its own, so no paging state carries over from one test or data row to the
// next.
class TstPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void paging_data();
    void paging();
    void newListStartsOver();
    void emptyList();
    void unreadablePages_data();
    void unreadablePages();
    void pageKeepsItsSize();
    void screenshot();

private:
    QLabel *label(KVXPrintPreviewWidget &w)
    {
        return w.findChild<QLabel *>(QStringLiteral("labelPage"));
    }
    QPushButton *button(KVXPrintPreviewWidget &w, const char *name)
    {
        return w.findChild<QPushButton *>(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    QStringList m_pages;
};

void TstPrintPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < pageColors.size(); ++i) {
        // File names and printed page numbers count from 1, the colours from 0: page 3 is drawn
        // with pageColors.at(2).
        m_pages << writePage(m_dir.path(), i + 1, pageColors.at(i));
        QVERIFY(!m_pages.last().isEmpty());
    }
}

void TstPrintPreview::form()
{
    KVXPrintPreviewWidget w;
    QCOMPARE(w.objectName(), QStringLiteral("KVXPrintPreviewWidgetClass"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Druckvorschau"));
    QCOMPARE(w.size(), QSize(800, 800));
    QCOMPARE(w.minimumSize(), QSize(680, 600));
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 0/0</b>"));
    for (const char *name : { "pushButtonPrev", "pushButtonNext" }) {
        QVERIFY(button(w, name));
        QVERIFY(button(w, name)->text().isEmpty());
        QVERIFY(!button(w, name)->icon().isNull());
        QVERIFY(button(w, name)->isEnabled());
    }
    auto *area = w.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(area);
    QCOMPARE(area->widget(), w.pageWidget());
    QVERIFY(!area->widgetResizable());
    // Before a list is handed over there is no current page, which is -1 and not 0; index 0 would
    // already mean the first page.
    QCOMPARE(w.currentPage(), -1);
    QVERIFY(w.pageWidget()->picture().isNull());
    QCOMPARE(w.pageWidget()->size(), QSize(630, 891));
    QCOMPARE(w.pageWidget()->sizeHint(), QSize(630, 891));
    QCOMPARE(centreOf(w.pageWidget()), QColor(Qt::white));
}

void TstPrintPreview::paging_data()
{
    // One letter stands for one click, applied from left to right after the list is set. For "nnp"
    // the page goes 1, 2, 3, 2. For "pnnnnpppp" it stays at 1, climbs to 2 and 3, stays there for
    // two clicks, then falls to 2 and 1 and stays.
    QTest::addColumn<QString>("clicks"); // n = Next, p = Prev
    QTest::addColumn<int>("page"); // 1-based
    QTest::newRow("first page after the hand-over") << "" << 1;
    QTest::newRow("Next twice") << "nn" << 3;
    QTest::newRow("a third Next changes nothing") << "nnn" << 3;
    QTest::newRow("Prev on the first page changes nothing") << "p" << 1;
    QTest::newRow("back one") << "nnp" << 2;
    QTest::newRow("no wrap either way") << "pnnnnpppp" << 1;
}

void TstPrintPreview::paging()
{
    QFETCH(QString, clicks);
    QFETCH(int, page);
    KVXPrintPreviewWidget w;
    w.setPageFiles(m_pages);
    for (const QChar click : clicks)
        QTest::mouseClick(
            button(w, click == QLatin1Char('n') ? "pushButtonNext" : "pushButtonPrev"),
            Qt::LeftButton);
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite %1/3</b>").arg(page));
    QCOMPARE(w.currentPage(), page - 1);
    QCOMPARE(centreOf(w.pageWidget()), pageColors.at(page - 1));
    // Both buttons stay usable at either end; a click there does nothing.
    QVERIFY(button(w, "pushButtonPrev")->isEnabled());
    QVERIFY(button(w, "pushButtonNext")->isEnabled());
    // The files are the run's: nothing here removes them.
    for (const QString &file : m_pages)
        QVERIFY(QFile::exists(file));
}

void TstPrintPreview::newListStartsOver()
{
    KVXPrintPreviewWidget w;
    w.setPageFiles(m_pages);
    w.showPage(2);
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 3/3</b>"));
    // The new list begins with the old second page. The colour check below therefore tells a
    // reloaded first page from the third page that was on show before, which the label alone could
    // not do.
    w.setPageFiles({ m_pages.at(1), m_pages.at(2) });
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 1/2</b>"));
    QCOMPARE(w.currentPage(), 0);
    QCOMPARE(centreOf(w.pageWidget()), pageColors.at(1));
    QTest::mouseClick(button(w, "pushButtonNext"), Qt::LeftButton);
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 2/2</b>"));
    QCOMPARE(centreOf(w.pageWidget()), pageColors.at(2));
    // Out of range: ignored.
    w.showPage(2);
    w.showPage(-1);
    // With two files the valid indexes are 0 and 1. Both calls above miss that range, by one at
    // either end, and leave the second page in place.
    QCOMPARE(w.currentPage(), 1);
}

void TstPrintPreview::emptyList()
{
    KVXPrintPreviewWidget w;
    w.setPageFiles(m_pages);
    QTest::mouseClick(button(w, "pushButtonNext"), Qt::LeftButton);
    w.setPageFiles({});
    QCOMPARE(w.currentPage(), -1);
    QVERIFY(w.pageWidget()->picture().isNull());
    QCOMPARE(centreOf(w.pageWidget()), QColor(Qt::white));
    // No page is shown, so the label is not rewritten.
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 2/3</b>"));
    QTest::mouseClick(button(w, "pushButtonNext"), Qt::LeftButton);
    QTest::mouseClick(button(w, "pushButtonPrev"), Qt::LeftButton);
    QCOMPARE(w.currentPage(), -1);
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 2/3</b>"));
}

void TstPrintPreview::unreadablePages_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("kein Bild, nur Text\n");
    // The length is given because the content holds a zero byte, at which a plain C string would
    // end.
    QTest::newRow("cut-off picture") << QByteArray("QPIC\x0b\x00", 6);
}

void TstPrintPreview::unreadablePages()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("broken.pic"));
    // The rows share one file name. Without this the "missing file" row could find what an earlier
    // row or run of the test left there.
    QFile::remove(path);
    // The file object lives only inside this block, so the content is flushed and closed before
    // the widget reads it.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    KVXPrintPreviewWidget w;
    w.setPageFiles({ m_pages.at(0), path, m_pages.at(2) });
    QTest::mouseClick(button(w, "pushButtonNext"), Qt::LeftButton);
    // A blank white page under its label; paging goes on past it.
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 2/3</b>"));
    QVERIFY(w.pageWidget()->picture().isNull());
    QCOMPARE(centreOf(w.pageWidget()), QColor(Qt::white));
    QTest::mouseClick(button(w, "pushButtonNext"), Qt::LeftButton);
    QCOMPARE(label(w)->text(), QStringLiteral("<b>Seite 3/3</b>"));
    QCOMPARE(centreOf(w.pageWidget()), pageColors.at(2));
    QFile::remove(path);
}

void TstPrintPreview::pageKeepsItsSize()
{
    KVXPrintPreviewWidget w;
    w.setPageFiles(m_pages);
    w.resize(1400, 1600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window is larger than the page here and smaller below; the page must neither grow nor
    // shrink with it.
    QCOMPARE(w.pageWidget()->size(), QSize(630, 891));
    w.resize(680, 600);
    QCoreApplication::processEvents();
    QCOMPARE(w.pageWidget()->size(), QSize(630, 891));
    auto *area = w.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    // A window 600 high cannot show a page of 891, so the scroll bar must have a range to cover
    // the rest.
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
}

void TstPrintPreview::screenshot()
{
    // The picture is made only on request; without the variable the test counts as skipped, not as
    // passed.
    const QString dir = qEnvironmentVariable("KVX_SHOT_DIR");
    if (dir.isEmpty())
        QSKIP("KVX_SHOT_DIR names no folder for the screenshot");
    KVXPrintPreviewWidget w;
    w.setPageFiles(m_pages);
    QTest::mouseClick(button(w, "pushButtonNext"), Qt::LeftButton);
    w.resize(800, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(w.grab().save(QDir(dir).filePath(QStringLiteral("preview.png"))));
}

KVX_TEST_MAIN(TstPrintPreview, KvxTest::Resources | KvxTest::Fonts)
#include "tst_printpreview.moc"
