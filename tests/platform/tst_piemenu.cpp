// The radial menu: which sector a point hits, that choosing an item calls its
// slot once and hides the menu, that a disabled item cannot be chosen, where
// the menu opens, and its keyboard.
#include "platform/qtpiemenu.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {
// Slots that write their own name into a list, so one comparison with the list shows which slot
// ran, how often and in what order.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void first() { calls << QStringLiteral("first"); }
    void second() { calls << QStringLiteral("second"); }
    void third() { calls << QStringLiteral("third"); }
    void fourth() { calls << QStringLiteral("fourth"); }
};

// A pixmap can only be made once the application object exists, so icons are built inside the
// tests and not as globals.
QIcon square(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}
} // namespace

class TstPieMenu : public QObject
{
    Q_OBJECT

private slots:
    void hitTest_data();
    void hitTest();
    void choosingCallsTheSlotOnce();
    void disabledItemCannotBeChosen();
    void popupIsCentredOnThePoint();
    void keyboard();
    void goneReceiverIsSkipped();

private:
    void fill(QtPieMenu &menu, Receiver &receiver, int count);
};

// Adds up to four items, the length of both arrays. Passing -1 appends, and the returned index
// must equal i, because the tests address items by that position. Item 0 thus calls first(), item
// 3 fourth().
void TstPieMenu::fill(QtPieMenu &menu, Receiver &receiver, int count)
{
    // SLOT() yields a string with the signature, so a renamed slot still compiles here and shows
    // up only when the test runs.
    const char *const targets[] = { SLOT(first()), SLOT(second()), SLOT(third()), SLOT(fourth()) };
    const Qt::GlobalColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    for (int i = 0; i < count; ++i)
        QCOMPARE(menu.insertItem(square(colours[i]), &receiver, targets[i], -1), i);
}

void TstPieMenu::hitTest_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("expected");

    // Inner radius 10, outer radius 75; offsets from the centre, y downwards.
    QTest::newRow("centre") << 4 << 0 << 0 << -1;
    // The two edge rows sit one pixel off the ring: distance 9 is below the inner radius 10,
    // distance 76 above the outer radius 75.
    QTest::newRow("inside the inner radius") << 4 << 0 << -9 << -1;
    QTest::newRow("outside the outer radius") << 4 << 0 << -76 << -1;
    QTest::newRow("four: top is the first") << 4 << 0 << -40 << 0;
    QTest::newRow("four: right is the second") << 4 << 40 << 0 << 1;
    QTest::newRow("four: bottom is the third") << 4 << 0 << 40 << 2;
    QTest::newRow("four: left is the fourth") << 4 << -40 << 0 << 3;
    // With four items a sector spans 90 degrees and is centred on its direction, so the first
    // reaches 45 degrees to either side of the top. The offset (-20, -40) lies about 27 degrees
    // left of it.
    QTest::newRow("four: just left of the top is still the first") << 4 << -20 << -40 << 0;
    // With three items a sector spans 120 degrees. Clockwise from the top, (40, 20) lies at about
    // 117 degrees, within 60 to 180, and its mirror image at about 243, within 180 to 300.
    QTest::newRow("three: lower right is the second") << 3 << 40 << 20 << 1;
    QTest::newRow("three: lower left is the third") << 3 << -40 << 20 << 2;
    QTest::newRow("one: anywhere on the ring") << 1 << 30 << 30 << 0;
    QTest::newRow("empty menu") << 0 << 0 << -40 << -1;
}

void TstPieMenu::hitTest()
{
    QFETCH(int, items);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, expected);

    Receiver receiver;
    QtPieMenu menu(QString(), nullptr, nullptr, 10, 75);
    fill(menu, receiver, items);
    // The menu is never shown here, so its size and sectors must already be right after the items
    // are inserted.
    const QPoint centre(menu.width() / 2, menu.height() / 2);
    QCOMPARE(menu.indexAt(centre + QPoint(dx, dy)), expected);
}

