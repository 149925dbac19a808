/*
 * Small independent helpers are checked here: file names, bracketed text, number lists, cursor
 * guards, window sizes and the sort settings of company lists. The text and size helpers are pure
 * and mostly run from tables. The cursor tests share the application's stack of override cursors,
 * so each has to leave it as it found it or the next one starts wrong. The sort settings are held
 * outside the test object and keep what a test sets.
 */
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/scopedoverridecursor.h"
#include "core/wjhelpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

class TstHelpers : public QObject
{
    Q_OBJECT

private slots:
    void originalFileName_data();
    void originalFileName();
    void joinInBrackets_data();
    void joinInBrackets();
    void intListsRoundTrip();
    void nestedCursorGuardsEndInOrder();
    void scopedCursorAlwaysPushesOneLevel();
    void earlyReturnRestoresCursor();
    void desktopShares_data();
    void desktopShares();
    void resizeAndCentreOnScreen();
    void companyListSortRefusesForeignColumns();
};

void TstHelpers::originalFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Traced: the folder goes, the suffix "pdf" is set aside, and "_00012" is cut from
    // "Plan_A_00012", leaving "Plan_A" to be joined with the suffix. The earlier underscore stays,
    // as only the last one can begin a counter.
    QTest::newRow("stored counter cut") << "/p/Bericht-Dokumente/Plan_A_00012.pdf"
                                        << "Plan_A.pdf";
    QTest::newRow("no counter") << "Plan.pdf"
                                << "Plan.pdf";
    QTest::newRow("underscore without digits") << "Plan_A.pdf"
                                               << "Plan_A.pdf";
    // Cutting here would leave no name at all, so the counter stays.
    QTest::newRow("counter opens the name") << "_00012.pdf"
                                            << "_00012.pdf";
    QTest::newRow("no suffix") << "Plan_00012"
                               << "Plan.";
    // Only "gz" counts as the suffix, so the counter is found at the end of "archiv.tar_00003", in
    // the middle of the full name.
    QTest::newRow("only the last suffix") << "archiv.tar_00003.gz"
                                          << "archiv.tar.gz";
    QTest::newRow("empty counter kept") << "Plan_.pdf"
                                        << "Plan_.pdf";
    QTest::newRow("digits without underscore") << "Plan2010.pdf"
                                               << "Plan2010.pdf";
    QTest::newRow("empty") << ""
                           << "";
}

void TstHelpers::originalFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The leading colons are needed: the test slot has the same name and would otherwise hide the
    // global function. joinInBrackets() below does the same.
    QCOMPARE(::originalFileName(path), expected);
}

void TstHelpers::joinInBrackets_data()
{
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("outer");
    QTest::addColumn<bool>("newLine");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "Elektro"
                          << "ACME" << false << "ACME (Elektro)";
    QTest::newRow("both, new line") << "Elektro"
                                    << "ACME" << true << "ACME\n(Elektro)";
    // Brackets and line break appear only when both parts are there; with one part missing,
    // newLine has no effect.
    QTest::newRow("outer alone") << ""
                                 << "ACME" << true << "ACME";
    QTest::newRow("inner alone") << "Elektro"
                                 << "" << true << "Elektro";
    QTest::newRow("none") << ""
                          << "" << false << "";
}

void TstHelpers::joinInBrackets()
{
    QFETCH(QString, inner);
    QFETCH(QString, outer);
    QFETCH(bool, newLine);
    QFETCH(QString, expected);
    QCOMPARE(::joinInBrackets(inner, outer, newLine), expected);
}

void TstHelpers::intListsRoundTrip()
{
    // Zero, a negative number and the largest 32-bit int are included as the edges that a
    // conversion through text could lose.
    const QList<int> widths { 120, 0, -5, 2147483647 };
    QCOMPARE(stringListToIntList(intListToStringList(widths)), widths);
    QCOMPARE(intListToStringList(widths), QStringList({ "120", "0", "-5", "2147483647" }));
    // Text that is no number becomes 0 instead of being left out, so four strings still give four
    // numbers and later entries keep their positions.
    QCOMPARE(stringListToIntList({ "80", "breit", "", "12" }), QList<int>({ 80, 0, 0, 12 }));
    QVERIFY(stringListToIntList({}).isEmpty());
}

