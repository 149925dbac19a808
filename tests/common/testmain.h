#ifndef KVX_TESTS_TESTMAIN_H
#define KVX_TESTS_TESTMAIN_H

#include "core/kvxerror.h"
#include "core/kvxfonts.h"
#include "core/kvxmessage.h"
#include "core/kvxresult.h"
#include "platform/kvxopener.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QLocale>
#include <QUrl>
#include <QtTest>

#include <optional>

// The application set-up of the test programs from the document floor up
// (KVX_TEST_MAIN, and KVX_TEST_MAIN_SERVICES of testservices.h for those
// that run the program's windows). A test names what it needs; everything is
// in place before the test object is made, so members and initTestCase
// already see the settings names, resources and locale.
//
// The other test programs keep Qt's QTEST_MAIN or QTEST_GUILESS_MAIN, or a
// main() of their own:
// - those of core/, platform/ and the update checker, which link below the
//   resources this header registers;
// - those that read the sources (the floor and source checks), and those of
//   one class or function that need no names, resources, locale or fonts or
//   make the one they test themselves (the services' own test installs
//   them in initTestCase);
// - those that must change the process before the application exists (the
//   environment, the account they run as): KVX_TEST_MAIN_BEFORE_APP, or a
//   main() of their own around runTest where that step needs the arguments,
//   or without it where the program's own argument list is under test.
namespace KvxTest {

enum Setup {
    // Organisation and application name: QSettings reads the test's own
    // settings file under the program's names.
    Names = 0x01,
    // The pictures, forms' icons and database_create.sql of the resources.
    Resources = 0x02,
    // German numbers and dates, as the printouts and fields show them.
    PrintLocale = 0x04,
    // Windows font names drawn with their free substitutes.
    Fonts = 0x08,
    // Files handed to the opener are swallowed instead of shown in a viewer.
    QuietOpener = 0x10,

    // A document can be made and opened.
    DocumentApp = Names | Resources,
    // Printouts are made and read as a German user reads them.
    PrintApp = Names | Resources | PrintLocale | Fonts | QuietOpener,
};

// Shows what the document returned as the window does, so a test's message
// recorder sees it; true when it was an error.
inline bool shown(const KVXError &result)
{
    // A test without a recorder looks at the result alone; a real box
    // would wait for a click nobody gives.
    std::optional<KVXMessage::Recorder> unread;
    if (!KVXMessage::hasResponder())
        unread.emplace();
    KVXMessage::showError(nullptr, result);
    return result.isError();
}

// The same for a result that carries a value.
template<typename T> bool shown(const KVXResult<T> &result)
{
    return shown(result.error());
}

// The error itself, after it was shown, where a test looks at what kind it is.
inline KVXError shownError(const KVXError &result)
{
    shown(result);
    return result;
}

// The value of a result the test needs to be ok. A failure is shown, so
// the recorder sees it, and fails the test; T() is handed back then.
template<typename T> T shownValue(const KVXResult<T> &result)
{
    if (shown(result)) {
        QTest::qFail(qPrintable(QStringLiteral("shownValue() of a failed result: %1")
                                    .arg(result.error().fullText())),
                     __FILE__, __LINE__);
        return T();
    }
    return result.value();
}

inline void initApplication(int setup)
{
    if (setup & Resources)
        KVXResources::init();
    if (setup & Names) {
        QCoreApplication::setOrganizationName(QStringLiteral("Tarnholm - Software"));
        QCoreApplication::setApplicationName(QStringLiteral("Werkjournal"));
    }
    if (setup & Fonts)
        KVXFonts::installSubstitutions();
    if (setup & PrintLocale)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (setup & QuietOpener)
        KVXOpener::setRecorder([](const QUrl &) { return true; });
}

// Runs a test object in a widget application set up as asked; before, when
// given, runs ahead of the application object (environment a test needs
// the application to start with), after once the application is set up and
// before the test object is made (the program's services). The fonts are
// laid out at 96 dpi, as QTEST_MAIN lays them out, whatever the screen says.
template<typename TestObject>
int runTest(int argc, char *argv[], int setup, void (*before)() = nullptr,
            void (*after)() = nullptr)
{
    if (before)
        before();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    initApplication(setup);
    if (after)
        after();
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace KvxTest

// main() of a test program: the test object run under the set-up flags.
#define KVX_TEST_MAIN(TestObject, setup)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return KvxTest::runTest<TestObject>(argc, argv, (setup));                                  \
    }

// The same with a function that runs before the application object exists,
// for what the application reads as it starts (the environment's locale).
#define KVX_TEST_MAIN_BEFORE_APP(TestObject, setup, before)                                        \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return KvxTest::runTest<TestObject>(argc, argv, (setup), (before));                        \
    }

#endif // KVX_TESTS_TESTMAIN_H
