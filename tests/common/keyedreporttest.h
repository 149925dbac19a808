#ifndef KVX_TESTS_KEYEDREPORTTEST_H
#define KVX_TESTS_KEYEDREPORTTEST_H

// The base of the test programs that type into a report through the main
// window as kvxdesk runs, with the program's key filter on the application:
// one window for the test program (ReportWindow), and for each test function
// a fresh copy of the document and a fresh key filter. A test function opens
// the copy by m_report.open(). After each test function an open list is
// closed and the document closed unsaved; where the test asks, every other
// window it opened (a dialog, the enlarged table) is hidden as well.
//
// A header with a QObject of its own: a test that derives from it lists it
// among its sources (tests/app/CMakeLists.txt), so that it is moc'ed there.

#include "tests/common/programkeyfilter.h"
#include "tests/common/reportwindow.h"

#include <QApplication>
#include <QObject>

namespace KvxTest {

class KeyedReportTest : public QObject
{
    Q_OBJECT

public:
    enum class OtherWindows { Kept, Hidden };

    KeyedReportTest(const QString &name, ReportWindow::Maker maker,
                    OtherWindows otherWindows = OtherWindows::Kept)
        : m_report(name, maker)
        , m_otherWindows(otherWindows)
    {
    }

protected:
    ReportWindow m_report;
    ProgramKeyFilter m_keys;

private slots:
    void initTestCase() { m_report.makeWindow(); }
    void cleanupTestCase() { m_report.dropWindow(); }

    void init()
    {
        m_report.copyDocument();
        m_keys.install();
    }

    void cleanup()
    {
        m_keys.remove();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (m_otherWindows == OtherWindows::Hidden)
            m_report.hideOtherWindows();
        m_report.closeDocument();
    }

private:
    const OtherWindows m_otherWindows;
};

} // namespace KvxTest

#endif // KVX_TESTS_KEYEDREPORTTEST_H