void TstHelpers::nestedCursorGuardsEndInOrder()
{
    // The pointer is null when no override is set, which makes it the sign for an empty stack here
    // and at the end.
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        const ScopedOverrideCursor outer(Qt::WaitCursor, ScopedOverrideCursor::AtOnce);
        {
            const ScopedOverrideCursor inner(Qt::WaitCursor);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The inner end leaves the outer work busy.
        QVERIFY(QGuiApplication::overrideCursor());
        // Reached only if the check above passed, since a failed QVERIFY leaves the function;
        // otherwise this could dereference null.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // A different shape on top of the wait cursor is a level of its own,
        // as the arrow above busy work while a message is open.
        {
            const ScopedOverrideCursor message(Qt::ArrowCursor);
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        }
        // Ending the arrow's level uncovers the wait cursor beneath it, without anybody setting it
        // again.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QGuiApplication::overrideCursor());

    QWidget widget;
    {
        // This guard ties two things to one scope, the wait cursor and the widget's updates; both
        // must be back after the brace.
        const KVXScopedBusyRedraw busy(&widget);
        QVERIFY(!widget.updatesEnabled());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(widget.updatesEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TstHelpers::scopedCursorAlwaysPushesOneLevel()
{
    // The outer level is what makes a surplus removal visible. Two levels are on the stack once
    // the guard exists; the first release leaves one, and the second release and the destructor
    // must leave that one alone.
    const ScopedOverrideCursor outer(Qt::WaitCursor);
    {
        ScopedOverrideCursor guard(Qt::WaitCursor);
        guard.release(); // removes the guard's level only, and only once
        QVERIFY(!guard.isHeld());
        QVERIFY(QGuiApplication::overrideCursor());
        guard.release();
        QVERIFY(QGuiApplication::overrideCursor());
    }
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

namespace {
// Busy work that gives up half-way, the way a failed step returns early.
bool busyWorkGivingUp(bool giveUp)
{
    const ScopedOverrideCursor busy(Qt::WaitCursor, ScopedOverrideCursor::AtOnce);
    if (giveUp)
        return false;
    // The result is worked out before the guard is destroyed, so it is true although the caller
    // finds no override cursor afterwards.
    return QGuiApplication::overrideCursor() != nullptr;
}
} // namespace

void TstHelpers::earlyReturnRestoresCursor()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!busyWorkGivingUp(true));
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(busyWorkGivingUp(false));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TstHelpers::desktopShares_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("widthPercent");
    QTest::addColumn<int>("heightPercent");
    QTest::addColumn<QSize>("expected");
    // Traced: 1280 * 70 / 100 is 896, and 994 * 70 / 100 is 695.8, cut to 695. Rounding would give
    // 696 and fail.
    QTest::newRow("print preview 70x70, truncated")
        << QSize(1280, 994) << 70 << 70 << QSize(896, 695);
    QTest::newRow("logo dialog 40x30") << QSize(1280, 994) << 40 << 30 << QSize(512, 298);
    QTest::newRow("full") << QSize(1920, 1040) << 100 << 100 << QSize(1920, 1040);
}

void TstHelpers::desktopShares()
{
    QFETCH(QSize, available);
    QFETCH(int, widthPercent);
    QFETCH(int, heightPercent);
    QFETCH(QSize, expected);
    QCOMPARE(shareOfDesktop(available, widthPercent, heightPercent), expected);
}

void TstHelpers::resizeAndCentreOnScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget widget;
    resizeToDesktop(&widget, 50, 50, true);
    // For an available area of 1280 by 994 this means 640 by 497, and the centred position checked
    // next is (320, 248), with the odd half pixel dropped.
    QCOMPARE(widget.size(), shareOfDesktop(area.size(), 50, 50));
    QCOMPARE(widget.pos(),
             QPoint((area.width() - widget.width()) / 2, (area.height() - widget.height()) / 2));

    // A height unrelated to any share of the screen, so the next call shows whether it leaves the
    // height alone.
    widget.resize(widget.width(), 123);
    resizeWidthToDesktop(&widget, 35, false);
    // Only the width of the share is used; the 0 for the height just fills the argument.
    QCOMPARE(widget.size(), QSize(shareOfDesktop(area.size(), 35, 0).width(), 123));
}

void TstHelpers::companyListSortRefusesForeignColumns()
{
    // List 1 is only read in this test, here and again near the end, to show that setting list 2
    // does not spill over.
    QCOMPARE(WjGlobals::companyListSortColumn(1), QStringLiteral("category"));
    QCOMPARE(WjGlobals::companyListSortOrder(1), 0);
    QVERIFY(WjGlobals::setCompanyListSort(2, QStringLiteral("lastname"), 1));
    QCOMPARE(WjGlobals::companyListSortColumn(2), QStringLiteral("lastname"));
    QCOMPARE(WjGlobals::companyListSortOrder(2), 1);
    // The column must be one that is known; other text is turned away with false instead of being
    // stored.
    QVERIFY(!WjGlobals::setCompanyListSort(2, QStringLiteral("id; DROP TABLE company"), 0));
    QVERIFY(!WjGlobals::setCompanyListSort(2, QStringLiteral("city"), 5));
    // A refused call changes neither half of the pair: column and order are still those of the one
    // accepted call, not "city" or 5.
    QCOMPARE(WjGlobals::companyListSortColumn(2), QStringLiteral("lastname"));
    QCOMPARE(WjGlobals::companyListSortOrder(2), 1);
    QCOMPARE(WjGlobals::companyListSortColumn(1), QStringLiteral("category"));
    // A number with no tab gives an empty title.
    QCOMPARE(WjGlobals::entryTabTitle(99), QString());
}

// Widgets and a screen are used above, so this needs the full QApplication, unlike tests that run
// without a GUI.
QTEST_MAIN(TstHelpers)
#include "tst_helpers.moc"
