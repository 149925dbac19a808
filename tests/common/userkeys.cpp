/*
 * Sends keys to the widget that holds the keyboard at the time, looked up again for each key
 * because the one before may have opened or closed a popup.
 */
#include "tests/common/userkeys.h"

namespace KvxTest {

void settle()
{
    // Handling one batch of events can post more, so a single pass may leave work behind.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void typeAsUser(const QString &text, int pause)
{
    for (const QChar c : text) {
        QWidget *target = keyTarget();
        QVERIFY(target);
        // For ä the key is 0xC4, the code of upper-case Ä, while the text stays ä.
        if (c.unicode() < 0x80)
            QTest::keyClicks(target, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        QTest::qWait(pause);
    }
}

void press(Qt::Key key, int delay, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = keyTarget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
    settle();
    QTest::qWait(delay);
}

void showPageOf(QWidget *widget)
{
    // A page's parent is the tab widget's inner stack, hence the grandparent.
    for (QWidget *page = widget; page && page->parentWidget(); page = page->parentWidget()) {
        QWidget *stack = page->parentWidget();
        if (auto *pages = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr)) {
            const int index = pages->indexOf(page);
            if (index >= 0)
                pages->setCurrentIndex(index);
        }
    }
    settle();
}

} // namespace KvxTest
