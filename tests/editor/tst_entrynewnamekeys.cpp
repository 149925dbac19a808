// A name no person or firm has, typed into a picker cell and ended by Return
// or Tab, brings the new person's or firm's dialog, which the user could not
// know would come. The keys typed on at once after that key, or the key held
// down, come through the window system as the user's keyboard sends them:
// they neither fill the dialog nor answer it, the dialog keeps the name it
// was given and says that a key was dropped, and only a press begun once it
// could be read answers it. Runs on an X server of its own (Xvfb, its
// auto-repeat on) with the keys typed and held through XTest (xdotool).
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/firmcrewdocument.h"
#include "tests/common/ownxserver.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxtableview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

QString fieldText(QWidget *dialog, const char *name)
{
    const auto *field = dialog ? dialog->findChild<QLineEdit *>(QLatin1String(name)) : nullptr;
    return field ? field->text() : QString();
}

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
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            ++presses;
        return false;
    }
};

// What the dialog showed once the keys were through and it could be read.
struct Seen
{
    bool shown = false;
    bool upAfterTheKeys = false;
    QString company, name, type;
    QString note;
    int companiesMeanwhile = -1;
};

int companies(KVXDocument *document)
{
    return document->modelCompany1()->rowCount() + document->modelCompany2()->rowCount();
}

} // namespace

class TstEntryNewNameKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    void cleanup()
    {
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    void keysAfterTheNameStayOffItsDialog_data();
    void keysAfterTheNameStayOffItsDialog();

private:
    static QString makeDocument(const QString &path) { return KvxTest::firmCrewDocument(path); }

    KvxTest::ReportWindow m_report { QStringLiteral("neuername"), &makeDocument };
};

void TstEntryNewNameKeys::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup installs it)");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_report.makeWindow();
}

void TstEntryNewNameKeys::keysAfterTheNameStayOffItsDialog_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("typed");
    // Held down for 3 s after the typed keys, where given.
    QTest::addColumn<bool>("heldReturn");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    // The row's picker: a person, or a firm.
    QTest::addColumn<bool>("person");

    QTest::newRow("a person, Return, the type and Return typed on") << "entrydataAttendees"
                                                                    << "Otto Ost\nBauleiter\n"
                                                                    << false << "le_name"
                                                                    << "Otto Ost" << true;
    QTest::newRow("a firm, Return, the trade and Return typed on") << "entrydataWorkforce"
                                                                   << "Quader Bau\nRohbau\n"
                                                                   << false << "le_company"
                                                                   << "Quader Bau" << false;
    QTest::newRow("a person, Tab, the comment typed on")
        << "entrydataAttendees"
        << "Karl Kunz\tKommentar eins" << false << "le_name"
        << "Karl Kunz" << true;
    QTest::newRow("a person, Return held") << "entrydataAttendees"
                                           << "Nina Nix" << true << "le_name"
                                           << "Nina Nix" << true;
}

