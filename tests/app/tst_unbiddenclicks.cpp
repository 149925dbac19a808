// A user clicking into the window while the program comes up: the start's
// offer of a new document a run left with work comes up under the pointer,
// and a click there was never aimed at it. The program runs in a process of
// its own on an X server of the test's, its whole start-up, without a
// document; clicks come through the window system (XTest, by xdotool) at the
// spot of "Verwerfen" or "Öffnen", at a set time after the offer appears or
// as a stream every 0.4 s from the start. Such a click answers nothing and
// is said in the offer; once the offer could be read, a click answers; the
// store with the work survives whatever the early clicks hit. The splash
// screen of the start has gone by the time the offer comes: nothing stands
// over the question.
#include "app/kvxprogram.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/leftnewdocument.h"
#include "tests/common/ownxserver.h"
#include "tests/common/runprogram.h"
#include "tests/common/testmain.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
// Set for the copy of this test program that runs the program: how it
// clicks ("after:<ms>:<button>" or "stream:<button>"), and the button that
// answers once the offer could be read.
const char ChildClicks[] = "KVX_UNBIDDEN_CLICKS";
const char ChildLater[] = "KVX_UNBIDDEN_LATER";
// Set for the copy that only looks at what stands over the offer.
const char ChildLooks[] = "KVX_UNBIDDEN_LOOKS";
const QString OfferTitle = QStringLiteral("Nicht gespeichertes neues Dokument");

QMessageBox::StandardButton buttonNamed(const QString &name)
{
    if (name == QStringLiteral("Verwerfen"))
        return QMessageBox::Discard;
    if (name == QStringLiteral("Öffnen"))
        return QMessageBox::Open;
    return QMessageBox::Cancel;
}

// When each press of a mouse button reached the program, by its own clock:
// seen before Qt, which drops or hands it on.
class PressClock : public QAbstractNativeEventFilter
{
public:
    explicit PressClock(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }
    QList<qint64> presses;

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<xcb_generic_event_t *>(message);
        const int kind = event->response_type & 0x7f;
        // Qt takes the pointer through the X input extension where the
        // server has it: its press comes as a generic event.
        constexpr int InputExtensionPress = 4;
        if (kind == XCB_BUTTON_PRESS
            || (kind == XCB_GE_GENERIC
                && reinterpret_cast<const xcb_ge_generic_event_t *>(event)->event_type
                    == InputExtensionPress))
            presses.append(m_clock.elapsed());
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

void click(const QPoint &at)
{
    KvxTest::xdotool({ QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1") });
}

QPoint centreOf(const QWidget *widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The copy of this test program that runs the program. Says on standard
// output, one line each: "press <ms>" for every press of a mouse button
// (ms since the offer appeared, negative before), "late <ms>" for the click
// sent once the offer could be read (-1 for none), "answered <button> <ms>"
// for the offer's answer, "note <text>" for what the offer said it dropped.
int runChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KvxTest::initApplication(KvxTest::DocumentApp);
    const QStringList how = QString::fromUtf8(qgetenv(ChildClicks)).split(QLatin1Char(':'));
    const bool stream = how.first() == QLatin1String("stream");
    const int delay = stream ? 0 : how.at(1).toInt();
    const auto aimedAt = QMessageBox::StandardButton(how.last().toInt());
    const auto later = QMessageBox::StandardButton(qgetenv(ChildLater).toInt());

    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 appeared = -1;
    PressClock clock(sinceStart);
    app.installNativeEventFilter(&clock);
    QPointer<QMessageBox> offer;
    QString answered;
    qint64 answeredAt = -1;
    QString note;
    qint64 laterAt = -1;
    const auto say = [&](const QByteArray &line) {
        ::fprintf(stdout, "%s\n", line.constData());
        ::fflush(stdout);
    };
    const auto finish = [&] {
        for (const qint64 press : clock.presses)
            say("press " + QByteArray::number(press - appeared));
        say("late " + QByteArray::number(laterAt < 0 ? -1 : laterAt - appeared));
        say("answered " + answered.toUtf8() + ' ' + QByteArray::number(answeredAt - appeared));
        say("note " + note.toUtf8());
        _exit(0);
    };

    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!offer && appeared < 0) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->windowTitle() != OfferTitle || !box->isVisible())
                return;
            offer = box;
            appeared = sinceStart.elapsed();
            for (QAbstractButton *button : box->buttons()) {
                QObject::connect(button, &QAbstractButton::clicked, [&, button] {
                    answered = button->text();
                    answeredAt = sinceStart.elapsed();
                });
            }
            if (!stream) {
                // Started now and waiting in xdotool, so that the time it
                // takes to start is not added to the delay.
                const QPoint at = centreOf(box->button(aimedAt));
                KvxTest::xdotool({ QStringLiteral("mousemove"), QString::number(at.x()),
                                   QString::number(at.y()), QStringLiteral("sleep"),
                                   QString::number(delay / 1000.0), QStringLiteral("click"),
                                   QStringLiteral("1") });
            }
            return;
        }
        if (offer) {
            if (const auto *said = offer->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")))
                note = said->text();
        }
        if (appeared < 0)
            return;
        const qint64 up = sinceStart.elapsed() - appeared;
        // The early clicks have come (a stream stops after 2.5 s, as the
        // user stops) and the offer takes input again: one click once it
        // could be read answers.
        const bool clicksOver = stream ? up > 2500 : up > delay + 200;
        if (offer && offer->isVisible() && clicksOver && laterAt < 0
            && offer->property("kvxKeysTaken").toBool()) {
            laterAt = sinceStart.elapsed();
            click(centreOf(offer->button(later)));
            return;
        }
        if ((!offer || !offer->isVisible()) && !answered.isEmpty()) {
            // Whatever was answered has run (a box the start says next may
            // stand in the way: the answer has run by then).
            KVXMainWindow *window = KvxTest::shownMainWindow();
            if ((window && window->entryWidget()->currentEntryId() >= 0
                 && !QApplication::activeModalWidget())
                || sinceStart.elapsed() - answeredAt > 3000)
                finish();
        }
    });
    poll.start();

    QTimer streamOfClicks;
    QObject::connect(&streamOfClicks, &QTimer::timeout, [&] {
        if (appeared >= 0 && sinceStart.elapsed() - appeared > 2500) {
            streamOfClicks.stop();
            return;
        }
        QPoint at = QGuiApplication::primaryScreen()->geometry().center();
        if (offer && offer->isVisible())
            at = centreOf(offer->button(aimedAt));
        else if (KVXMainWindow *window = KvxTest::shownMainWindow())
            at = window->geometry().center();
        click(at);
    });
    if (stream)
        streamOfClicks.start(400);
    QTimer::singleShot(60000 * KvxTest::SanitizerSlowdown, [&] {
        say("timeout");
        finish();
    });
    KVXProgram::run(app, QStringList());
    return 5;
}

