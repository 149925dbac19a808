// A key typed right after a click that brings a question, through the real
// main window with the program's key filter installed, as kvxdesk runs:
// Return, Space, Escape or a button's letter 0, 50 or 150 ms after the click
// on "Bericht abschließen", on a table's "Eintrag entfernen" and on the mail
// dialog's "+" beside its address lists answers nothing, nor does a list's
// name typed on at once after that "+", its capitals with Shift. The
// question stays up with its buttons greyed until it has been read with the
// keyboard still, the keys reach no field, and the answer given then is the
// one that counts. A question asked from the enlarged table comes up above it.
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxadresstableview.h"
#include "exchange/kvxmaildialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/keyedreporttest.h"
#include "tests/common/quickrun.h"
#include "tests/common/reportrows.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

using KvxTest::settle;

// One open report with a crew, and a company with an address for the mail
// dialog's lists.
QString makeDocument(const QString &path)
{
    return KvxTest::reportWith(
        path,
        { KvxTest::crewRow(1, QStringLiteral("Rohbau"), 1, QStringLiteral("Polier"), 8, 1),
          KvxTest::companyRow(0, 1, QStringLiteral("Rohbau"), QStringLiteral("Uwe"),
                              QStringLiteral("Maier"), QStringLiteral("Nordbau GmbH"),
                              QStringLiteral("maier@nordbau.example")),
          QStringLiteral("UPDATE entry SET locked = 0") });
}

// What the user met after the click: whether the question was still up
// once the keys had come, greyed and above which window, and whether it
// took the answer given once it took keys.
struct Met
{
    bool keySent = false;
    bool upAfterKey = false;
    bool greyed = false;
    QWidget *above = nullptr;
    bool answered = false;
};

// One key as a keyboard sends it (Return and Escape by their characters): a
// capital comes with Shift pressed before it and released after it.
struct Stroke
{
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

QList<Stroke> strokesOf(const QString &word)
{
    QList<Stroke> strokes;
    for (const QChar c : word) {
        if (c == QLatin1Char(' '))
            strokes.append({ Qt::Key_Space, QString(c), Qt::NoModifier });
        else if (c == QLatin1Char('\r'))
            strokes.append({ Qt::Key_Return, QString(c), Qt::NoModifier });
        else if (c == QLatin1Char('\x1b'))
            strokes.append({ Qt::Key_Escape, QString(c), Qt::NoModifier });
        else
            strokes.append({ Qt::Key(c.toUpper().unicode()), QString(c),
                             c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier });
    }
    return strokes;
}

// The pace of a user typing on at once: a key every this many ms.
constexpr int TypingPaceMs = 40;

// Types the strokes delay ms after the click, one after another at a
// typist's pace, to whatever has the keyboard, then looks at the question,
// waits until it takes keys and answers it "Nein" by a click. Runs from the
// event loops the click opens.
void watchQuestion(int delay, const QList<Stroke> &strokes, Met *met)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto next = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, clock, next, delay, strokes, met] {
        if (!met->keySent) {
            if (clock->elapsed() < delay + *next * TypingPaceMs)
                return;
            QWidget *target = KvxTest::keyTarget();
            if (!target)
                target = QApplication::activeModalWidget();
            if (!target)
                target = QApplication::activeWindow();
            const Stroke &stroke = strokes.at(*next);
            if (target)
                QTest::sendKeyEvent(QTest::Click, target, stroke.key, stroke.text,
                                    stroke.modifiers);
            if (++*next < strokes.size())
                return;
            met->keySent = true;
            clock->restart();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Answered by the keys (or never asked): nothing more to see.
            if (clock->elapsed() > 3000)
                poll->deleteLater();
            return;
        }
        if (!met->upAfterKey) {
            met->upAfterKey = true;
            met->above = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            met->greyed = box->button(QMessageBox::No) && !box->button(QMessageBox::No)->isEnabled()
                && box->button(QMessageBox::Yes) && !box->button(QMessageBox::Yes)->isEnabled();
        }
        if (!box->property("kvxKeysTaken").toBool()) {
            if (clock->elapsed() > 10000)
                box->done(QMessageBox::Cancel);
            return;
        }
        poll->stop();
        poll->deleteLater();
        QAbstractButton *no = box->button(QMessageBox::No);
        met->answered = no && no->isEnabled();
        if (no)
            QTest::mouseClick(no, Qt::LeftButton);
        if (box->isVisible())
            box->done(QMessageBox::Cancel);
    });
    poll->start();
}

} // namespace

class TstEarlyAnswers : public KvxTest::KeyedReportTest
{
    Q_OBJECT

public:
    TstEarlyAnswers()
        : KeyedReportTest(QStringLiteral("frage"), &makeDocument, OtherWindows::Hidden)
    {
    }

private slots:
    void keyAfterTheClickAnswersNothing_data();
    void keyAfterTheClickAnswersNothing();
    void questionComesUpAboveTheEnlargedTable();
};