void TstEntryNewNameKeys::keysAfterTheNameStayOffItsDialog()
{
    QFETCH(QString, table);
    QFETCH(QString, typed);
    QFETCH(bool, heldReturn);
    QFETCH(QString, field);
    QFETCH(QString, name);
    QFETCH(bool, person);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXMainWindow *window = m_report.window();
    KVXDocument *document = window->document();
    KVXTableView *view = m_report.showView(qPrintable(table));
    QVERIFY(view);
    // The window has the keyboard of the X server.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const int rows = view->model()->rowCount();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    QTRY_COMPARE(view->model()->rowCount(), rows + 1);
    view->setFocus();
    view->setCurrentIndex(cell(view, rows, "company_id"));
    QTRY_COMPARE(QApplication::focusWidget(), view);
    settle();
    const int before = companies(document);

    // The keys at 50 ms a key, "\n" Return and "\t" Tab, the key held where
    // asked, and nothing after them; xdotool's "type" takes the rest of its
    // line as text, so each step is an xdotool of its own.
    QStringList steps;
    QString word;
    // Each step says when it ended, in milliseconds of the clock.
    const QString mark = QStringLiteral("; date +%s%3N");
    const auto typeWord = [&] {
        if (!word.isEmpty())
            steps << QStringLiteral("xdotool type --delay 50 '%1'%2; sleep 0.05").arg(word, mark);
        word.clear();
    };
    for (const QChar c : typed) {
        if (c != QLatin1Char('\n') && c != QLatin1Char('\t')) {
            word += c;
            continue;
        }
        typeWord();
        steps << QStringLiteral("xdotool key %1%2; sleep 0.05")
                     .arg(c == QLatin1Char('\n') ? QStringLiteral("Return") : QStringLiteral("Tab"),
                          mark);
    }
    typeWord();
    if (heldReturn)
        steps << QStringLiteral("xdotool keydown Return; sleep 3; xdotool keyup Return");
    const QStringList keys { QStringLiteral("-c"), steps.join(QStringLiteral("; ")) };
    QProcess keyboard;
    ReturnCounter returns;

    Seen seen;
    KvxTest::whenModal<KVXCompanyDialog>(
        [&](KVXCompanyDialog *shown) {
            const QPointer<KVXCompanyDialog> dialog = shown;
            seen.shown = true;
            // Every key typed has come, and the dialog takes keys again.
            (void)QTest::qWaitFor([&] { return keyboard.state() == QProcess::NotRunning; }, 15000);
            (void)QTest::qWaitFor(
                [&] { return !dialog || dialog->property("kvxKeysTaken").toBool(); }, 5000);
            seen.upAfterTheKeys = dialog && dialog->isVisible();
            seen.companiesMeanwhile = companies(document);
            seen.company = fieldText(dialog, "le_company");
            seen.name = fieldText(dialog, "le_name");
            seen.type = fieldText(dialog, "le_type");
            if (const auto *note = dialog
                    ? dialog->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote"))
                    : nullptr)
                seen.note = note->text();
            if (!seen.upAfterTheKeys)
                return;
            // A deliberate Return, pressed once the dialog could be read.
            KvxTest::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
            if (!QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 5000) && dialog)
                dialog->reject();
        },
        1500);
    keyboard.start(QStringLiteral("sh"), keys);
    QVERIFY(keyboard.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(seen.shown && !QApplication::activeModalWidget(), 30000);
    QVERIFY(keyboard.state() == QProcess::NotRunning || keyboard.waitForFinished());
    settle();

    // On a machine stalled for long, starting the next xdotool may take
    // longer than the dialog's hold: the keys after it then came after a
    // pause, as a user's deliberate keys do, and answer by right. Only keys
    // typed at a user's speed are judged.
    qint64 longestPause = 0;
    qint64 last = -1;
    for (const QByteArray &line : keyboard.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const qint64 at = line.trimmed().toLongLong(&ok);
        if (!ok)
            continue;
        if (last >= 0)
            longestPause = qMax(longestPause, at - last);
        last = at;
    }
    const QString kept = field == QLatin1String("le_name") ? seen.name : seen.company;
    const bool answered = !seen.upAfterTheKeys || kept != name || !seen.type.isEmpty()
        || seen.companiesMeanwhile != before;
    if (answered && longestPause >= KVXMessage::QuestionHoldMs)
        QSKIP(qPrintable(QStringLiteral("the steps of the typing came %1 ms apart, past the "
                                        "dialog's hold: not a user's speed")
                             .arg(longestPause)));
    QVERIFY2(seen.upAfterTheKeys,
             qPrintable(QStringLiteral("a key typed before the dialog was read answered it "
                                       "(the steps of the typing came at most %1 ms apart)")
                            .arg(longestPause)));
    QCOMPARE(seen.companiesMeanwhile, before);
    QCOMPARE(field == QLatin1String("le_name") ? seen.name : seen.company, name);
    QCOMPARE(seen.type, QString());
    if (heldReturn) {
        // The keyboard did repeat the key while it was held.
        QVERIFY2(returns.presses >= 10,
                 qPrintable(QStringLiteral("%1 presses of Return").arg(returns.presses)));
    } else {
        // Every key typed on is counted and quoted, so that the user can
        // type them again; the form is no message.
        QString typedOn = typed.mid(name.size() + 1);
        QVERIFY2(seen.note.startsWith(QStringLiteral("%1 Tasten kamen, bevor dieses Fenster zu "
                                                     "lesen war")
                                          .arg(typedOn.size())),
                 qPrintable(seen.note));
        typedOn.replace(QLatin1Char('\n'), QChar(0x21b5));
        QVERIFY2(seen.note.contains(QStringLiteral("„%1“").arg(typedOn)), qPrintable(seen.note));
    }

    // The deliberate Return made the entry of the name typed, and the row
    // names it.
    QTRY_COMPARE(companies(document), before + 1);
    QVERIFY(window->closeDocument(true));
    const QString column = person ? QStringLiteral("lastname") : QStringLiteral("company");
    const QString list = person ? QStringLiteral("1") : QStringLiteral("2");
    // One entry more, and it is the name as typed, nothing typed on after it.
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT count(*) FROM company")).toInt(),
             before + 1);
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT %1, type FROM company WHERE category = %2 "
                                   "ORDER BY id DESC LIMIT 1")
                        .arg(column, list)),
             name + QLatin1Char('|'));
    const QString rowsTable
        = person ? QStringLiteral("entry_attendee") : QStringLiteral("entry_workforce");
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT c.%1 FROM %2 r JOIN company c ON c.id = r.company_id "
                                   "ORDER BY r.id DESC LIMIT 1")
                        .arg(column, rowsTable)),
             name);
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_OWN_X(TstEntryNewNameKeys, KvxTest::DocumentApp | KvxTest::PrintLocale,
                    &KVXServices::install)

#include "tst_entrynewnamekeys.moc"
