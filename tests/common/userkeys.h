#ifndef KVX_TESTS_USERKEYS_H
#define KVX_TESTS_USERKEYS_H

// Keys and clicks as a user gives them to the program's windows, for the
// tests that type into forms: each key goes to whatever has the keyboard
// when it is pressed, an open list before any field.

#include <QApplication>
#include <QTabWidget>
#include <QtTest>

namespace KvxTest {

// Lets the events a key or click posted run their course.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Where a key goes: an open list takes the keyboard before any field.
inline QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

// Types one key after another at a brisk pace (pause ms apart), a German
// keyboard's own letters sent as it sends them: key and text.
inline void typeAsUser(const QString &text, int pause = 20)
{
    for (const QChar c : text) {
        QWidget *target = keyTarget();
        QVERIFY(target);
        if (c.unicode() < 0x80)
            QTest::keyClicks(target, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        QTest::qWait(pause);
    }
}

// One key to whatever has the keyboard, then delay ms.
inline void press(Qt::Key key, int delay = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
    settle();
    QTest::qWait(delay);
}

// Turns up every page of a tab widget that holds the widget.
inline void showPageOf(QWidget *widget)
{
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

#endif // KVX_TESTS_USERKEYS_H
