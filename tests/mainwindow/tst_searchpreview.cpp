// A search hit picked in the full-text search dock shows that report in the
// print-preview dock, rendered by the installed report script with the
// search text marked.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxsearchwidget.h"
#include "script/kvxprintpreviewa4pagewidget.h"
#include "script/kvxprintpreviewwidget.h"
#include "tests/common/filledreport.h"
#include "tests/common/testservices.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class TstSearchPreview : public QObject
{
    Q_OBJECT

private slots:
    void searchHitFillsThePreview();
};

void TstSearchPreview::searchHitFillsThePreview()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("baustelle.wj2"));
    {
        KVXDocument document;
        QVERIFY(document.newDocument());
        QCOMPARE(KvxTest::filledReports(&document, dir, { 12 }).size(), 1);
        QCOMPARE(document.save(path), 0);
        QVERIFY(document.close());
    }

    KVXMainWindow window;
    QCOMPARE(window.openDocument(path, false, true), 0);
    QDockWidget *dock = window.dockWidgetPrintPreview();
    QVERIFY(dock->isHidden());

    auto *search = window.findChild<KVXSearchWidget *>();
    QVERIFY(search);
    search->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"))
        ->setText(QStringLiteral("Ger\u00fcst"));
    QTest::mouseClick(search->findChild<QPushButton *>(QStringLiteral("pushButtonSearch")),
                      Qt::LeftButton);
    auto *tree = search->findChild<QTreeWidget *>(QStringLiteral("treeWidgetResult"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *hit = tree->topLevelItem(0);
    tree->itemDoubleClicked(hit, 0);

    QVERIFY(!dock->isHidden());
    QCOMPARE(messages.lastText(), QString());
    KVXPrintPreviewWidget *preview = window.printPreviewWidget();
    auto *label = preview->findChild<QLabel *>(QStringLiteral("labelPage"));
    // The report's text, then its photo on a page of its own.
    QCOMPARE(label->text(), QStringLiteral("<b>Seite 1/3</b>"));

    // The first page shows the match in the marking colour.
    const QImage page = preview->pageWidget()->grab().toImage();
    int marked = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 235 && c.green() > 235 && c.blue() < 40)
                ++marked;
        }
    }
    QVERIFY(marked > 20);
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstSearchPreview, KvxTest::PrintApp)
#include "tst_searchpreview.moc"