// The top-level window the X server stacks over every other one shown (no
// window manager runs: the top-level windows are the root's children, the
// last of them on top); 0 where none is shown.
xcb_window_t topmostShownWindow()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    xcb_window_t top = 0;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_query_tree_reply_t *tree
            = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && !top; --i) {
                xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                    connection, xcb_get_window_attributes(connection, children[i]), nullptr);
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                    top = children[i];
                std::free(attributes);
            }
            std::free(tree);
        }
    }
    xcb_disconnect(connection);
    return top;
}

// The copy of this test program that runs the program and looks at the
// offer once it could be read. Says on standard output "splash shown" or
// "splash gone", then "top offer" where the offer stands over every other
// window (else "top" and what does), and ends.
int runLookingChild(int argc, char *argv[])
{
    QApplication app(argc, argv);
    KvxTest::initApplication(KvxTest::DocumentApp);
    const auto say = [](const QByteArray &line) {
        ::fprintf(stdout, "%s\n", line.constData());
        ::fflush(stdout);
    };
    QPointer<QMessageBox> offer;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!offer) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box && box->windowTitle() == OfferTitle && box->isVisible())
                offer = box;
            return;
        }
        if (!offer->property("kvxKeysTaken").toBool())
            return;
        bool splashShown = false;
        for (QWidget *window : QApplication::topLevelWidgets())
            splashShown
                = splashShown || (qobject_cast<QSplashScreen *>(window) && window->isVisible());
        say(splashShown ? "splash shown" : "splash gone");
        const xcb_window_t top = topmostShownWindow();
        QByteArray what = "unknown";
        if (top == xcb_window_t(offer->winId()))
            what = "offer";
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window != offer && window->internalWinId() && top == xcb_window_t(window->winId()))
                what = window->metaObject()->className();
        }
        say("top " + what);
        _exit(0);
    });
    poll.start();
    QTimer::singleShot(60000 * KvxTest::SanitizerSlowdown, [&] {
        say("timeout");
        _exit(0);
    });
    KVXProgram::run(app, QStringList());
    return 5;
}

// Runs a copy of this test program, with the settings given, on the test's X
// server; what it said, or a null array where it did not end well.
QByteArray runCopy(const QMap<QString, QString> &settings)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        environment.insert(it.key(), it.value());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!program.waitForStarted() || !program.waitForFinished(90000 * KvxTest::SanitizerSlowdown))
        return QByteArray();
    const QByteArray output = program.readAllStandardOutput();
    if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
        qWarning("%s", output.constData());
        return QByteArray();
    }
    return output;
}
} // namespace

class TstUnbiddenClicks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void earlyClickAnswersNothing_data();
    void earlyClickAnswersNothing();
    void nothingOverTheOffer();
};

void TstUnbiddenClicks::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup installs it)");
}

void TstUnbiddenClicks::cleanup()
{
    for (const QString &store : KVXDocument::leftNewDocuments())
        KVXDocument::discardNewDocument(store);
}

