// Keys typed on after the key that opens a dialog, at a user's pace through
// the window system, while the dialog is still coming up: every one reaches
// the dialog in the order typed, and what they say reaches the file. The
// new person a typed name brings is a question the user did not ask for:
// what is typed on after that name fills none of it.
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "tests/common/documentfixture.h"
#include "tests/common/firmcrewdocument.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testservices.h"
#include "tests/common/typingkeyboard.h"
#include "tests/common/userkeys.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxfilelineedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimeedit.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace {

using KvxTest::settle;
using KvxTest::sqlite;

void addPaces()
{
    QTest::addColumn<int>("pace");
    for (const int pace : { 5, 40, 80 })
        QTest::addRow("%d ms per key", pace) << pace;
    // A busy program reads them all at once, after the first.
    QTest::newRow("all typed before the program reads one") << -1;
}

void type(KvxTest::TypingKeyboard &keyboard, const QString &keys, int pace)
{
    keyboard.type(keys, qMax(pace, 0));
    if (pace < 0)
        keyboard.waitDone();
}

// Types keys at the pace and returns what the dialog's line field of that
// name holds once it holds the expected text (or after ten seconds); close
// ends the dialog either way, so that nothing waits on it.
template<typename Dialog>
QString typedIntoDialog(const QString &keys, int pace, const char *fieldName,
                        const QString &expected, std::function<void(Dialog *)> close)
{
    QString held;
    bool shown = false;
    KvxTest::whenModal<Dialog>([&](Dialog *dialog) {
        const auto text = [dialog, fieldName] {
            const auto *field = dialog->template findChild<QLineEdit *>(QLatin1String(fieldName));
            return field ? field->text() : QString();
        };
        (void)QTest::qWaitFor([&] { return text() == expected; }, 10000);
        held = text();
        shown = true;
        close(dialog);
    });
    KvxTest::TypingKeyboard keyboard;
    type(keyboard, keys, pace);
    if (!QTest::qWaitFor([&] { return shown && !QApplication::activeModalWidget(); }, 15000))
        return QStringLiteral("(no dialog came)");
    keyboard.waitDone();
    return held;
}

// The table's last row, a fresh one added by "+" as a user adds it.
int addRow(KVXTableView *view)
{
    const int rows = view->model()->rowCount();
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    settle();
    return view->model()->rowCount() == rows + 1 ? rows : -1;
}

QModelIndex cell(KVXTableView *view, int row, const char *field)
{
    return view->model()->index(row, view->fieldIndex(field));
}

// Counts the events of a type that reach an object past every filter of the
// application, and runs a step on each where one is given.
class EventWatch : public QObject
{
public:
    EventWatch(QObject *watched, QEvent::Type type, std::function<void()> step = {})
        : m_type(type)
        , m_step(std::move(step))
    {
        watched->installEventFilter(this);
    }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type) {
            ++m_count;
            if (m_step)
                m_step();
        }
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_step;
    int m_count = 0;
};

} // namespace

class TstEntryKeysAhead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_report.makeWindow(); }
    void cleanupTestCase() { m_report.dropWindow(); }
    void init() { m_report.copyDocument(); }
    void cleanup()
    {
        m_report.hideOtherWindows();
        m_report.closeDocument();
    }

    void countTypedOnReachesTheRecording_data();
    void countTypedOnReachesTheRecording();
    void nameTypedOnStaysOffTheNewEntry_data();
    void nameTypedOnStaysOffTheNewEntry();
    void fileNameTypedOnReachesTheChooser_data();
    void fileNameTypedOnReachesTheChooser();
    void keyAfterARefusalReachesItsBox_data();
    void keyAfterARefusalReachesItsBox();
    void closeRequestWhileTheRecordingComesUp_data();
    void closeRequestWhileTheRecordingComesUp();
    void inputMethodWhileTheRecordingComesUp();

private:
    static QString makeDocument(const QString &path) { return KvxTest::firmCrewDocument(path); }

    KvxTest::ReportWindow m_report { QStringLiteral("kolonne"), &makeDocument };
};

