#ifndef KVX_TESTS_WHENMODAL_H
#define KVX_TESTS_WHENMODAL_H

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "tests/common/cputime.h"

#include <functional>

namespace KvxTest {

// Runs act on the first modal dialog of type T once it is open, looking every
// 10 ms for at least five seconds (three times that in a sanitizer build, as
// every wait of the tests: a dialog missed leaves its loop running under the
// test, which then waits for good). A modal dialog opens only after pending
// events have run, so the answer must be queued before the call that opens
// it. Each step hands the work on to the next, so nothing outlives the last
// look.
template<typename T = QWidget>
void whenModal(std::function<void(T *)> act, int looksLeft = 500 * SanitizerSlowdown,
               bool first = true)
{
    QTimer::singleShot(first ? 0 : 10, [act, looksLeft] {
        if (T *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            act(dialog);
            return;
        }
        if (looksLeft > 1)
            whenModal<T>(act, looksLeft - 1, false);
    });
}

// The same for whatever modal widget opens first.
void whenModal(std::function<void(QWidget *)> act);

// A dialog that asks holds the keys of its first moment, and its greyed
// buttons take no click meanwhile: waits until it takes keys (at once for
// one that holds none); false if it never did, or went.
inline bool untilItTakesKeys(QWidget *dialog, int timeoutMs = 5000)
{
    const QPointer<QWidget> watched = dialog;
    return QTest::qWaitFor(
        [watched] {
            const QVariant taken = watched ? watched->property("kvxKeysTaken") : QVariant();
            return watched && (!taken.isValid() || taken.toBool());
        },
        timeoutMs);
}

// The push button of a dialog that shows text, or null.
QPushButton *buttonWithText(QWidget *dialog, const QString &text);

// Clicks the form's button of that object name as the user does, so that the
// form's own wiring runs. A form without it, or with it disabled, fails the
// test, and a dialog is then closed so that nothing waits on it.
void clickButton(QWidget *form, const char *name);

// Runs the dialog with exec() and lets act work on it once it shows. A
// dialog that act leaves open is ended with leftOpen, so a failed check
// never hangs the test. Returns what exec returned.
int execModal(QDialog &dialog, std::function<void()> act, int leftOpen = -1);

} // namespace KvxTest

#endif // KVX_TESTS_WHENMODAL_H