void TstUnbiddenClicks::earlyClickAnswersNothing_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("later");

    // Once it could be read, "Später" keeps the store for the next start.
    for (const int at : { 100, 200, 300, 400, 500 })
        QTest::addRow("Verwerfen at %d ms", at)
            << QStringLiteral("after:%1:Verwerfen").arg(at) << QStringLiteral("Später");
    QTest::newRow("a click every 0.4 s from the start, at Verwerfen")
        << QStringLiteral("stream:Verwerfen") << QStringLiteral("Später");
    // Once it could be read, "Öffnen" opens the store: it stays the
    // document's store.
    for (const int at : { 100, 300, 500 })
        QTest::addRow("Öffnen at %d ms", at)
            << QStringLiteral("after:%1:Öffnen").arg(at) << QStringLiteral("Öffnen");
    QTest::newRow("a click every 0.4 s from the start, at Öffnen")
        << QStringLiteral("stream:Öffnen") << QStringLiteral("Öffnen");
}

void TstUnbiddenClicks::earlyClickAnswersNothing()
{
    QFETCH(QString, clicks);
    QFETCH(QString, later);
    cleanup();
    const QString store = KvxTest::leaveNewDocument();
    QVERIFY2(!store.isEmpty(), "no run left a new document");
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });

    // The buttons by number: the environment may not carry an "Ö".
    QStringList how = clicks.split(QLatin1Char(':'));
    how.last() = QString::number(int(buttonNamed(how.last())));
    const QByteArray output = runCopy(
        { { QString::fromLatin1(ChildClicks), how.join(QLatin1Char(':')) },
          { QString::fromLatin1(ChildLater), QString::number(int(buttonNamed(later))) } });
    QVERIFY2(!output.isNull(), "the program's copy did not end well");

    QList<qint64> presses;
    qint64 lateAt = -1;
    QString answered;
    qint64 answeredAt = -1;
    QString note;
    for (const QByteArray &raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        QVERIFY2(line != QLatin1String("timeout"), "the program did not come up and answer");
        if (line.startsWith(QLatin1String("press ")))
            presses << line.mid(6).toLongLong();
        else if (line.startsWith(QLatin1String("late ")))
            lateAt = line.mid(5).toLongLong();
        else if (line.startsWith(QLatin1String("answered "))) {
            const int space = line.lastIndexOf(QLatin1Char(' '));
            answered = line.mid(9, space - 9);
            answeredAt = line.mid(space + 1).toLongLong();
        } else if (line.startsWith(QLatin1String("note ")))
            note = line.mid(5);
    }
    // What each click answered: the last one before the answer gave it.
    QStringList said;
    qint64 answering = -1;
    for (const qint64 press : presses) {
        if (press <= answeredAt)
            answering = press;
    }
    for (const qint64 press : presses)
        said << QStringLiteral("%1 ms: %2")
                    .arg(press)
                    .arg(press == answering ? answered : QStringLiteral("nichts"));
    qInfo("clicks since the offer appeared: %s", qPrintable(said.join(QStringLiteral(", "))));

    QVERIFY2(presses.size() >= 2, "the early clicks and the late one did not all come");
    // The answer is the late click's, none of the early ones'.
    QVERIFY2(lateAt >= 0 && answeredAt >= lateAt,
             qPrintable(QStringLiteral("%1 answered at %2 ms, before the offer could be read")
                            .arg(answered)
                            .arg(answeredAt)));
    QCOMPARE(answered, later);
    QVERIFY2(note.contains(QStringLiteral("Mausklick")), qPrintable(note));
    QVERIFY2(QFileInfo::exists(store), "the store with the work was deleted");
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });
}

// The splash screen stands over every window while the program comes up;
// the start's offer, a question, comes up only once it has gone, so the user
// sees and answers it.
void TstUnbiddenClicks::nothingOverTheOffer()
{
    cleanup();
    const QString store = KvxTest::leaveNewDocument();
    QVERIFY2(!store.isEmpty(), "no run left a new document");
    const QByteArray output = runCopy({ { QString::fromLatin1(ChildLooks), QStringLiteral("1") } });
    QVERIFY2(!output.isNull(), "the program's copy did not end well");
    const QStringList said = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!said.contains(QStringLiteral("timeout")), "the offer did not come");
    QCOMPARE(said, (QStringList { QStringLiteral("splash gone"), QStringLiteral("top offer") }));
    QCOMPARE(KVXDocument::leftNewDocuments(), QStringList { store });
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(ChildLooks))
        return runLookingChild(argc, argv);
    if (qEnvironmentVariableIsSet(ChildClicks))
        return runChild(argc, argv);
    const QByteArray failure = KvxTest::startOwnXServer();
    if (!failure.isEmpty()) {
        qCritical("%s", failure.constData());
        return 1;
    }
    // This process shows nothing: only the program's copy uses the server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QTEST_SET_MAIN_SOURCE_PATH
        result = KvxTest::runTest<TstUnbiddenClicks>(argc, argv, KvxTest::DocumentApp);
    }
    KvxTest::stopOwnXServer();
    return result;
}

#include "tst_unbiddenclicks.moc"
