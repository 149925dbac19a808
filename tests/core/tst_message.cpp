#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "tests/common/quickrun.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/whenmodal.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(KVXError)

namespace {

// A line field in the window shown and active, with the keyboard; null
// where the window never came up.
QLineEdit *focusedFieldIn(QWidget &window)
{
    auto *field = new QLineEdit(&window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    QApplication::setActiveWindow(&window);
    field->setFocus();
    return field;
}

// The boxes the program's code asks or offers a choice in, by the way it
// calls them: every call of a question, of a box given more than one button,
// of a box built from a request, and of a user's question.
QMap<QString, int> choiceCallsInTheCode(QStringList *builtElsewhere)
{
    const QRegularExpression call(
        QStringLiteral("\\bKVXMessage::(question|warning|information|critical|show|showError)"
                       "\\s*\\(|(?:\\.|->)(ask)\\s*\\("));
    const QRegularExpression button(QStringLiteral("QMessageBox::([A-Z][A-Za-z]+)"));
    // A box made anywhere but in the messages would miss their hold.
    const QRegularExpression ownBox(
        QStringLiteral("\\bnew\\s+QMessageBox\\b|\\bQMessageBox\\s*[({]|"
                       "\\bQMessageBox\\s+\\w+\\s*[({;]"
                       "|\\bQInputDialog\\b|\\bQDialogButtonBox::(Yes|No)\\b"));
    QMap<QString, int> counts;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(KvxTest::programFolders());
    for (auto file = texts.cbegin(); file != texts.cend(); ++file) {
        if (file.key().startsWith(QLatin1String("core/kvxmessage.")))
            continue;
        const QString &text = file.value();
        auto own = ownBox.globalMatch(text);
        while (own.hasNext()) {
            const int at = own.next().capturedStart();
            builtElsewhere->append(QStringLiteral("%1:%2")
                                       .arg(file.key())
                                       .arg(text.left(at).count(QLatin1Char('\n')) + 1));
        }
        auto found = call.globalMatch(text);
        while (found.hasNext()) {
            const QRegularExpressionMatch match = found.next();
            // The call's arguments, to its closing parenthesis.
            int depth = 1;
            int end = match.capturedEnd();
            for (; end < text.size() && depth > 0; ++end) {
                if (text.at(end) == QLatin1Char('('))
                    ++depth;
                else if (text.at(end) == QLatin1Char(')'))
                    --depth;
            }
            const QString arguments = text.mid(match.capturedEnd(), end - match.capturedEnd());
            const QString function
                = match.captured(1).isEmpty() ? QStringLiteral("User::ask") : match.captured(1);
            if (function == QLatin1String("question") || function == QLatin1String("show")
                || function == QLatin1String("User::ask")) {
                ++counts[function];
                continue;
            }
            QSet<QString> buttons;
            auto named = button.globalMatch(arguments);
            while (named.hasNext()) {
                const QString name = named.next().captured(1);
                if (name != QLatin1String("NoButton") && name != QLatin1String("Information")
                    && name != QLatin1String("Warning") && name != QLatin1String("Critical"))
                    buttons.insert(name);
            }
            if (buttons.size() > 1)
                ++counts[function];
        }
    }
    return counts;
}

// Opens a box of that kind, with a choice of Ja and Nein.
QMessageBox::StandardButton openChoice(const QString &kind, QWidget *parent)
{
    const QString title = QStringLiteral("Bericht abschließen");
    const QString text = QStringLiteral("Fortsetzen?");
    const auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (kind == QLatin1String("question"))
        return KVXMessage::question(parent, title, text);
    if (kind == QLatin1String("warning"))
        return KVXMessage::warning(parent, title, text, buttons, QMessageBox::Yes);
    if (kind == QLatin1String("information"))
        return KVXMessage::information(parent, title, text, buttons, QMessageBox::Yes);
    if (kind == QLatin1String("critical"))
        return KVXMessage::critical(parent, title, text, buttons, QMessageBox::Yes);
    if (kind == QLatin1String("showError"))
        return KVXMessage::showError(parent, KVXError::warning(title, text), buttons,
                                     QMessageBox::Yes);
    if (kind == QLatin1String("User::ask")) {
        KVXMessage::WindowUser user(parent);
        return user.ask(KVXError::question(title, text), buttons, QMessageBox::Yes);
    }
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = QMessageBox::Yes;
    return KVXMessage::show(parent, request);
}

} // namespace

class TstMessage : public QObject
{
    Q_OBJECT

private slots:
    void recorderAnswersAndRecords();
    void recorderRestoresPreviousResponder();
    void namesFromOutsideShownAsTheyAre_data();
    void namesFromOutsideShownAsTheyAre();
    void errorValuesBecomeBoxes_data();
    void errorValuesBecomeBoxes();
    void busyNoticeIsPlainWithoutButtons();
    void boxAfterUnwatchedWorkTakesNoEarlyKey_data();
    void boxAfterUnwatchedWorkTakesNoEarlyKey();
    void everyChoiceWaitsToBeRead_data();
    void everyChoiceWaitsToBeRead();
    void keysBehindTheAnswerReachTheField_data();
    void keysBehindTheAnswerReachTheField();
    void unfoldedListFoldsUnderTheBox();
    void tempFolderIsPrivate();
};

void TstMessage::recorderAnswersAndRecords()
{
    KVXMessage::Recorder recorder;
    recorder.queueAnswer(QMessageBox::No);
    QCOMPARE(KVXMessage::question(nullptr, QStringLiteral("Frage"), QStringLiteral("Speichern?")),
             QMessageBox::No);
    // Without a queued answer: the box's default, then its first button.
    QCOMPARE(KVXMessage::question(nullptr, QStringLiteral("Frage"), QStringLiteral("Noch einmal?"),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No),
             QMessageBox::No);
    QCOMPARE(KVXMessage::critical(nullptr, QStringLiteral("Fehler"), QStringLiteral("Kaputt")),
             QMessageBox::Ok);
    QCOMPARE(recorder.requests().size(), 3);
    QCOMPARE(recorder.requests().at(0).icon, QMessageBox::Question);
    QCOMPARE(recorder.requests().at(2).icon, QMessageBox::Critical);
    QCOMPARE(recorder.requests().at(2).title, QStringLiteral("Fehler"));
    QCOMPARE(recorder.lastText(), QStringLiteral("Kaputt"));
}

// A file name or an error text from outside may look like markup: every
// helper shows it as it is.
void TstMessage::namesFromOutsideShownAsTheyAre_data()
{
    QTest::addColumn<QString>("helper");
    QTest::newRow("information") << "information";
    QTest::newRow("warning") << "warning";
    QTest::newRow("critical") << "critical";
    QTest::newRow("question") << "question";
    QTest::newRow("request") << "request";
}

void TstMessage::namesFromOutsideShownAsTheyAre()
{
    QFETCH(QString, helper);
    const QString title = QStringLiteral("Datei");
    const QString text = QStringLiteral("<b>Bau</b><img src=\"/etc/x.png\">.wj2 fehlt.");
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    if (helper == QLatin1String("information"))
        KVXMessage::information(nullptr, title, text);
    else if (helper == QLatin1String("warning"))
        KVXMessage::warning(nullptr, title, text);
    else if (helper == QLatin1String("critical"))
        KVXMessage::critical(nullptr, title, text);
    else if (helper == QLatin1String("question"))
        KVXMessage::question(nullptr, title, text);
    else {
        KVXMessage::Request request;
        request.title = title;
        request.text = text;
        KVXMessage::show(nullptr, request);
    }
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().text, text);
    QCOMPARE(recorder.requests().first().textFormat, Qt::PlainText);
}

