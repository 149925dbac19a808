#ifndef KVX_TESTS_WHENMODAL_H
#define KVX_TESTS_WHENMODAL_H

#include <QApplication>
#include <QTimer>

#include <functional>

namespace KvxTest {

// Runs act on the first modal dialog of type T once it is open, looking every
// 10 ms for about five seconds. A modal dialog opens only after pending events
// have run, so the answer must be queued before the call that opens it. Each
// step hands the work on to the next, so nothing outlives the last look.
template<typename T = QWidget> void whenModal(std::function<void(T *)> act, int looksLeft = 500)
{
    QTimer::singleShot(looksLeft == 500 ? 0 : 10, [act, looksLeft] {
        if (T *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            act(dialog);
            return;
        }
        if (looksLeft > 1)
            whenModal<T>(act, looksLeft - 1);
    });
}

} // namespace KvxTest

#endif // KVX_TESTS_WHENMODAL_H
