// A search hit picked in the full-text search dock shows that report in the
// print-preview dock, rendered by the installed report script with the
// search text marked.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxsearchwidget.h"
#include "script/kvxprintpreviewa4pagewidget.h"
#include "script/kvxprintpreviewwidget.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/testservices.h"
#include "tests/common/userkeys.h"
#include "tests/common/verifyok.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The cases share one window, and each opens its own copy of the report in a temporary directory.
// Qt Test runs the slots in the order declared here, and a dock left open stays open for the next
// case: searchHitFillsThePreview() begins by expecting the preview hidden, so a case before it
// that shows the preview has to hide it again.
class TstSearchPreview : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void docksOpenOverTheEditorBelowTheMenus();
    void searchOpensWithTheKeyboardInItsField();
    void searchHitFillsThePreview();
    void previewOpensOnThePageOfTheHit();

private:
    // A document of one filled report, saved and closed: made once, copied
    // to path.
    static void saveFilledReport(const QTemporaryDir &dir, const QString &path);
    // Returns nothing because QVERIFY and QCOMPARE leave a function with a bare return; the
    // callers learn of a failure from QTest::currentTestFailed().
    static void writeFilledReport(const QString &path);
    // One window for both tests, as a user searches one document after the other.
    KVXMainWindow &testWindow();

    // Null until a case first calls testWindow(), and reset in cleanupTestCase().
    std::unique_ptr<KVXMainWindow> m_window;
};

void TstSearchPreview::cleanupTestCase()
{
    // Null when no case got as far as testWindow(). A case that fails a check returns before its
    // own closeDocument(), so a document may still be open here.
    if (m_window)
        m_window->closeDocument(false);
    // Widgets must be gone before the application object is, so the window ends here and does not
    // wait for the destructor of the test object.
    m_window.reset();
}

KVXMainWindow &TstSearchPreview::testWindow()
{
    // Later cases get the window as the last one left it, with its docks, the search text and the
    // results.
    if (!m_window)
        m_window = std::make_unique<KVXMainWindow>();
    return *m_window;
}

void TstSearchPreview::writeFilledReport(const QString &path)
{
    // Declared before the document and therefore destroyed after it, so the picture files stay on
    // disk as long as the document is open.
    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    // The same number is passed to filledReportTexts() in previewOpensOnThePageOfTheHit(); change
    // both together, or that case looks for texts of another report.
    QCOMPARE(KvxTest::filledReports(&document, pictures, { 12 }).size(), 1);
    QVERIFY(!KvxTest::shown(document.save(path)));
    QVERIFY(!KvxTest::shown(document.close()));
}

void TstSearchPreview::saveFilledReport(const QTemporaryDir &, const QString &path)
{
    const QString copy
        = KvxTest::copyOfDocument(path, QStringLiteral("filled"), [](const QString &made) {
              // The checks sit in a function of their own because this lambda returns a QString,
              // which the bare return in QVERIFY would not compile with.
              writeFilledReport(made);
              // A failed check leaves only writeFilledReport(), so the failure is asked for here
              // and handed on as an empty path in place of a half-made document.
              return QTest::currentTestFailed() ? QString() : made;
          });
    QCOMPARE(copy, path);
}

