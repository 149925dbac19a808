#ifndef KVX_TESTS_SHAREDWINDOW_H
#define KVX_TESTS_SHAREDWINDOW_H

#include "core/kvxdocumentmodified.h"
#include "mainwindow/kvxmainwindow.h"

#include <QApplication>
#include <QByteArray>
#include <QtTest>

namespace KvxTest {

// One main window for the rows of a data-driven test whose rows only tell
// actions or settings apart: made for the first row, kept for the following
// ones. The program holds one open document at a time, so the window of one
// test function is closed before the next one starts (call dropStale() from
// init() and drop() from cleanupTestCase()).
class SharedWindow
{
public:
    SharedWindow() = default;
    SharedWindow(const SharedWindow &) = delete;
    SharedWindow &operator=(const SharedWindow &) = delete;
    ~SharedWindow() { drop(); }

    // made tells the first row, which sets the window up for the others.
    KVXMainWindow &get(bool *made = nullptr)
    {
        dropStale();
        if (made)
            *made = !m_window;
        if (!m_window) {
            m_window = new KVXMainWindow;
            m_function = QTest::currentTestFunction();
        }
        return *m_window;
    }

    void dropStale()
    {
        if (m_window && m_function != QTest::currentTestFunction())
            drop();
    }

    void drop()
    {
        if (!m_window)
            return;
        m_window->closeDocument(false);
        delete m_window;
        m_window = nullptr;
    }

private:
    KVXMainWindow *m_window = nullptr;
    QByteArray m_function;
};

// The window at 1366×768, shown and made active, with the document at path
// opened in it and nothing marked changed: as a user finds a document just
// opened. False where the window did not come up or the open failed.
inline bool showAndOpen(KVXMainWindow &window, const QString &path)
{
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window)
        || window.openDocument(path, false, true) != KVXMainWindow::DocumentResult::Done)
        return false;
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    clearDocumentModified();
    return true;
}

} // namespace KvxTest

#endif // KVX_TESTS_SHAREDWINDOW_H