void TstEntryKeysAhead::countTypedOnReachesTheRecording_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("pace");
    for (const int pace : { 5, 40, 80 }) {
        // The first digit opens the recording and goes into its first cell.
        QTest::addRow("12 on the persons, %d ms per key", pace) << QStringLiteral("12\t") << pace;
        QTest::addRow("Return on the persons, then 12, %d ms per key", pace)
            << QStringLiteral("\r12\t") << pace;
    }
}

void TstEntryKeysAhead::countTypedOnReachesTheRecording()
{
    QFETCH(QString, keys);
    QFETCH(int, pace);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    // The persons reached by Tab from the day's work, as a user does.
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, "comment"));
    KvxTest::typeAsUser(QStringLiteral("Kolonne A"), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QCOMPARE(view->currentIndex(), cell(view, 0, "person_count"));
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_report.window()->windowHandle());

    bool opened = false;
    int taken = 0;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        opened = true;
        KVXTableView *table = dialog->tableView();
        // Every key typed reached the recording; Tab took the count in.
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->data(cell(table, 0, "person_count")).toInt(), 12,
                                  10000);
        taken = table->model()->data(cell(table, 0, "person_count")).toInt();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
        // A failed wait leaves the dialog up: it goes, so nothing hangs.
        if (dialog->isVisible())
            dialog->reject();
    });
    KvxTest::TypingKeyboard keyboard;
    keyboard.type(keys, pace);
    QTRY_VERIFY_WITH_TIMEOUT(opened && !QApplication::activeModalWidget(), 15000);
    keyboard.waitDone();
    settle();
    QCOMPARE(taken, 12);
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("person_count")).toInt(), 12);

    m_report.window()->closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT person_count FROM entry_workforce")),
             QStringLiteral("12"));
    QCOMPARE(
        sqlite(m_report.path(), QStringLiteral("SELECT person_count FROM entry_time_recording")),
        QStringLiteral("12"));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstEntryKeysAhead::nameTypedOnStaysOffTheNewEntry_data()
{
    addPaces();
}

// A name no person has, Tab, and more typed on: Tab offers the name in the
// new person's dialog, which the user did not know would come. What was
// typed on is dropped and said there; the dialog keeps the name typed.
void TstEntryKeysAhead::nameTypedOnStaysOffTheNewEntry()
{
    QFETCH(int, pace);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataAttendees");
    QVERIFY(view);
    QApplication::setActiveWindow(view->window());
    const int row = addRow(view);
    QVERIFY(row >= 0);
    QCOMPARE(view->currentIndex(), cell(view, row, "company_id"));
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_report.window()->windowHandle());

    QString said;
    QString kept;
    const QString offered = typedIntoDialog<KVXCompanyDialog>(
        QStringLiteral("Xaver\t Unbekannt"), pace, "le_name", QStringLiteral("Xaver"),
        [&said, &kept](KVXCompanyDialog *dialog) {
            // Once it could be read, and all the keys typed on have come.
            (void)QTest::qWaitFor(
                [dialog] {
                    return dialog->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote"))
                        && dialog->property("kvxKeysTaken").toBool();
                },
                10000);
            if (const auto *note
                = dialog->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")))
                said = note->text();
            kept = dialog->findChild<QLineEdit *>(QStringLiteral("le_name"))->text();
            dialog->findChild<QAbstractButton *>(QStringLiteral("pBt_cancel"))->click();
            if (dialog->isVisible())
                dialog->reject();
        });
    QCOMPARE(offered, QStringLiteral("Xaver"));
    QCOMPARE(kept, QStringLiteral("Xaver"));
    // The keys typed on are counted and quoted; the form is no message.
    // Typed all at once, each key comes at one moment: an "n" pressed again
    // at the moment an "n" was let go is taken for a key held down, which
    // repeats, and is not counted.
    QVERIFY2(QRegularExpression(QStringLiteral("^(8|9|10) Tasten kamen, bevor dieses Fenster zu "
                                               "lesen war"))
                 .match(said)
                 .hasMatch(),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("„ Unbek")), qPrintable(said));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstEntryKeysAhead::fileNameTypedOnReachesTheChooser_data()
{
    addPaces();
}