// The search dock and the preview open inside the screen, over the report
// editor and never over the menus; a single click on a hit tells that a
// double-click opens it.
void TstSearchPreview::docksOpenOverTheEditorBelowTheMenus()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("baustelle.wj2"));
    saveFilledReport(dir, path);
    // A failed check inside the helper returns only from the helper; without this the case would
    // go on with no document to open.
    if (QTest::currentTestFailed())
        return;

    KVXMainWindow &window = testWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(screen.topLeft());
    window.resize(screen.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);

    // Both rectangles are turned into screen coordinates, the ones in which a floating dock
    // reports its frame.
    const QRect menus(window.menuBar()->mapToGlobal(QPoint(0, 0)), window.menuBar()->size());
    const QRect editor(window.centralWidget()->mapToGlobal(QPoint(0, 0)),
                       window.centralWidget()->size());
    // Serves both docks. A failed check returns only from the lambda, so a caller with more steps
    // to do has to ask currentTestFailed() afterwards.
    auto checkPlace = [&](QDockWidget *dock) {
        QVERIFY(dock->isVisible());
        QVERIFY(dock->isFloating());
        // The frame includes the title bar, which could cover the menus even where the content of
        // the dock does not.
        const QRect frame = dock->frameGeometry();
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5")
                                  .arg(dock->objectName())
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
        QVERIFY2(!frame.intersects(menus), qPrintable(where));
        QVERIFY2(frame.top() >= editor.top(), qPrintable(where));
        // Whole on the screen, as far as the dock's minimum size lets it
        // below the menus (the test screen is smaller than any real one).
        QVERIFY2(frame.left() >= screen.left() && frame.right() <= screen.right(),
                 qPrintable(where));
        // With screen rows 0 to 599, a frame that starts at row 80 and is 560 high ends at row
        // 639: this passes only if the dock is already at its minimum height.
        QVERIFY2(frame.bottom() <= screen.bottom() || dock->height() == dock->minimumHeight(),
                 qPrintable(where));
        QVERIFY2(frame.intersects(editor), qPrintable(where));
    };

    window.findChild<QAction *>(QStringLiteral("actionSettingsSearch"))->trigger();
    checkPlace(window.dockWidgetSearch());
    if (QTest::currentTestFailed())
        return;

    auto *search = window.findChild<KVXSearchWidget *>();
    search->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"))
        ->setText(QStringLiteral("Ger\u00fcst"));
    QTest::mouseClick(search->findChild<QPushButton *>(QStringLiteral("pushButtonSearch")),
                      Qt::LeftButton);
    auto *tree = search->findChild<QTreeWidget *>(QStringLiteral("treeWidgetResult"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *hit = tree->topLevelItem(0);
    QCOMPARE(hit->toolTip(0), KVXSearchWidget::openHint());
    QVERIFY(KVXSearchWidget::openHint().contains(QStringLiteral("Doppelklick")));
    // Emptied first, so that the hint read below can only come from the click.
    window.statusBar()->clearMessage();
    // visualItemRect() answers in coordinates of the viewport, so the clicks go to the viewport
    // and not to the tree itself.
    const QPoint at = tree->visualItemRect(hit).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(window.statusBar()->currentMessage(), KVXSearchWidget::openHint());
    QVERIFY(window.dockWidgetPrintPreview()->isHidden());

    // Real mouse events at the place of the hit, so the tree's own recognition of a double-click
    // is tested too; the later cases emit the signal instead.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    checkPlace(window.dockWidgetPrintPreview());
    QCOMPARE(messages.lastText(), QString());
    // The docks belong to the shared window and would still be open in the next case.
    window.dockWidgetSearch()->hide();
    window.dockWidgetPrintPreview()->hide();
    window.closeDocument(false);
}

// The search is opened to type what to find: the keyboard goes from the
// report into the search text, and the first word typed replaces the one
// searched before, while the report keeps what it holds.
void TstSearchPreview::searchOpensWithTheKeyboardInItsField()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("baustelle.wj2"));
    saveFilledReport(dir, path);
    if (QTest::currentTestFailed())
        return;

    KVXMainWindow &window = testWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    window.dockWidgetSearch()->hide();
    auto *search = window.findChild<KVXSearchWidget *>();
    auto *field = search->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"));
    // An older search text has to be there for the replacing to show: if the field only got the
    // focus with its cursor at the end, the check below would read "BetonGerüst".
    field->setText(QStringLiteral("Beton"));
    // Only a widget in the active window has the keyboard focus, so activation is awaited before
    // the focus is set.
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(window.isActiveWindow());
    auto *progress
        = window.entryWidget()->findChild<QTextEdit *>(QStringLiteral("entrydataProgress"));
    QVERIFY(progress);
    // A widget on a page at the back is not visible and could not take the focus.
    KvxTest::showPageOf(progress);
    progress->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(progress->hasFocus());
    // Kept to compare after the typing: letters that still went into the report would change this
    // text.
    const QString report = progress->toPlainText();

    window.findChild<QAction *>(QStringLiteral("actionSettingsSearch"))->trigger();
    KvxTest::settle();
    QVERIFY(window.dockWidgetSearch()->isVisible());
    // No widget is named, so the letters show where opening the search has put the keyboard.
    KvxTest::typeAsUser(QStringLiteral("Ger\u00fcst"), 0);
    QCOMPARE(field->text(), QStringLiteral("Ger\u00fcst"));
    QCOMPARE(progress->toPlainText(), report);
    QCOMPARE(messages.lastText(), QString());
    window.dockWidgetSearch()->hide();
    window.closeDocument(false);
}

