// The main window's print-preview dock holds the script print preview, and
// page pictures handed to the window show in it.
#include "mainwindow/kvxmainwindow.h"
#include "script/kvxprintpreviewa4pagewidget.h"
#include "script/kvxprintpreviewwidget.h"
#include "tests/common/testservices.h"

#include <QDockWidget>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Checks that the main window's dock holds the same preview widget the window hands out, stays
// hidden until pages arrive, and then turns through them. The test records a red and a blue
// picture, saves both and passes their paths to the window. It then reads the page label and one
// pixel of the drawn page.
class TstPrintPreviewDock : public QObject
{
    Q_OBJECT

private slots:
    void dockHoldsThePreview();
};

void TstPrintPreviewDock::dockHoldsThePreview()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (const QColor &color : { QColor(Qt::red), QColor(Qt::blue) }) {
        QPicture picture;
        QPainter painter(&picture);
        painter.fillRect(0, 0, 21000, 29700, color);
        // Ends the recording; the picture must be complete before it is saved.
        painter.end();
        files << dir.filePath(QStringLiteral("page%1.pic").arg(files.size() + 1));
        QVERIFY(picture.save(files.last()));
    }

    KVXMainWindow window;
    QDockWidget *dock = window.dockWidgetPrintPreview();
    auto *preview = qobject_cast<KVXPrintPreviewWidget *>(dock->widget());
    QVERIFY(preview);
    QCOMPARE(window.printPreviewWidget(), preview);
    QVERIFY(dock->isHidden());

    window.showPrintPreviewPages(files);
    QVERIFY(!dock->isHidden());
    auto *label = preview->findChild<QLabel *>(QStringLiteral("labelPage"));
    QCOMPARE(label->text(), QStringLiteral("<b>Seite 1/2</b>"));
    QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("pushButtonNext")),
                      Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("<b>Seite 2/2</b>"));
    const QImage page = preview->pageWidget()->grab().toImage();
    // The label could move on while the drawing stays; a blue centre proves that the second file
    // is the one painted.
    QCOMPARE(page.pixelColor(page.width() / 2, page.height() / 2), QColor(Qt::blue));

    // A second hand-over starts at its first page.
    window.showPrintPreviewPages({ files.at(1) });
    // The preview stood on page 2, so a position carried over could not give 1/1.
    QCOMPARE(label->text(), QStringLiteral("<b>Seite 1/1</b>"));
}

KVX_TEST_MAIN_SERVICES(TstPrintPreviewDock, KvxTest::DocumentApp)
#include "tst_printpreviewdock.moc"
