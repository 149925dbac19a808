// A key held down as a real keyboard holds it: the X server repeats it as a
// release and a press of one moment, which Qt mostly does not mark as a
// repeat. A key pressed 50 ms after the click that brought a box, and held,
// answers no box while it stays down, whatever box it is; a press that
// begins once the key is let go answers. Runs on an X server of its own
// (Xvfb, its auto-repeat on as it starts) with the key held through XTest
// (xdotool), as the user's keyboard holds it.
#include "core/kvxmessage.h"
#include "tests/common/ownxserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using KvxTest::xdotool;

// Counts the presses of Return the window system sends, repeats included.
class ReturnCounter : public QObject
{
public:
    ReturnCounter() { qApp->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return) {
            ++presses;
        }
        return false;
    }
};

} // namespace

class TstHeldKeyAnswers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heldReturnAnswersNothing_data();
    void heldReturnAnswersNothing();
};

void TstHeldKeyAnswers::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup installs it)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void TstHeldKeyAnswers::heldReturnAnswersNothing_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<bool>("unwatched");

    const int yesNo = QMessageBox::Yes | QMessageBox::No;
    // "Bericht abschließen": a held Return would lock the report.
    QTest::newRow("a question whose default is Ja")
        << int(QMessageBox::Question) << yesNo << int(QMessageBox::Yes) << false;
    // "Bericht löschen": its default keeps the report, but it is still an
    // answer the user did not give.
    QTest::newRow("a question whose default is Nein")
        << int(QMessageBox::Question) << yesNo << int(QMessageBox::No) << false;
    // "Neu" with changes: a held Return would save and close the document.
    QTest::newRow("the save question")
        << int(QMessageBox::Warning)
        << int(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel)
        << int(QMessageBox::Save) << false;
    QTest::newRow("a question after work the user did not watch")
        << int(QMessageBox::Question) << yesNo << int(QMessageBox::Yes) << true;
    // A box that only tells, held as it comes after work the user did not
    // watch, would go unread all the same.
    QTest::newRow("a warning after work the user did not watch")
        << int(QMessageBox::Warning) << int(QMessageBox::Ok) << int(QMessageBox::NoButton) << true;
    QTest::newRow("an information after work the user did not watch")
        << int(QMessageBox::Information) << int(QMessageBox::Ok) << int(QMessageBox::NoButton)
        << true;
}

void TstHeldKeyAnswers::heldReturnAnswersNothing()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(bool, unwatched);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *ask = new QPushButton(QStringLiteral("Bericht abschließen"), &window);
    layout->addWidget(ask);
    window.resize(400, 200);

    bool asked = false;
    bool answered = false;
    bool upWhileHeld = false;
    bool tookKeysWhileHeld = false;
    bool upAfterRelease = false;
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    ReturnCounter counter;
    connect(ask, &QPushButton::clicked, &window, [&] {
        asked = true;
        // Return pressed 50 ms after the click and held for 3 s, as the
        // keyboard holds it.
        QTimer::singleShot(50, [] {
            xdotool({ QStringLiteral("keydown"), QStringLiteral("Return") });
        });
        QTimer::singleShot(3050, [&] {
            QPointer<QMessageBox> box
                = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            upWhileHeld = box && box->isVisible();
            tookKeysWhileHeld = box && box->property("kvxKeysTaken").toBool();
            xdotool({ QStringLiteral("keyup"), QStringLiteral("Return") });
            // The release is through; a press that begins now answers.
            QTimer::singleShot(500, [&, box] {
                upAfterRelease = box && box->isVisible();
                if (box)
                    xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
            });
        });
        KVXMessage::Request request;
        request.icon = QMessageBox::Icon(icon);
        request.title = QStringLiteral("Bericht abschließen");
        request.text = QStringLiteral("Wollen Sie den Bericht abschließen?");
        request.buttons = QMessageBox::StandardButtons(buttons);
        request.defaultButton = QMessageBox::StandardButton(defaultButton);
        request.afterUnwatchedWork = unwatched;
        answer = KVXMessage::show(&window, request);
        answered = true;
    });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The keys of an earlier case are long over.
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    QTest::mouseClick(ask, Qt::LeftButton);
    QVERIFY(asked);
    QTRY_VERIFY_WITH_TIMEOUT(answered, 15000);

    QVERIFY2(upWhileHeld, "the held key answered the box");
    QVERIFY2(tookKeysWhileHeld, "the held key kept the box waiting");
    QVERIFY2(upAfterRelease, "the release of the held key answered the box");
    // The keyboard did repeat the key while it was held.
    QVERIFY2(counter.presses >= 10,
             qPrintable(QStringLiteral("%1 presses of Return").arg(counter.presses)));
    // The fresh press answered as Return answers.
    const QMessageBox::StandardButton expected = defaultButton != QMessageBox::NoButton
        ? QMessageBox::StandardButton(defaultButton)
        : QMessageBox::Ok;
    QCOMPARE(answer, expected);
}

int main(int argc, char *argv[])
{
    const QByteArray failure = KvxTest::startOwnXServer();
    if (!failure.isEmpty()) {
        qCritical("%s", failure.constData());
        return 1;
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        TstHeldKeyAnswers test;
        QTEST_SET_MAIN_SOURCE_PATH
        result = QTest::qExec(&test, argc, argv);
    }
    KvxTest::stopOwnXServer();
    return result;
}

#include "tst_heldkeyanswers.moc"
