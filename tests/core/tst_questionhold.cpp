// A question brought by the user's own click holds the keyboard only as long
// as a quick hand types on after that click, and never the mouse: a click on
// its button 0.3 s after it came answers, a Return typed 0 to 300 ms after
// the click answers nothing and is said in the box, a key held down does not
// keep the box waiting, and a reader's Return once it takes keys answers at
// once.
#include "core/kvxmessage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

QMessageBox *shownBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

QWidget *keysOf(QMessageBox *box)
{
    return box->focusWidget() ? box->focusWidget() : box;
}

// What the user did and met once the question was up.
struct Met
{
    bool keyWhileHeld = false; // the key came while the box took no keys
    bool upAfterKey = false;
    bool saidDropped = false;
    QString note;
    bool tookKeysWhileRepeating = false;
};

} // namespace

class TstQuestionHold : public QObject
{
    Q_OBJECT

private slots:
    void answerAfterTheClick_data();
    void answerAfterTheClick();
    void heldKeyDoesNotKeepTheBoxWaiting();
    void keysAfterTheAnswerReachTheDialogItOpens();
    void noteSaysWhatWasDropped_data();
    void noteSaysWhatWasDropped();

private:
    // A window with a button whose click asks the question, as the report's
    // "Bericht abschließen" does; "Ja" is the default, so that a Return
    // taken would act.
    QMessageBox::StandardButton clickAndAsk(const std::function<void()> &afterClick);
};

QMessageBox::StandardButton TstQuestionHold::clickAndAsk(const std::function<void()> &afterClick)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *finish = new QPushButton(QStringLiteral("Bericht abschließen"), &window);
    layout->addWidget(finish);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    bool asked = false;
    connect(finish, &QPushButton::clicked, &window, [&] {
        asked = true;
        afterClick();
        answer = KVXMessage::question(&window, QStringLiteral("Bericht abschließen"),
                                      QStringLiteral("Wollen Sie den Bericht abschließen?"),
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    });
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowActive(&window))
        return QMessageBox::NoButton;
    // Keys of an earlier case are long over.
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    QTest::mouseClick(finish, Qt::LeftButton);
    return asked ? answer : QMessageBox::NoButton;
}

void TstQuestionHold::answerAfterTheClick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("expected");

    // The mouse answers from the moment the box is painted.
    QTest::newRow("click on Nein at 0.3 s") << "click" << 300 << int(QMessageBox::No);
    QTest::newRow("click on Ja at 0.3 s") << "clickYes" << 300 << int(QMessageBox::Yes);
    QTest::newRow("click on Nein at 0.7 s") << "click" << 700 << int(QMessageBox::No);
    // A Return typed on after the click: dropped, said, and the answer
    // given later counts.
    for (int at : { 0, 100, 300 })
        QTest::newRow(qPrintable(QStringLiteral("Return at %1 ms").arg(at)))
            << "early Return" << at << int(QMessageBox::No);
    QTest::newRow("a button's letter at 100 ms") << "early J" << 100 << int(QMessageBox::No);
    // A reader's Return once the box takes keys answers the first time.
    QTest::newRow("Return once it takes keys") << "late Return" << 0 << int(QMessageBox::Yes);
}