// Space in a delivery's document cell opens the file chooser; the name typed
// on at once is the chooser's file name.
void TstEntryKeysAhead::fileNameTypedOnReachesTheChooser()
{
    QFETCH(int, pace);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataScheduledDelivery");
    QVERIFY(view);
    QApplication::setActiveWindow(view->window());
    const int row = addRow(view);
    QVERIFY(row >= 0);
    view->setFocus();
    view->setCurrentIndex(cell(view, row, "document"));
    view->edit(view->currentIndex());
    QTRY_VERIFY(qobject_cast<KVXFileLineEdit *>(QApplication::focusWidget()));
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_report.window()->windowHandle());

    const QString named = typedIntoDialog<QFileDialog>(
        QStringLiteral(" Plan.pdf"), pace, "fileNameEdit", QStringLiteral("Plan.pdf"),
        [](QFileDialog *dialog) { dialog->reject(); });
    QCOMPARE(named, QStringLiteral("Plan.pdf"));
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

void TstEntryKeysAhead::keyAfterARefusalReachesItsBox_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pace");
    for (const int pace : { 5, 40, 80, -1 }) {
        const QString how = pace < 0 ? QStringLiteral("all typed before the program reads one")
                                     : QStringLiteral("%1 ms per key").arg(pace);
        QTest::addRow("a date, %s", qPrintable(how))
            << QStringLiteral("entrydataInspectionDate") << QStringLiteral("31.02.2026") << pace;
        QTest::addRow("a time, %s", qPrintable(how))
            << QStringLiteral("entrydataInspectionTimeFrom") << QStringLiteral("2460") << pace;
    }
}

// A refused date or time is said in a box once the field is left; Return
// typed on at once reaches that box, which keeps it from answering unread
// and says so, and goes into no other field.
void TstEntryKeysAhead::keyAfterARefusalReachesItsBox()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, pace);
    m_report.open();
    QLineEdit *edit = m_report.window()->entryWidget()->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    KvxTest::showPageOf(edit);
    QApplication::setActiveWindow(edit->window());
    edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QTRY_COMPARE(QGuiApplication::focusWindow(), m_report.window()->windowHandle());
    edit->selectAll();
    const QString before = edit->text();

    QString note;
    bool answered = false;
    KvxTest::whenModal<QMessageBox>([&](QMessageBox *box) {
        (void)QTest::qWaitFor(
            [box] { return box->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")); },
            10000);
        if (const auto *said = box->findChild<QLabel *>(QStringLiteral("kvxKeysDroppedNote")))
            note = said->text();
        (void)QTest::qWaitFor([box] { return box->property("kvxPainted").toBool(); }, 5000);
        answered = box->isVisible();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        if (box->isVisible())
            box->reject();
    });
    KvxTest::TypingKeyboard keyboard;
    type(keyboard, typed + QStringLiteral("\t\r"), pace);
    QTRY_VERIFY_WITH_TIMEOUT(answered && !QApplication::activeModalWidget(), 15000);
    keyboard.waitDone();
    settle();
    QVERIFY2(note.startsWith(QStringLiteral("Eine Taste kam")), qPrintable(note));
    // The box was up to be read when it was answered, and the field keeps
    // what it held.
    QCOMPARE(edit->text(), before);
}

void TstEntryKeysAhead::closeRequestWhileTheRecordingComesUp_data()
{
    QTest::addColumn<int>("event");
    QTest::newRow("close") << int(QEvent::Close);
    QTest::newRow("enter") << int(QEvent::Enter);
    QTest::newRow("mouse press") << int(QEvent::MouseButtonPress);
    QTest::newRow("touch") << int(QEvent::TouchBegin);
    QTest::newRow("tablet") << int(QEvent::TabletPress);
}