void TstMessage::recorderRestoresPreviousResponder()
{
    QVERIFY(!KVXMessage::hasResponder());
    {
        KVXMessage::Recorder outer(QMessageBox::Ok);
        {
            KVXMessage::Recorder inner(QMessageBox::Cancel);
            QCOMPARE(KVXMessage::warning(nullptr, QString(), QStringLiteral("a"),
                                         QMessageBox::Ok | QMessageBox::Cancel),
                     QMessageBox::Cancel);
            QCOMPARE(outer.requests().size(), 0);
        }
        KVXMessage::information(nullptr, QString(), QStringLiteral("b"));
        QCOMPARE(outer.requests().size(), 1);
    }
    QVERIFY(!KVXMessage::hasResponder());
}

// What a lower floor returns or tells through a user: one box per error,
// with its title and icon, and none for success or for a cancel (the user
// already answered the question that stopped the operation).
void TstMessage::errorValuesBecomeBoxes_data()
{
    QTest::addColumn<KVXError>("error");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("icon");

    QTest::newRow("success") << KVXError() << 0 << int(QMessageBox::NoIcon);
    QTest::newRow("cancel") << KVXError::cancelled() << 0 << int(QMessageBox::NoIcon);
    QTest::newRow("already shown") << KVXError::alreadyShown() << 0 << int(QMessageBox::NoIcon);
    QTest::newRow("failure without a title")
        << KVXError::failure(QStringLiteral("Die Datei fehlt.")) << 1 << int(QMessageBox::Critical);
    QTest::newRow("critical") << KVXError::critical(QStringLiteral("Dateifehler"),
                                                    QStringLiteral("weg"))
                              << 1 << int(QMessageBox::Critical);
    QTest::newRow("warning") << KVXError::warning(QStringLiteral("Datei-Warnung"),
                                                  QStringLiteral("schreibgeschützt"))
                             << 1 << int(QMessageBox::Warning);
    QTest::newRow("refusal") << KVXError::refusal(QStringLiteral("Speicher-Fehler"),
                                                  QStringLiteral("anderer Name"))
                             << 1 << int(QMessageBox::Warning);
}

