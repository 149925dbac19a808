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
void settle();

// Where a key goes: an open list takes the keyboard before any field.
QWidget *keyTarget();

// Types one key after another at a brisk pace (pause ms apart), a German
// keyboard's own letters sent as it sends them: key and text.
void typeAsUser(const QString &text, int pause = 20);

// One key to whatever has the keyboard, then delay ms.
void press(Qt::Key key, int delay = 0, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Turns up every page of a tab widget that holds the widget.
void showPageOf(QWidget *widget);

} // namespace KvxTest

#endif // KVX_TESTS_USERKEYS_H