// The window manager's close (the close box, Alt+F4), the mouse, a drag, a
// touch or a tablet reaching the report's window in the moment after a key
// opened the time recording and before the recording is active: the window
// stays blocked to it, as it is to everything but the keys typed on. A close
// let through would ask to save and close the document under the dialog.
void TstEntryKeysAhead::closeRequestWhileTheRecordingComesUp()
{
    QFETCH(int, event);
    const auto sent = QEvent::Type(event);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, "person_count"));
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QWindow *window = m_report.window()->windowHandle();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window);

    // Sent through the window system the moment the dialog blocks the
    // window, queued ahead of the dialog's activation.
    QTouchDevice *touch = QTest::createTouchDevice();
    EventWatch blocked(window, QEvent::WindowBlocked, [&] {
        const QPoint middle(window->width() / 2, window->height() / 2);
        const QPointF global(window->mapToGlobal(middle));
        switch (sent) {
        case QEvent::Close:
            QWindowSystemInterface::handleCloseEvent(window);
            break;
        case QEvent::Enter:
            QWindowSystemInterface::handleEnterEvent(window, middle, global);
            break;
        case QEvent::MouseButtonPress:
            QWindowSystemInterface::handleMouseEvent(window, middle, global, Qt::LeftButton,
                                                     Qt::LeftButton, QEvent::MouseButtonPress);
            break;
        case QEvent::TouchBegin: {
            QWindowSystemInterface::TouchPoint point;
            point.id = 1;
            point.state = Qt::TouchPointPressed;
            point.area = QRectF(global, QSizeF(4, 4));
            point.normalPosition = QPointF(0.5, 0.5);
            point.pressure = 1;
            QWindowSystemInterface::handleTouchEvent(window, touch, { point });
            break;
        }
        case QEvent::TabletPress:
            QWindowSystemInterface::handleTabletEvent(
                window, middle, global, int(QTabletEvent::Stylus), int(QTabletEvent::Pen),
                Qt::LeftButton, 1, 0, 0, 0, 0, 0, 1);
            break;
        default:
            break;
        }
    });
    EventWatch reached(window, sent);

    bool opened = false;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        opened = true;
        KVXTableView *table = dialog->tableView();
        QTRY_COMPARE_WITH_TIMEOUT(table->model()->data(cell(table, 0, "person_count")).toInt(), 7,
                                  10000);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    KvxTest::TypingKeyboard keyboard;
    keyboard.type(QStringLiteral("7\t"), 5);
    QTRY_VERIFY_WITH_TIMEOUT(opened && !QApplication::activeModalWidget(), 15000);
    keyboard.waitDone();
    settle();
    QVERIFY2(blocked.count() > 0, "the dialog never blocked the window");
    QCOMPARE(reached.count(), 0);
    // The document is still open under the window, and the count typed is
    // in the row.
    QVERIFY(m_report.window()->isVisible());
    QVERIFY(m_report.window()->document());
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("person_count")).toInt(), 7);
}

// Text an input method makes (a dead key and its letter, compose) reaches
// the widget with the focus as no key: sent so in the moment after a digit
// opened the time recording and before the recording is active, it reaches
// neither the table under the dialog nor its cell, and goes on into the
// recording behind the digit, as a key typed then does.
void TstEntryKeysAhead::inputMethodWhileTheRecordingComesUp()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    m_report.open();
    KVXTableView *view = m_report.showView("entrydataWorkforce");
    QVERIFY(view);
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, "person_count"));
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QWindow *window = m_report.window()->windowHandle();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window);

    // As the input method hands its text to the focus object.
    EventWatch blocked(window, QEvent::WindowBlocked, [&] {
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("5"));
        if (QObject *focus = QGuiApplication::focusObject())
            QCoreApplication::sendEvent(focus, &composed);
    });
    EventWatch reached(view, QEvent::InputMethod);

    bool opened = false;
    int taken = 0;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        opened = true;
        KVXTableView *table = dialog->tableView();
        const auto typed = [table] {
            const auto *count = table->viewport()->findChild<QAbstractSpinBox *>();
            return count ? count->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(typed(), QStringLiteral("75"), 10000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(table->model()->data(cell(table, 0, "person_count")).toInt(), 75);
        taken = table->model()->data(cell(table, 0, "person_count")).toInt();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                          Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    KvxTest::TypingKeyboard keyboard;
    keyboard.type(QStringLiteral("7"), 5);
    QTRY_VERIFY_WITH_TIMEOUT(opened && !QApplication::activeModalWidget(), 15000);
    keyboard.waitDone();
    settle();
    QVERIFY2(blocked.count() > 0, "the dialog never blocked the window");
    QCOMPARE(reached.count(), 0);
    QCOMPARE(taken, 75);
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("person_count")).toInt(), 75);
    for (const KVXMessage::Request &box : boxes.requests())
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.title + ": " + box.text));
}

KVX_TEST_MAIN_SERVICES(TstEntryKeysAhead, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrykeysahead.moc"