void TstMessage::errorValuesBecomeBoxes()
{
    QFETCH(KVXError, error);
    QFETCH(int, boxes);
    QFETCH(int, icon);

    for (int through = 0; through < 2; ++through) {
        KVXMessage::Recorder recorder(QMessageBox::Ok);
        KVXMessage::WindowUser user;
        if (through == 0)
            KVXMessage::showError(nullptr, error);
        else
            user.tell(error);
        QCOMPARE(recorder.requests().size(), boxes);
        if (boxes > 0) {
            QCOMPARE(int(recorder.requests().at(0).icon), icon);
            QCOMPARE(recorder.requests().at(0).title, error.title());
            QCOMPARE(recorder.lastText(), error.fullText());
        }
    }
}

// The busy notice is a plain box without buttons (the work cannot be ended
// from it) that goes with the work; a box shown meanwhile, whichever way,
// gets the arrow over the wait cursor.
void TstMessage::busyNoticeIsPlainWithoutButtons()
{
    QWidget parent;
    KVXMessage::WindowUser user(&parent);
    QPointer<QMessageBox> notice;
    {
        const KVXMessage::Busy busy(
            user,
            KVXMessage::BusyNotice(QStringLiteral("Dropbox"), QStringLiteral("<b>a.wj2</b>")));
        const QList<QMessageBox *> boxes = parent.findChildren<QMessageBox *>();
        QCOMPARE(boxes.size(), 1);
        notice = boxes.first();
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->buttons().size(), 0);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

        QList<Qt::CursorShape> seen;
        const KVXMessage::Responder previous
            = KVXMessage::setResponder([&seen](const KVXMessage::Request &) {
                  seen << QGuiApplication::overrideCursor()->shape();
                  return QMessageBox::Ok;
              });
        KVXMessage::information(&parent, QStringLiteral("T"), QStringLiteral("direkt"));
        user.tell(KVXError::warning(QStringLiteral("T"), QStringLiteral("erzählt")));
        KVXMessage::setResponder(previous);
        QCOMPARE(seen, (QList<Qt::CursorShape> { Qt::ArrowCursor, Qt::ArrowCursor }));
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!notice || !notice->isVisible());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