void TstPieMenu::choosingCallsTheSlotOnce()
{
    Receiver receiver;
    QWidget owner;
    QtPieMenu menu(QStringLiteral("Bericht"), &owner, "pie", 10, 75);
    QCOMPARE(menu.objectName(), QStringLiteral("pie"));
    fill(menu, receiver, 4);
    QSignalSpy activated(&menu, &QtPieMenu::activated);

    menu.popup(QPoint(300, 300));
    QVERIFY(menu.isVisible());
    // The release of the button that opened the menu lands in the centre.
    QTest::mouseRelease(&menu, Qt::RightButton, {}, QPoint(menu.width() / 2, menu.height() / 2));
    QVERIFY(menu.isVisible());
    QVERIFY(receiver.calls.isEmpty());

    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.itemCenter(2));
    QCOMPARE(receiver.calls, QStringList({ "third" }));
    // The signal comes once as well and carries the index of the item, not its position on the
    // screen.
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toInt(), 2);
    QVERIFY(!menu.isVisible());
}

void TstPieMenu::disabledItemCannotBeChosen()
{
    Receiver receiver;
    QtPieMenu menu(QString(), nullptr, nullptr, 10, 75);
    fill(menu, receiver, 4);
    menu.setItemEnabled(false, 1);
    QVERIFY(!menu.isItemEnabled(1));
    QVERIFY(menu.isItemEnabled(0));

    menu.popup(QPoint(300, 300));
    QTest::mouseMove(&menu, menu.itemCenter(1));
    // Hovering a disabled item highlights nothing, and the click on it leaves the menu open.
    QCOMPARE(menu.highlightedItem(), -1);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.itemCenter(1));
    QVERIFY(receiver.calls.isEmpty());
    QVERIFY(menu.isVisible());

    // The menu is still open from the refused click, so enabling the item is enough to choose it
    // without another popup.
    menu.setItemEnabled(true, 1);
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.itemCenter(1));
    QCOMPARE(receiver.calls, QStringList({ "second" }));
}

void TstPieMenu::popupIsCentredOnThePoint()
{
    Receiver receiver;
    QtPieMenu menu(QString(), nullptr, nullptr, 10, 75);
    fill(menu, receiver, 4);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint point = room.center();
    menu.popup(point);
    // Halving with the same integer division as the hit test keeps an odd width or height from
    // shifting the expected centre by a pixel.
    QCOMPARE(menu.pos() + QPoint(menu.width() / 2, menu.height() / 2), point);

    // Near a corner the whole disc stays on the screen.
    menu.hide();
    // Centred five pixels from the corner, a disc of radius 75 would reach 70 pixels past both
    // edges, so the menu has to move inwards.
    menu.popup(room.topLeft() + QPoint(5, 5));
    QVERIFY(room.contains(menu.geometry()));
}

void TstPieMenu::keyboard()
{
    Receiver receiver;
    QtPieMenu menu(QString(), nullptr, nullptr, 10, 75);
    fill(menu, receiver, 4);
    menu.setItemEnabled(false, 1);
    menu.popup(QPoint(300, 300));

    // With nothing highlighted yet, the first step to the right lands on item 0.
    QTest::keyClick(&menu, Qt::Key_Right);
    QCOMPARE(menu.highlightedItem(), 0);
    QTest::keyClick(&menu, Qt::Key_Right); // over the disabled one
    QCOMPARE(menu.highlightedItem(), 2);
    QTest::keyClick(&menu, Qt::Key_Left);
    QCOMPARE(menu.highlightedItem(), 0);
    QTest::keyClick(&menu, Qt::Key_Left); // round to the last
    QCOMPARE(menu.highlightedItem(), 3);
    QTest::keyClick(&menu, Qt::Key_Return);
    QCOMPARE(receiver.calls, QStringList({ "fourth" }));
    QVERIFY(!menu.isVisible());

    menu.popup(QPoint(300, 300));
    QTest::keyClick(&menu, Qt::Key_Escape);
    QVERIFY(!menu.isVisible());
    // The list still holds the one call from Return, so Escape closed the menu without choosing.
    QCOMPARE(receiver.calls, QStringList({ "fourth" }));
}

void TstPieMenu::goneReceiverIsSkipped()
{
    auto *receiver = new Receiver;
    QtPieMenu menu(QString(), nullptr, nullptr, 10, 75);
    fill(menu, *receiver, 2);
    // The receiver dies while its items remain in the menu. Choosing one must not call into the
    // freed object, yet the signal is still sent and the menu still closes.
    delete receiver;
    QSignalSpy activated(&menu, &QtPieMenu::activated);
    menu.popup(QPoint(300, 300));
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.itemCenter(0));
    QCOMPARE(activated.count(), 1);
    QVERIFY(!menu.isVisible());
}

QTEST_MAIN(TstPieMenu)
#include "tst_piemenu.moc"
