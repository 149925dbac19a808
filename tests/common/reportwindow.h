#ifndef KVX_TESTS_REPORTWINDOW_H
#define KVX_TESTS_REPORTWINDOW_H

// The main window of the tests that type into a report as a user does: one
// window at 1366×768 for the whole test program, and for each test function
// a fresh copy of the program's document, opened in it by open(). Call
// makeWindow() from initTestCase(), copyDocument() from init(),
// closeDocument() from cleanup() and dropWindow() from cleanupTestCase().
// With keepWindowSettings() before makeWindow(), each copyDocument() also
// puts the settings back as the window left them when it was made, so each
// test function starts as with a window of its own. With
// stateSuggestionLists() before makeWindow(), the window is made on those
// lists. A test that includes this has the report editor's form on its
// include path.

#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/suggestionlists.h"
#include "tests/common/userkeys.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtTest>

#include <memory>

namespace KvxTest {

class ReportWindow
{
public:
    using Maker = QString (*)(const QString &path);

    ReportWindow(const QString &name, Maker maker)
        : m_name(name)
        , m_maker(maker)
    {
    }
    ReportWindow(const ReportWindow &) = delete;
    ReportWindow &operator=(const ReportWindow &) = delete;

    // The document is made once before the window: a second document open
    // beside the window's would be a state the program never is in.
    void makeWindow()
    {
        QSettings().clear();
        QTemporaryDir dir;
        QVERIFY(!copyOfDocument(dir.filePath(fileName()), m_name, m_maker).isEmpty());
        storeSuggestionLists(m_lists);
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        m_window = std::make_unique<KVXMainWindow>();
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The offscreen platform activates each floating dock as it
        // appears; the user works in the main window. On an X server the
        // window system is asked for the keyboard too.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(boxes.requests().isEmpty());
        if (m_keepSettings) {
            QSettings settings;
            for (const QString &key : settings.allKeys())
                m_settings.insert(key, settings.value(key));
        }
    }

    void keepWindowSettings() { m_keepSettings = true; }

    // The suggestion lists the window's fields are made on, whatever else
    // the store holds.
    void stateSuggestionLists(const QVector<SuggestionList> &lists) { m_lists = lists; }

    // Every table of the window's forms and of the dialogs it holds, by the
    // names tableNamed() takes: "view", or "dialog/view" for a dialog's, and
    // " #2", " #3" after a name the window holds more than once (a photo
    // table per category). A completer's list and the like belong to no form.
    QStringList tableNames() const
    {
        QStringList names;
        for (QAbstractItemView *view : m_window->findChildren<QAbstractItemView *>()) {
            if (view->isWindow() || view->objectName().isEmpty())
                continue;
            QString name = view->objectName();
            if (view->window() != m_window.get())
                name = view->window()->objectName() + QLatin1Char('/') + name;
            QString numbered = name;
            for (int n = 2; names.contains(numbered); ++n)
                numbered = name + QStringLiteral(" #%1").arg(n);
            names << numbered;
        }
        return names;
    }

    // The table of that name (see tableNames()), or none.
    QAbstractItemView *tableNamed(const QString &name) const
    {
        const QString windowName
            = name.contains(QLatin1Char('/')) ? name.section(QLatin1Char('/'), 0, 0) : QString();
        QString viewName = name.section(QLatin1Char('/'), -1);
        int number = 1;
        if (viewName.contains(QStringLiteral(" #"))) {
            number = viewName.section(QStringLiteral(" #"), 1).toInt();
            viewName = viewName.section(QStringLiteral(" #"), 0, 0);
        }
        for (QAbstractItemView *view : m_window->findChildren<QAbstractItemView *>(viewName)) {
            const bool inMain = view->window() == m_window.get();
            if (((windowName.isEmpty() && inMain)
                 || (!inMain && view->window()->objectName() == windowName))
                && --number == 0)
                return view;
        }
        return nullptr;
    }

    void dropWindow()
    {
        if (m_window)
            m_window->closeDocument(false);
        m_window.reset();
    }

    void copyDocument()
    {
        if (m_keepSettings) {
            QSettings settings;
            settings.clear();
            for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it)
                settings.setValue(it.key(), it.value());
        }
        clearDocumentModified();
        m_dir = std::make_unique<QTemporaryDir>();
        m_path = copyOfDocument(m_dir->filePath(fileName()), m_name, m_maker);
        QVERIFY(!m_path.isEmpty());
    }

    // What a test left up beside the window (a dialog, a box) goes out of
    // the next test's way.
    void hideOtherWindows()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != m_window.get() && window->isVisible())
                window->hide();
        }
    }

    // A failed test keeps its document for a look.
    void closeDocument()
    {
        if (m_window)
            m_window->closeDocument(false);
        clearDocumentModified();
        m_dir->setAutoRemove(!QTest::currentTestFailed());
        m_dir.reset();
    }

    // The copy opened in the active window, unchanged (a dialog of the test
    // before may have been the active window last).
    void open()
    {
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QCOMPARE(m_window->openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
        settle();
        clearDocumentModified();
    }

    // The report editor's table of that object name, its page shown.
    KVXTableView *showView(const char *name)
    {
        auto *view = m_window->entryWidget()->findChild<KVXTableView *>(QLatin1String(name));
        if (view)
            showPageOf(view);
        return view;
    }

    // The report editor's form.
    Ui::KVXEntryWidgetClass *form() const { return m_window->entryWidget()->form(); }

    KVXMainWindow *window() const { return m_window.get(); }
    const QString &path() const { return m_path; }

private:
    QString fileName() const { return m_name + QStringLiteral(".wj2"); }

    QString m_name;
    Maker m_maker;
    std::unique_ptr<KVXMainWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    bool m_keepSettings = false;
    QVariantMap m_settings;
    QVector<SuggestionList> m_lists;
};

} // namespace KvxTest

#endif // KVX_TESTS_REPORTWINDOW_H