// A box that comes up after work the user did not watch takes no key typed
// before it was seen: keys at once (a Return among them) neither answer it
// nor reach the field the user typed in, a key pressed then does nothing
// when it is let go later, and once the keyboard was still for a moment the
// box takes its Return. A box the user asked for takes the Return at once.
void TstMessage::boxAfterUnwatchedWorkTakesNoEarlyKey_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("held");

    QTest::newRow("asked for, Return at once") << "plain"
                                               << "" << false;
    QTest::newRow("asked for, a word typed on at once") << "plain"
                                                        << "ab" << true;
    QTest::newRow("while the program is busy") << "busy"
                                               << "ab" << true;
    // The quick run keeps a box the user asked for and one held by busy
    // work.
    if (KvxTest::quickRun())
        return;
    QTest::newRow("asked for while the user types") << "typing"
                                                    << "" << true;
    QTest::newRow("request after unwatched work") << "request"
                                                  << "ab" << true;
    QTest::newRow("inside unwatched work") << "scope"
                                           << "ab" << true;
    QTest::newRow("a window user asks during its work") << "ask"
                                                        << "ab" << true;
    QTest::newRow("a window user tells during its work") << "tell"
                                                         << "ab" << true;
    QTest::newRow("right after busy work") << "afterBusy"
                                           << "ab" << true;
}

void TstMessage::boxAfterUnwatchedWorkTakesNoEarlyKey()
{
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(bool, held);

    // Busy work and the keys of an earlier case are long over.
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    QWidget report;
    QLineEdit *field = focusedFieldIn(report);
    QVERIFY(field);

    bool closedAtOnce = false;
    bool spaceReleaseAnswered = false;
    qint64 heldFor = -1;
    QPointer<QMessageBox> seen;
    std::function<void(int)> look = [&](int looksLeft) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (looksLeft > 0)
                QTimer::singleShot(10, [&look, looksLeft] { look(looksLeft - 1); });
            return;
        }
        seen = box;
        QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClicks(keys, typed);
        QTest::keyClick(keys, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (!box->isVisible()) {
            closedAtOnce = true;
            return;
        }
        QTest::keyPress(keys, Qt::Key_Space);
        QElapsedTimer still;
        still.start();
        KvxTest::untilItTakesKeys(box);
        heldFor = still.elapsed();
        QTest::keyRelease(keys, Qt::Key_Space);
        QCoreApplication::processEvents();
        spaceReleaseAnswered = !box->isVisible();
        if (box->isVisible())
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        QCoreApplication::processEvents();
        if (box->isVisible())
            box->done(QMessageBox::Cancel);
    };
    QTimer::singleShot(0, [&look] { look(500); });

    const QString title = QStringLiteral("Prüfung");
    const QString text = QStringLiteral("Fertig.");
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (how == QLatin1String("plain")) {
        answer = KVXMessage::information(&report, title, text);
    } else if (how == QLatin1String("typing")) {
        // A key that writes nothing, pressed just before the box comes.
        QTest::keyClick(field, Qt::Key_Left);
        answer = KVXMessage::information(&report, title, text);
    } else if (how == QLatin1String("request")) {
        KVXMessage::Request request;
        request.icon = QMessageBox::Information;
        request.title = title;
        request.text = text;
        request.afterUnwatchedWork = true;
        answer = KVXMessage::show(&report, request);
    } else if (how == QLatin1String("scope")) {
        const KVXMessage::UnwatchedWork unwatched;
        answer = KVXMessage::information(&report, title, text);
    } else if (how == QLatin1String("ask")) {
        KVXMessage::WindowUser user(&report);
        answer = user.ask(KVXError::question(title, text), QMessageBox::Ok | QMessageBox::Cancel,
                          QMessageBox::Ok);
    } else if (how == QLatin1String("tell")) {
        KVXMessage::WindowUser user(&report);
        user.tell(KVXError::warning(title, text));
        answer = QMessageBox::Ok; // told, nothing to answer
    } else if (how == QLatin1String("busy")) {
        const KVXMessage::Busy busy(&report);
        answer = KVXMessage::information(&report, title, text);
    } else {
        {
            const KVXMessage::Busy busy(&report);
        }
        answer = KVXMessage::information(&report, title, text);
    }

    QVERIFY(seen.isNull() || !seen->isVisible());
    QCOMPARE(field->text(), QString());
    QCOMPARE(closedAtOnce, !held);
    QCOMPARE(answer, QMessageBox::Ok);
    if (held) {
        QVERIFY(!spaceReleaseAnswered);
        QVERIFY2(heldFor >= KVXMessage::KeysStillMs - 100, qPrintable(QString::number(heldFor)));
        QVERIFY2(heldFor < 5000, qPrintable(QString::number(heldFor)));
    }
}

