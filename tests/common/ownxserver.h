#ifndef KVX_TESTS_OWNXSERVER_H
#define KVX_TESTS_OWNXSERVER_H

// An X server of the test's own (Xvfb on a free display, 1366 x 768, its
// auto-repeat on as it starts), for the tests whose keys must come as the
// user's keyboard sends them: through XTest (xdotool), a key held down
// repeated by the server. Started before the application, which then runs
// on it through xcb; stopped once the application has gone.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace KvxTest {

inline pid_t &ownXServer()
{
    static pid_t server = 0;
    return server;
}

// Starts the server and points the program at it; an empty text, or why not.
inline QByteArray startOwnXServer()
{
    int numberPipe[2];
    if (::pipe(numberPipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no fork";
    if (child == 0) {
        ::close(numberPipe[0]);
        const QByteArray fd = QByteArray::number(numberPipe[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0",
                 "1366x768x24", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(numberPipe[1]);
    ownXServer() = child;
    QByteArray number;
    char c = 0;
    while (::read(numberPipe[0], &c, 1) == 1 && c != '\n')
        number.append(c);
    ::close(numberPipe[0]);
    if (number.isEmpty())
        return "Xvfb did not start (scripts/setup installs it)";
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No test of keys draws with OpenGL; the GLX integration would load the
    // server's GL driver, which keeps a buffer the sanitizer run cannot name
    // once the driver is unloaded.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return {};
}

inline void stopOwnXServer()
{
    if (ownXServer() <= 0)
        return;
    ::kill(ownXServer(), SIGTERM);
    int status = 0;
    ::waitpid(ownXServer(), &status, 0);
    ownXServer() = 0;
}

// Sends keys through the server's test keyboard, as a user's keys; returns
// at once.
inline void xdotool(const QStringList &arguments)
{
    QProcess::startDetached(QStringLiteral("xdotool"), arguments);
}

} // namespace KvxTest

// The main() of a test on an X server of its own: the server started before
// the application (see testmain.h for runTest), stopped once it has gone.
#define KVX_TEST_MAIN_OWN_X(TestObject, setup, after)                                              \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        const QByteArray failure = KvxTest::startOwnXServer();                                     \
        if (!failure.isEmpty()) {                                                                  \
            qCritical("%s", failure.constData());                                                  \
            return 1;                                                                              \
        }                                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int result = KvxTest::runTest<TestObject>(argc, argv, (setup), nullptr, (after));    \
        KvxTest::stopOwnXServer();                                                                 \
        return result;                                                                             \
    }

#endif // KVX_TESTS_OWNXSERVER_H