// Each kind of key alone: Return and Space answer with the button that has
// the keyboard, Escape with the box's escape, the letters by the buttons'
// mnemonics ("&Ja", "&Nein"). A name typed right after the mail dialog's
// "+", as the user goes on to name the new list: a capital comes with
// Shift, a key that takes no answer, just before the letter that would.
void TstEarlyAnswers::keyAfterTheClickAnswersNothing_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("delay");
    const QList<QPair<const char *, const char *>> keys = {
        { "Return", "\r" }, { "Space", " " }, { "Escape", "\x1b" }, { "J", "j" }, { "N", "n" }
    };
    const auto addRow
        = [](const QString &place, const QString &name, const QString &typed, int delay) {
              QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3 ms").arg(place, name).arg(delay)))
                  << place << typed << delay;
          };
    const QString mailPlus = QStringLiteral("Adressenliste +");
    if (KvxTest::quickRun()) {
        addRow(QStringLiteral("Bericht abschließen"), QStringLiteral("Return"),
               QStringLiteral("\r"), 0);
        addRow(QStringLiteral("Eintrag entfernen"), QStringLiteral("Space"), QStringLiteral(" "),
               50);
        for (const char *word : { "Nordbau", "Verteiler Ausbau" })
            addRow(mailPlus, QString::fromLatin1(word), QString::fromLatin1(word), 0);
        return;
    }
    for (const char *place : { "Bericht abschließen", "Eintrag entfernen", "Adressenliste +" }) {
        for (const auto &key : keys) {
            for (int delay : { 0, 50, 150 })
                addRow(QString::fromUtf8(place), QLatin1String(key.first),
                       QLatin1String(key.second), delay);
        }
    }
    for (const char *word : { "Nordbau", "Verteiler Ausbau" }) {
        for (int delay : { 0, 50, 150 })
            addRow(mailPlus, QString::fromLatin1(word), QString::fromLatin1(word), delay);
    }
}

void TstEarlyAnswers::keyAfterTheClickAnswersNothing()
{
    QFETCH(QString, place);
    QFETCH(QString, typed);
    QFETCH(int, delay);
    const QList<Stroke> strokes = strokesOf(typed);
    m_report.open();
    // The user looks at the report before the click: the open's work and
    // the keys of the case before are long over.
    QTest::qWait(KVXMessage::KeysStillMs + 50);
    KVXMainWindow *window = m_report.window();
    KVXDocument *document = window->document();
    Met met;
    // The window the question must come up above.
    QWidget *asker = nullptr;

    if (place == QLatin1String("Bericht abschließen")) {
        QPushButton *finish = m_report.form()->pushButtonFinish;
        KvxTest::showPageOf(finish);
        watchQuestion(delay, strokes, &met);
        QTest::mouseClick(finish, Qt::LeftButton);
        QTRY_VERIFY(met.keySent);
        settle();
        asker = window;
        QCOMPARE(document->modelEntryAll()->fieldData(0, QStringLiteral("locked")).toInt(), 0);
    } else if (place == QLatin1String("Eintrag entfernen")) {
        KVXTableView *workforce = m_report.showView("entrydataWorkforce");
        QVERIFY(workforce);
        workforce->setFocus();
        workforce->setCurrentIndex(workforce->model()->index(0, workforce->fieldIndex("comment")));
        workforce->selectRow(0);
        settle();
        watchQuestion(delay, strokes, &met);
        QTest::mouseClick(workforce->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(met.keySent);
        settle();
        asker = window;
        QCOMPARE(workforce->model()->rowCount(), 1);
    } else {
        bool done = false;
        int items = -1;
        QString name;
        bool typedIntoName = false;
        KvxTest::whenModal<KVXMailDialog>([&](KVXMailDialog *dialog) {
            asker = dialog;
            auto *lists
                = dialog->findChild<KVXAdressTableView *>(QStringLiteral("tableViewAddresslist"));
            QVERIFY(lists);
            // The dialog read before the click, its opening long over.
            QTest::qWait(KVXMessage::KeysStillMs + 50);
            watchQuestion(delay, strokes, &met);
            QTest::mouseClick(lists->addButton(), Qt::LeftButton);
            // What the user typed on has all come.
            QTRY_VERIFY(met.keySent);
            settle();
            const int id = dialog->currentListId();
            if (KVXSqlTableModel *listItems = document->modelAddressListItems(id))
                items = listItems->rowCount();
            name = document->modelAddressList()->fieldData(0, QStringLiteral("name")).toString();
            // An editor open in the lists took keys meant for nothing.
            QWidget *focus = QApplication::focusWidget();
            typedIntoName = focus && focus != lists && lists->isAncestorOf(focus);
            done = true;
            dialog->reject();
        });
        window->runMailDialog(
            document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt());
        settle();
        QVERIFY(done);
        // Not filled in, and no key went into the list's name.
        QCOMPARE(items, 0);
        QCOMPARE(name, QStringLiteral("Neue Adressliste"));
        QVERIFY(!typedIntoName);
    }
    QVERIFY2(met.upAfterKey, "the keys answered the question before it was read");
    QCOMPARE(met.above, asker);
    QVERIFY(met.greyed);
    QVERIFY(met.answered);
}

void TstEarlyAnswers::questionComesUpAboveTheEnlargedTable()
{
    m_report.open();
    KVXTableView *workforce = m_report.showView("entrydataWorkforce");
    QVERIFY(workforce);
    Met met;
    QWidget *enlarged = nullptr;
    bool done = false;
    KvxTest::whenModal<QDialog>([&](QDialog *dialog) {
        enlarged = dialog;
        auto *big = dialog->findChild<KVXTableView *>(QStringLiteral("tableView"));
        QVERIFY(big);
        big->setFocus();
        big->setCurrentIndex(big->model()->index(0, big->fieldIndex("comment")));
        big->selectRow(0);
        workforce->selectRow(0);
        settle();
        watchQuestion(150, strokesOf(QStringLiteral("\r")), &met);
        QTest::mouseClick(big->deleteButton(), Qt::LeftButton);
        settle();
        done = true;
        dialog->accept();
    });
    workforce->bigviewButton()->click();
    settle();
    QVERIFY(done);
    QVERIFY(met.upAfterKey);
    QCOMPARE(met.above, enlarged);
    QVERIFY(met.answered);
    QCOMPARE(workforce->model()->rowCount(), 1);
}

KVX_TEST_MAIN_SERVICES(TstEarlyAnswers, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_earlyanswers.moc"