// Every box whose answer makes the program act, whichever way the code asks
// it (found from the code, with the number of calls of each way), takes no
// key at once: not Return, Space, Escape nor a button's letter. It shows
// that it waits by its greyed buttons, the key reaches no field behind it,
// and the box is still up, unanswered.
void TstMessage::everyChoiceWaitsToBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("key");

    QStringList builtElsewhere;
    const QMap<QString, int> counts = choiceCallsInTheCode(&builtElsewhere);
    QVERIFY2(builtElsewhere.isEmpty(), qPrintable(builtElsewhere.join(QLatin1Char('\n'))));
    // The scan sees the program's questions at all.
    QVERIFY2(counts.value(QStringLiteral("question")) >= 20,
             qPrintable(QString::number(counts.value(QStringLiteral("question")))));
    int total = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        qInfo("%s: %d calls", qPrintable(it.key()), it.value());
        total += it.value();
    }
    qInfo("every choice: %d calls", total);
    const QList<QPair<const char *, int>> keys = { { "Return", Qt::Key_Return },
                                                   { "Space", Qt::Key_Space },
                                                   { "Escape", Qt::Key_Escape },
                                                   { "J", Qt::Key_J },
                                                   { "N", Qt::Key_N } };
    const auto addRow
        = [](QMap<QString, int>::const_iterator it, const QPair<const char *, int> &key) {
              QTest::newRow(qPrintable(QStringLiteral("%1 (%2 calls), %3")
                                           .arg(it.key())
                                           .arg(it.value())
                                           .arg(QLatin1String(key.first))))
                  << it.key() << key.second;
          };
    // The quick run asks every way the code asks once, the keys taken in
    // turn.
    int turn = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it, ++turn) {
        if (KvxTest::quickRun()) {
            addRow(it, keys.at(turn % keys.size()));
            continue;
        }
        for (const auto &key : keys)
            addRow(it, key);
    }
}

void TstMessage::everyChoiceWaitsToBeRead()
{
    QFETCH(QString, kind);
    QFETCH(int, key);

    // No key of an earlier case counts.
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    QWidget report;
    QLineEdit *field = focusedFieldIn(report);
    QVERIFY(field);

    bool answeredByTheKey = true;
    bool greyed = false;
    bool heldAbove = false;
    bool seen = false;
    std::function<void(int)> look = [&](int looksLeft) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (looksLeft > 0)
                QTimer::singleShot(0, [&look, looksLeft] { look(looksLeft - 1); });
            return;
        }
        seen = true;
        heldAbove = box->parentWidget() && box->parentWidget()->window() == &report;
        const QString letter = key == Qt::Key_J ? QStringLiteral("j")
            : key == Qt::Key_N                  ? QStringLiteral("n")
                                                : QString();
        QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(keys, Qt::Key(key), Qt::NoModifier);
        if (!letter.isEmpty())
            QTest::keyClick(keys, Qt::Key(key), Qt::AltModifier);
        QCoreApplication::processEvents();
        if (!box->isVisible())
            return;
        answeredByTheKey = false;
        greyed = !box->property("kvxKeysTaken").toBool()
            && !box->button(QMessageBox::Yes)->isEnabled()
            && !box->button(QMessageBox::No)->isEnabled();
        box->done(QMessageBox::Cancel);
    };
    QTimer::singleShot(0, [&look] { look(5000); });

    const QMessageBox::StandardButton answer = openChoice(kind, &report);
    QVERIFY(seen);
    QVERIFY(heldAbove);
    QVERIFY(!answeredByTheKey);
    QCOMPARE(answer, QMessageBox::Cancel);
    QVERIFY(greyed);
    QCOMPARE(field->text(), QString());
}

// A box the user answers while typing on: the keys that come while the answer
// is under way (Space held on a button, a mnemonic's click running) are meant
// for the field behind it, and reach it once the box has gone.
void TstMessage::keysBehindTheAnswerReachTheField_data()
{
    QTest::addColumn<bool>("bySpace");

    QTest::newRow("Space held on the button") << true;
    QTest::newRow("the button's mnemonic") << false;
}