void TstQuestionHold::answerAfterTheClick()
{
    QFETCH(QString, how);
    QFETCH(int, at);
    QFETCH(int, expected);

    Met met;
    QElapsedTimer sinceClick;
    std::function<void()> afterClick = [&] {
        sinceClick.start();
        if (how.startsWith(QLatin1String("click"))) {
            QTimer::singleShot(at, [&] {
                QMessageBox *box = shownBox();
                QVERIFY(box);
                const auto button
                    = how == QLatin1String("clickYes") ? QMessageBox::Yes : QMessageBox::No;
                QTest::mouseClick(box->button(button), Qt::LeftButton);
            });
        } else if (how.startsWith(QLatin1String("early"))) {
            QTimer::singleShot(at, [&] {
                QWidget *target = QApplication::activeModalWidget();
                if (!target)
                    target = QApplication::focusWidget();
                QVERIFY(target);
                if (auto *box = qobject_cast<QMessageBox *>(target))
                    met.keyWhileHeld = !box->property("kvxKeysTaken").toBool();
                else
                    met.keyWhileHeld = true;
                if (how.endsWith(QLatin1String("Return")))
                    QTest::keyClick(target, Qt::Key_Return);
                else
                    QTest::keyClick(target, Qt::Key_J);
                // At 0 ms the key may come before the box is on the screen.
                QPointer<QMessageBox> box;
                QTRY_VERIFY_WITH_TIMEOUT((box = shownBox()), 5000);
                met.upAfterKey = box->isVisible();
                // Said in the box, where the user looks.
                auto *note = box->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote"));
                QTRY_VERIFY_WITH_TIMEOUT(note && note->isVisible(), 5000);
                met.saidDropped = true;
                met.note = note->text();
                // Once read, the click answers.
                QTRY_VERIFY_WITH_TIMEOUT(box->property("kvxPainted").toBool(), 5000);
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            });
        } else {
            QTimer::singleShot(0, [&] {
                QPointer<QMessageBox> box;
                QTRY_VERIFY_WITH_TIMEOUT((box = shownBox()), 5000);
                QTRY_VERIFY_WITH_TIMEOUT(box->property("kvxKeysTaken").toBool(), 5000);
                QTest::keyClick(keysOf(box), Qt::Key_Return);
                QCoreApplication::processEvents();
                met.upAfterKey = box && box->isVisible();
                QVERIFY(!box->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")));
            });
        }
    };
    // Whatever happens, no box stays up.
    QTimer guard;
    connect(&guard, &QTimer::timeout, [] {
        if (QMessageBox *box = shownBox(); box && !box->property("kvxTestEnd").isValid()) {
            box->setProperty("kvxTestEnd", true);
            QTimer::singleShot(20000, box, [box] { box->done(QMessageBox::Cancel); });
        }
    });
    guard.start(100);

    const QMessageBox::StandardButton answer = clickAndAsk(afterClick);
    QCOMPARE(int(answer), expected);
    if (how.startsWith(QLatin1String("early"))) {
        QVERIFY2(met.keyWhileHeld, "the machine was too slow to type within the hold");
        QVERIFY2(met.upAfterKey, "the key answered the question before it was read");
        QVERIFY(met.saidDropped);
        QVERIFY2(met.note.contains(QStringLiteral("verworfen")), qPrintable(met.note));
    } else if (how == QLatin1String("late Return")) {
        QVERIFY(!met.upAfterKey);
    }
}

// A key held down before the box took keys (Return kept pressed after the
// click) repeats without end: the box takes keys after its hold all the
// same, and the repeat and the release of that key answer nothing.
void TstQuestionHold::heldKeyDoesNotKeepTheBoxWaiting()
{
    Met met;
    bool stillUp = false;
    std::function<void()> afterClick = [&] {
        QTimer::singleShot(50, [&] {
            QPointer<QMessageBox> box = shownBox();
            QVERIFY(box);
            QTest::keyPress(keysOf(box), Qt::Key_Return);
            QElapsedTimer repeating;
            repeating.start();
            // The keyboard's repeat, 30 times a second, for as long as it
            // takes the box to take keys (the test gives up after 5 s).
            while (box && !box->property("kvxKeysTaken").toBool() && repeating.elapsed() < 5000) {
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                 QStringLiteral("\r"), true);
                QCoreApplication::sendEvent(keysOf(box), &repeat);
                QTest::qWait(33);
            }
            if (!box)
                return;
            met.tookKeysWhileRepeating = box->property("kvxKeysTaken").toBool();
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                             true);
            QCoreApplication::sendEvent(keysOf(box), &repeat);
            QTest::keyRelease(keysOf(box), Qt::Key_Return);
            QCoreApplication::processEvents();
            stillUp = box && box->isVisible();
            if (box)
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
    };
    const QMessageBox::StandardButton answer = clickAndAsk(afterClick);
    QVERIFY(met.tookKeysWhileRepeating);
    QVERIFY2(stillUp, "the held key answered the question");
    QCOMPARE(answer, QMessageBox::No);
}

// Keys typed while the answer is under way ("Ja" held down) belong to
// what the answer brings: a dialog it opens gets them once it takes keys,
// and the field under that dialog gets none.
void TstQuestionHold::keysAfterTheAnswerReachTheDialogItOpens()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *under = new QLineEdit(&window);
    auto *ask = new QPushButton(QStringLiteral("Neu"), &window);
    layout->addWidget(under);
    layout->addWidget(ask);
    QString inDialog;
    bool dialogShown = false;
    connect(ask, &QPushButton::clicked, &window, [&] {
        QTimer::singleShot(0, [&] {
            QPointer<QMessageBox> box;
            QTRY_VERIFY_WITH_TIMEOUT((box = shownBox()), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(box->property("kvxKeysTaken").toBool(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(box->property("kvxPainted").toBool(), 5000);
            // Past the time in which letters typed on would be a word meant
            // elsewhere, not yet read.
            QElapsedTimer up;
            up.start();
            QTRY_VERIFY_WITH_TIMEOUT(up.elapsed() > KVXMessage::KeysStillMs, 5000);
            QAbstractButton *yes = box->button(QMessageBox::Yes);
            QTest::mousePress(yes, Qt::LeftButton);
            QVERIFY(yes->isDown());
            QTest::keyClicks(keysOf(box), QStringLiteral("ab"));
            QTest::mouseRelease(yes, Qt::LeftButton);
        });
        if (KVXMessage::question(&window, QStringLiteral("Neu"), QStringLiteral("Neu anlegen?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            != QMessageBox::Yes)
            return;
        under->setFocus();
        QDialog dialog(&window);
        auto *field = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(field);
        QTimer::singleShot(0, &dialog, [&] {
            dialogShown = true;
            (void)QTest::qWaitFor([&] { return field->text() == QStringLiteral("ab"); }, 5000);
            dialog.accept();
        });
        dialog.exec();
        inDialog = field->text();
    });
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    QTest::mouseClick(ask, Qt::LeftButton);
    QVERIFY(dialogShown);
    QCOMPARE(inDialog, QStringLiteral("ab"));
    QCoreApplication::processEvents();
    QCOMPARE(under->text(), QString());
}

void TstQuestionHold::noteSaysWhatWasDropped_data()
{
    // "box" a question after unwatched work, "unbidden" one that comes up
    // without the user's act, "form" a dialog with fields that asks.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("clicks");
    // The start of the line, and what it must quote (empty: no quote).
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("quotes");

    QTest::newRow("one key on a box")
        << "box"
        << "j" << 0 << "Eine Taste kam, bevor diese Meldung zu lesen war: Sie wurde "
        << "„j“";
    QTest::newRow("a name, Tab and a comment on a box")
        << "box"
        << "Walter Wirt\tKommentar" << 0
        << "21 Tasten kamen, bevor diese Meldung zu lesen war: Sie wurden "
        << "„Walter Wirt\u21e5Kommentar“";
    QTest::newRow("a sentence on a form")
        << "form"
        << "Hallo Welt" << 0 << "10 Tasten kamen, bevor dieses Fenster zu lesen war"
        << "„Hallo Welt“";
    // A click on a box the user asked for answers once it is painted; on
    // one that came unbidden it is held as a key is.
    QTest::newRow("a click on an unbidden question")
        << "unbidden"
        << "" << 1 << "Ein Mausklick kam, bevor diese Meldung zu lesen war"
        << "";
    QTest::newRow("two keys and two clicks on an unbidden question")
        << "unbidden"
        << "ab" << 2 << "2 Tasten und 2 Mausklicks kamen, bevor diese Meldung zu lesen war"
        << "„ab“";
}

// The line under a held box or form says what it dropped: how many keys
// and clicks, and the text typed, so that the user can type it again; a
// form is not called a message.
void TstQuestionHold::noteSaysWhatWasDropped()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(int, clicks);
    QFETCH(QString, starts);
    QFETCH(QString, quotes);

    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QString note;
    bool answered = false;
    const auto dropInto = [&](QWidget *held, QAbstractButton *target) {
        QTRY_VERIFY_WITH_TIMEOUT(held->isVisible(), 5000);
        QVERIFY(!held->property("kvxKeysTaken").toBool());
        QWidget *keys = held->focusWidget() ? held->focusWidget() : held;
        for (const QChar c : typed) {
            if (c == QLatin1Char('\t'))
                QTest::keyClick(keys, Qt::Key_Tab);
            else
                QTest::keyClicks(keys, QString(c));
        }
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(target, Qt::LeftButton);
        QVERIFY2(held->isVisible(), "a dropped key or click answered");
        if (const auto *said = held->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")))
            note = said->text();
    };
    if (kind == QLatin1String("form")) {
        QDialog dialog(&window);
        auto *field = new QLineEdit(&dialog);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        KVXMessage::QuestionDialogHold hold(&dialog);
        QTimer::singleShot(0, &dialog, [&] {
            dropInto(&dialog, ok);
            QCOMPARE(field->text(), QString());
            dialog.reject();
        });
        answered = dialog.exec() == QDialog::Accepted;
    } else {
        QTimer::singleShot(0, &window, [&] {
            QMessageBox *box = shownBox();
            QVERIFY(box);
            dropInto(box, box->button(QMessageBox::Yes));
            QTRY_VERIFY_WITH_TIMEOUT(box->property("kvxKeysTaken").toBool(), 5000);
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        KVXMessage::Request request;
        request.icon = QMessageBox::Question;
        request.title = QStringLiteral("Frage");
        request.text = QStringLiteral("Weiter?");
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        request.defaultButton = QMessageBox::Yes;
        request.afterUnwatchedWork = true;
        request.unbidden = kind == QLatin1String("unbidden");
        answered = KVXMessage::show(&window, request) == QMessageBox::Yes;
    }
    QVERIFY2(!answered, "a dropped key or click answered");
    QVERIFY2(note.startsWith(starts), qPrintable(note));
    if (!quotes.isEmpty())
        QVERIFY2(note.contains(quotes), qPrintable(note));
    else
        QVERIFY2(!note.contains(QStringLiteral("„")), qPrintable(note));
    if (kind == QLatin1String("form"))
        QVERIFY2(!note.contains(QStringLiteral("Meldung")), qPrintable(note));
}

QTEST_MAIN(TstQuestionHold)
#include "tst_questionhold.moc"