void TstSearchPreview::searchHitFillsThePreview()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("baustelle.wj2"));
    saveFilledReport(dir, path);
    if (QTest::currentTestFailed())
        return;

    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    QDockWidget *dock = window.dockWidgetPrintPreview();
    // Makes sure that it is the hit that opens the dock further down.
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
    // Emitting the signal runs the connected code directly, with no need for a visible tree or a
    // mouse position; this case never shows the window itself.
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
            // Counts strong yellow: (255, 255, 0) passes, while white paper (255, 255, 255) fails
            // on blue and black text on red. The limits leave room for blended edges.
            if (c.red() > 235 && c.green() > 235 && c.blue() < 40)
                ++marked;
        }
    }
    // More than a few stray pixels are asked for, so that a speck of colour does not pass as a
    // marked word.
    QVERIFY(marked > 20);
    window.closeDocument(false);
}

// A hit that only the second page shows: the preview opens there, at the
// top of the page, although the page before was scrolled to its foot.
void TstSearchPreview::previewOpensOnThePageOfTheHit()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("baustelle.wj2"));
    saveFilledReport(dir, path);
    if (QTest::currentTestFailed())
        return;
    KVXMainWindow &window = testWindow();
    QCOMPARE(window.openDocument(path, false, true), KVXMainWindow::DocumentResult::Done);
    auto *search = window.findChild<KVXSearchWidget *>();
    auto *field = search->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"));
    auto *tree = search->findChild<QTreeWidget *>(QStringLiteral("treeWidgetResult"));
    // Searches for the text and opens its only hit. With no hit or several, the comparison leaves
    // the lambda before anything is opened, and the checks after the call then see the old page.
    auto pick = [&](const QString &text) {
        field->setText(text);
        QTest::mouseClick(search->findChild<QPushButton *>(QStringLiteral("pushButtonSearch")),
                          Qt::LeftButton);
        QCOMPARE(tree->topLevelItemCount(), 1);
        tree->itemDoubleClicked(tree->topLevelItem(0), 0);
    };
    KVXPrintPreviewWidget *preview = window.printPreviewWidget();
    QScrollBar *scroll = preview->findChild<QScrollArea *>()->verticalScrollBar();

    pick(QStringLiteral("Ger\u00fcst"));
    // Pages count from 0 here and from 1 in the label, so page 1 below goes with "Seite 2/".
    QCOMPARE(preview->currentPage(), 0);
    // A text of the report that the first page does not show, the second does.
    const QStringList first = KVXPrintPreviewWidget::pageTexts(preview->pageFile(0));
    const QStringList second = KVXPrintPreviewWidget::pageTexts(preview->pageFile(1));
    QString onlySecond;
    for (const QString &text : KvxTest::filledReportTexts(QStringLiteral("12"))) {
        // Takes the second and third word: "Am Montag kam Stahl" would give "Montag kam". A text
        // of one word gives an empty string, which every text contains, so the test against the
        // first page passes over it.
        const QString words = text.section(QLatin1Char(' '), 1, 2);
        // The pieces of a page are joined with blanks so that two words are also found where the
        // page holds them as separate pieces.
        if (!first.join(QLatin1Char(' ')).contains(words)
            && second.join(QLatin1Char(' ')).contains(words)) {
            onlySecond = words;
            break;
        }
    }
    // If no text qualifies, the failure lists what the second page holds, piece by piece.
    QVERIFY2(!onlySecond.isEmpty(), qPrintable(second.join(QLatin1Char('|'))));
    // Without this the bar could be at 0 already, and the last check would prove nothing about the
    // move to the new page.
    scroll->setValue(scroll->maximum());

    pick(onlySecond);
    QCOMPARE(preview->currentPage(), 1);
    QVERIFY(preview->findChild<QLabel *>(QStringLiteral("labelPage"))
                ->text()
                .startsWith(QStringLiteral("<b>Seite 2/")));
    QCOMPARE(scroll->value(), 0);
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstSearchPreview, KvxTest::PrintApp)
#include "tst_searchpreview.moc"