void TstMessage::keysBehindTheAnswerReachTheField()
{
    QFETCH(bool, bySpace);

    QTest::qWait(KVXMessage::KeysStillMs + 50);
    QWidget report;
    QLineEdit *field = focusedFieldIn(report);
    QVERIFY(field);

    QPointer<QMessageBox> seen;
    std::function<void(int)> look = [&](int looksLeft) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (looksLeft > 0)
                QTimer::singleShot(10, [&look, looksLeft] { look(looksLeft - 1); });
            return;
        }
        seen = box;
        // Read first: no key comes before the box was seen and takes keys.
        QTest::qWait(KVXMessage::KeysStillMs + 50);
        KvxTest::untilItTakesKeys(box);
        QWidget *keys = box->focusWidget() ? box->focusWidget() : box;
        if (bySpace) {
            QTest::keyPress(keys, Qt::Key_Space);
            QTest::keyClicks(keys, QStringLiteral("Au"));
            QTest::keyRelease(keys, Qt::Key_Space);
        } else {
            QTest::keyClick(keys, Qt::Key_N);
            QTest::keyClicks(keys, QStringLiteral("Au"));
        }
        // The box is up no longer than a click takes; one still up is ended,
        // so that a failed answer does not hang the test.
        if (!QTest::qWaitFor([&seen] { return !seen || !seen->isVisible(); }, 500) && seen)
            seen->done(QMessageBox::Cancel);
    };
    QTimer::singleShot(0, [&look] { look(500); });

    KVXMessage::Request request;
    request.icon = QMessageBox::Question;
    request.title = QStringLiteral("Adressliste");
    request.text = QStringLiteral("Vorausfüllen?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::No;
    const QMessageBox::StandardButton answer = KVXMessage::show(&report, request);
    QVERIFY(seen.isNull() || !seen->isVisible());
    QCOMPARE(answer, QMessageBox::No);
    QTRY_COMPARE(field->text(), QStringLiteral("Au"));
}

// A list left unfolded (a picker's) when a box comes up folds first: were it
// still the popup, the first click meant for the box would only fold it.
void TstMessage::unfoldedListFoldsUnderTheBox()
{
    QWidget report;
    auto *picker = new QComboBox(&report);
    picker->addItems({ QStringLiteral("Bauherr"), QStringLiteral("Bauleitung") });
    QVERIFY(focusedFieldIn(report));
    picker->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());

    bool seen = false;
    QPointer<QWidget> popupUnderTheBox;
    std::function<void(int)> look = [&](int looksLeft) {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (looksLeft > 0)
                QTimer::singleShot(0, [&look, looksLeft] { look(looksLeft - 1); });
            return;
        }
        seen = true;
        popupUnderTheBox = QApplication::activePopupWidget();
        box->done(QMessageBox::Yes);
    };
    QTimer::singleShot(0, [&look] { look(5000); });
    const QMessageBox::StandardButton answer
        = KVXMessage::question(&report, QStringLiteral("Frage"), QStringLiteral("Weiter?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    QVERIFY(seen);
    QCOMPARE(popupUnderTheBox.data(), nullptr);
    QCOMPARE(answer, QMessageBox::Yes);
}

void TstMessage::tempFolderIsPrivate()
{
    const QString dir = KVXTempDir::path();
    QVERIFY(!dir.isEmpty());
    QFileInfo info(dir);
    QVERIFY(info.isDir());
    QCOMPARE(info.permissions()
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                    | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    const QString a = KVXTempDir::createFile(QStringLiteral("wjt_temp."), QStringLiteral(".jpg"));
    const QString b = KVXTempDir::createFile(QStringLiteral("wjt_temp."), QStringLiteral(".jpg"));
    QVERIFY(!a.isEmpty());
    QVERIFY(a != b);
    QVERIFY(QFileInfo(a).fileName().startsWith(QLatin1String("wjt_temp.")));
    QVERIFY(a.endsWith(QLatin1String(".jpg")));
    QCOMPARE(QFileInfo(a).path(), dir);
    QCOMPARE(KVXTempDir::filePath(QStringLiteral("Werkjournal.pdf")),
             dir + QStringLiteral("/Werkjournal.pdf"));
}

QTEST_MAIN(TstMessage)
#include "tst_message.moc"
