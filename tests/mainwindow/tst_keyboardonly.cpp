// A report written with the keyboard alone through the real main window: the
// focus walks the day's fields in reading order, a free text hands the focus
// on with Tab, the report list is left with Tab instead of walked, a crew's
// persons and hours go in through the time recording, and Return in the
// toolbar's number field goes to that report.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/suggestionlists.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDockWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Two reports, because some tests need a second one to go to; init() takes an empty result as
// failure.
QString makeDocument(const QString &path)
{
    return KvxTest::savedDocument(path, 2);
}

using KvxTest::fileRows;

// Lets queued events run, such as focus changes after a key. It makes five rounds because handling
// one event can queue the next. It does not wait for anything that needs time; the tests use
// QTRY_VERIFY for that.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The focus as a string the tests can compare. A widget without an object name gives "class in
// parent's name", so a failed comparison or tabTo()'s warning still tells where the focus went. No
// focus at all gives an empty string.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QString();
    if (focus->objectName().isEmpty())
        return QStringLiteral("%1 in %2")
            .arg(QLatin1String(focus->metaObject()->className()),
                 focus->parentWidget() ? focus->parentWidget()->objectName() : QString());
    return focus->objectName();
}

// Presses Tab until the focus is on the named widget; the names passed on the
// way are returned, or an empty list when it is not reached.
QStringList tabTo(const QString &target, int limit = 30)
{
    QStringList passed;
    // Tab is pressed before the first comparison, so starting on the target does not count as
    // reaching it. The target is left out of the returned names, so reaching it with the first Tab
    // also gives an empty list; callers compare focusName() themselves to tell that from a
    // failure.
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        if (focusName() == target)
            return passed;
        passed << focusName();
    }
    qWarning() << "not reached:" << target << "passed" << passed;
    return {};
}

// Fills an open time recording with the keyboard alone: a new row of two
// helpers with 16 man-hours typed by hand, then OK.
void recordTimeByKeys(KVXTimeRecordingWidget *dialog)
{
    // Runs while the dialog is modal, called from whenModal(). A failed check leaves this function
    // and not the test that opened the dialog; that test goes on with its own checks.
    auto *table = dialog->findChild<KVXTableView *>(QStringLiteral("tableViewTimeRecording"));
    QVERIFY(table);
    // The loop ends at the button or after ten Tabs; the comparison below tells the two apart.
    for (int i = 0; i < 10 && QApplication::focusWidget() != table->addButton(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    QCOMPARE(QApplication::focusWidget(), table->addButton());
    QTest::keyClick(table->addButton(), Qt::Key_Space);
    settle();
    QCOMPARE(table->model()->rowCount(), 1);
    // The new crew's persons are current, the keyboard back in the table.
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->currentIndex(), table->model()->index(0, table->fieldIndex("person_count")));
    // Persons, their kind, from, to, breaks, man-hours: each typed or passed
    // with Tab, the last one committed with Return.
    const QStringList cells = { QStringLiteral("2"), QStringLiteral("Helfer"), QString(), QString(),
                                QString(),           QStringLiteral("16") };
    // An empty entry leaves the cell as it is and just moves on. With six cells, i = 0 types "2"
    // and presses Tab, i = 2 to 4 press Tab alone, and i = 5 types "16" and presses Return. The
    // keys go to whatever has the focus at that moment, since a cell being edited can have an
    // editor of its own.
    for (int i = 0; i < cells.size(); ++i) {
        if (!cells.at(i).isEmpty())
            QTest::keyClicks(QApplication::focusWidget(), cells.at(i));
        QTest::keyClick(QApplication::focusWidget(),
                        i + 1 < cells.size() ? Qt::Key_Tab : Qt::Key_Return);
        settle();
    }
    // Return ended the cell's edit, not the dialog. Tab keeps to the table,
    // the dialog's only field; Ctrl+Tab goes on to the buttons.
    QVERIFY(dialog->isVisible());
    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
    for (int i = 0; i < 10 && QApplication::focusWidget() != ok; ++i) {
        // The modifier is chosen anew in each round: Ctrl+Tab while the table has the focus, plain
        // Tab once the focus is among the buttons.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        QApplication::focusWidget() == table ? Qt::ControlModifier
                                                             : Qt::NoModifier);
        settle();
    }
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Space);
}

} // namespace

// Each test function makes its own main window and its own recorder, whose fixed answer stands in
// for the user at message boxes; init() gives it a fresh document in a fresh directory. As the
// class is declared in a .cpp file with Q_OBJECT, the .moc include at the end is needed.
class TstKeyboardOnly : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dayFieldsInReadingOrder();
    void freeTextHandsFocusOn();
    void tabLeavesReportList();
    void returnInNumberFieldGoesToReport();
    void reportWrittenWithKeyboard();
    void keyboardStartsInTheReport_data();
    void keyboardStartsInTheReport();
    void windowGoesWithSuggestionsOpen();

private:
    // Shows the window, makes it active and opens m_path in it. Returns false instead of failing
    // the test, so callers wrap it in QVERIFY.
    bool openWindow(KVXMainWindow &window);

    // Made in init() and deleted in cleanup(), so no test sees files of another.
    QTemporaryDir *m_dir = nullptr;
    QString m_path;
};

// Runs before each test function and each data row. A check that fails here keeps Qt Test from
// running the test function.
void TstKeyboardOnly::init()
{
    // Clearing has to come before the language is set, which it would wipe again.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    // Set before a window exists, so that whatever uses the default locale does not depend on the
    // machine the test runs on.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    m_path = makeDocument(m_dir->filePath(QStringLiteral("tastatur.wj2")));
    QVERIFY(!m_path.isEmpty());
    // The fields typed into offer nothing: the walks and what reaches the
    // file are the subject, and a popup would take the keys.
    QVector<KvxTest::SuggestionList> lists = KvxTest::emptyWeatherLists();
    lists << KvxTest::SuggestionList { QStringLiteral("Leistungsstand"), QString(), {} }
          << KvxTest::SuggestionList { QStringLiteral("Zeiterfassung"),
                                       QStringLiteral("Personen"),
                                       {} };
    KvxTest::storeSuggestionLists(lists);
}

void TstKeyboardOnly::cleanup()
{
    // A failed test keeps its directory and the document in it for a look afterwards. This must be
    // set before the delete, as the destructor is what removes the files.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    // The modified mark is not tied to a window or document object, so it is reset here and in
    // init() to keep one test's changes out of the next.
    clearDocumentModified();
}

bool TstKeyboardOnly::openWindow(KVXMainWindow &window)
{
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    // The order matters: the document is opened after the window is exposed and active, because
    // without an active window no widget gets the keyboard focus and the key clicks would have no
    // target.
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowActive(&window)
        || window.openDocument(m_path, false, true) != KVXMainWindow::DocumentResult::Done)
        return false;
    // Events left over from opening run first, so a modified mark they may set is cleared as well
    // and the test starts from an unchanged document.
    settle();
    clearDocumentModified();
    return true;
}

void TstKeyboardOnly::dayFieldsInReadingOrder()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QVERIFY(openWindow(window));
    QWidget *date = window.entryWidget()->findChild<QWidget *>("entrydataInspectionDate");
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());

    // The list starts with the field after the date, since each round presses Tab and then
    // compares. The first Tab from the date must land on entrydataInspectionTimeFrom.
    const QStringList order
        = { "entrydataInspectionTimeFrom", "entrydataInspectionTimeTo", "entrydataEnvWeather1",
            "entrydataEnvWeather2",        "entrydataEnvWeather3",      "entrydataEnvTemperature",
            "entrydataEnvHumidity",        "entrydataEnvTime" };
    for (const QString &name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QCOMPARE(focusName(), name);
    }
    // Then the texts and tables of the first page, before anything of the second.
    QStringList passed = tabTo(QStringLiteral("entrydataProgress"));
    QCOMPARE(focusName(), QStringLiteral("entrydataProgress"));
    // The names passed on the way show the order: the acceptance field has to come between the
    // last day field and the progress text.
    QVERIFY(passed.contains(QStringLiteral("entrydataAcceptance")));
    tabTo(QStringLiteral("entrydataSpecialIncident"));
    QCOMPARE(focusName(), QStringLiteral("entrydataSpecialIncident"));
    QVERIFY(boxes.requests().isEmpty());
}

void TstKeyboardOnly::freeTextHandsFocusOn()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QVERIFY(openWindow(window));
    auto *progress = window.entryWidget()->findChild<QTextEdit *>("entrydataProgress");
    progress->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(progress->hasFocus());
    QTest::keyClicks(progress, QStringLiteral("Beton C25"));
    QTest::keyClick(progress, Qt::Key_Tab);
    settle();
    QVERIFY(!progress->hasFocus());
    // A QTextEdit by default inserts a tab character on Tab. The unchanged text shows that the key
    // moved the focus and left nothing behind.
    QCOMPARE(progress->toPlainText(), QStringLiteral("Beton C25"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settle();
    QVERIFY(progress->hasFocus());
}

void TstKeyboardOnly::tabLeavesReportList()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QVERIFY(openWindow(window));
    KVXTableView *list = window.entryListWidget()->tableView();
    // Remembered before the list gets the focus. A table view by default moves to the next cell on
    // Tab, which could change the current report; the row compared at the end must still be this
    // one.
    const int shown = window.entryWidget()->currentRow();
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Tab);
    settle();
    QVERIFY(!list->hasFocus());
    QCOMPARE(window.entryWidget()->currentRow(), shown);
}

void TstKeyboardOnly::returnInNumberFieldGoesToReport()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QVERIFY(openWindow(window));
    QLineEdit *number = window.gotoNumberEdit();
    // Reads the number from the document by the editor's current row, not from the toolbar field,
    // so it tells which report is really shown and not what was typed.
    const auto shownNumber = [&window] {
        return window.document()->entryNumberText(window.entryWidget()->currentRow());
    };
    QCOMPARE(shownNumber(), QStringLiteral("002"));
    number->setFocus(Qt::TabFocusReason);
    // The typed digit must replace what the field holds. "1" without leading zeros is enough to
    // find report "001".
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("1"));
    QTest::keyClick(number, Qt::Key_Return);
    settle();
    QCOMPARE(shownNumber(), QStringLiteral("001"));
}

void TstKeyboardOnly::reportWrittenWithKeyboard()
{
    // The recorder answers with Save, so the question on closing leads to the file being written.
    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXMainWindow window;
    QVERIFY(openWindow(window));
    KVXEntryWidget *editor = window.entryWidget();
    // The id is taken now because the editor's current row points to another report by the time
    // the file is checked.
    const int id = window.document()
                       ->modelEntryAll()
                       ->fieldData(editor->currentRow(), QStringLiteral("id"), Qt::EditRole)
                       .toInt();

    QWidget *date = editor->findChild<QWidget *>("entrydataInspectionDate");
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());
    // Selects the whole date so that the typed one replaces it; 03.06.2026 is expected in the file
    // as 2026-06-03.
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, QStringLiteral("03.06.2026"));
    tabTo(QStringLiteral("entrydataEnvWeather1"));
    QCOMPARE(focusName(), QStringLiteral("entrydataEnvWeather1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sonnig"));
    // Escape would close a suggestion popup, should one be open, so that the next Tab goes to the
    // field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    tabTo(QStringLiteral("entrydataProgress"));
    QCOMPARE(focusName(), QStringLiteral("entrydataProgress"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bodenplatte betoniert"));

    // The workforce table is on the second page, one Ctrl+Tab away.
    QTest::keyClick(editor->findChild<QTabWidget *>("tabWidget"), Qt::Key_Tab, Qt::ControlModifier);
    settle();
    KVXTableView *workforce = editor->findChild<KVXTableView *>("entrydataWorkforce");
    QVERIFY(workforce->isVisible());
    for (int i = 0; i < 30 && QApplication::focusWidget() != workforce->addButton(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    QCOMPARE(QApplication::focusWidget(), workforce->addButton());
    QTest::keyClick(workforce->addButton(), Qt::Key_Space);
    settle();
    QCOMPARE(workforce->model()->rowCount(), 1);

    // The crew's persons and hours: the keyboard is back in the table, on
    // the new row; along the row to its persons, and Return opens the time
    // recording, filled by keys too.
    QCOMPARE(QApplication::focusWidget(), workforce);
    QCOMPARE(workforce->currentIndex().row(), 0);
    const int persons = workforce->fieldIndex("person_count");
    // Walks right until the persons column is current, ten steps at most. The column is looked up
    // by field name, so the walk does not depend on its position.
    for (int i = 0; i < 10 && workforce->currentIndex().column() != persons; ++i)
        QTest::keyClick(workforce, Qt::Key_Right);
    QCOMPARE(workforce->currentIndex().column(), persons);
    bool recorded = false;
    // Has to be set up before Return is pressed: the modal dialog runs an event loop of its own,
    // and the key click does not come back until the dialog is closed.
    KvxTest::whenModal<KVXTimeRecordingWidget>([&recorded](KVXTimeRecordingWidget *dialog) {
        recordTimeByKeys(dialog);
        recorded = true;
    });
    QTest::keyClick(workforce, Qt::Key_Return);
    settle();
    // Without this check, a Return that opened no dialog would show up just as a wrong count
    // further down.
    QVERIFY(recorded);
    QCOMPARE(workforce->sqlModel()->fieldData(0, QStringLiteral("person_count")).toInt(), 2);

    // Stored by going to the other report with the toolbar's number field,
    // written by the close's Save.
    QLineEdit *number = window.gotoNumberEdit();
    number->setFocus(Qt::ShortcutFocusReason);
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("1"));
    QTest::keyClick(number, Qt::Key_Return);
    settle();
    // Confirms that the editor has left the edited report, which is what stores it, before the
    // document is closed.
    QCOMPARE(window.document()->entryNumberText(editor->currentRow()), QStringLiteral("001"));
    QVERIFY(window.closeDocument(true));

    // fileRows() gives one string for each row, its columns joined with "|". The file is read
    // after closing, so the values come from what was written.
    QCOMPARE(fileRows(m_path,
                      QStringLiteral("SELECT inspection_date, env_weather1, progress FROM entry "
                                     "WHERE id = %1")
                          .arg(id)),
             QStringList { QStringLiteral("2026-06-03|sonnig|Bodenplatte betoniert") });
    // The 16 man-hours are the crew's total as typed: two helpers still give 16, not 32. The same
    // 16 must stand in the time recording's row, checked next.
    QCOMPARE(fileRows(m_path,
                      QStringLiteral("SELECT person_count, person_type, man_hours FROM "
                                     "entry_workforce WHERE entry_id = %1")
                          .arg(id)),
             QStringList { QStringLiteral("2|Helfer|16") });
    QCOMPARE(fileRows(m_path,
                      QStringLiteral("SELECT person_count, person_type, hours FROM "
                                     "entry_time_recording WHERE entry_id = %1")
                          .arg(id)),
             QStringList { QStringLiteral("2|Helfer|16") });
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Dokument geändert"));
}

void TstKeyboardOnly::keyboardStartsInTheReport_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("focusBefore"); // the calendar, a field, or none
    QTest::addColumn<QString>("focusAfter");
    const QString date = QStringLiteral("entrydataInspectionDate");
    // An empty focusBefore leaves the focus where the window itself put it, which is what this row
    // is about.
    QTest::newRow("start") << "start" << QString() << date;
    QTest::newRow("open from the calendar") << "open"
                                            << "calendar" << date;
    QTest::newRow("new from the calendar") << "new"
                                           << "calendar" << date;
    QTest::newRow("save from the calendar") << "save"
                                            << "calendar" << date;
    QTest::newRow("save from the report list") << "save"
                                               << "list" << date;
    // The exception to the rows above: a save made while typing in a report's field must leave the
    // focus in that field and not jump to the date.
    QTest::newRow("save from a free text keeps it") << "save"
                                                    << "entrydataProgress"
                                                    << "entrydataProgress";
}

// After start, open, new and save the keys go into the report: a date and a
// time typed at once land in the report's fields and reach the file.
void TstKeyboardOnly::keyboardStartsInTheReport()
{
    QFETCH(QString, step);
    QFETCH(QString, focusBefore);
    QFETCH(QString, focusAfter);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXMainWindow window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    settle();
    // "start" and "new" go without the document from init(): the first checks the window just as
    // it comes up, the second makes its own document further down.
    if (step != QLatin1String("start") && step != QLatin1String("new")) {
        QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
        settle();
    }
    auto *calendar = window.findChild<QDockWidget *>(QStringLiteral("dockWidgetEntryDate"))
                         ->findChild<QCalendarWidget *>();
    QVERIFY(calendar);
    QWidget *before = nullptr;
    if (focusBefore == QLatin1String("calendar"))
        before = calendar;
    else if (focusBefore == QLatin1String("list"))
        before = window.entryListWidget()->tableView();
    else if (!focusBefore.isEmpty())
        before = window.entryWidget()->findChild<QWidget *>(focusBefore);
    if (before) {
        before->setFocus(Qt::MouseFocusReason);
        // The calendar can pass the focus to a widget inside it, so a focused child counts too.
        QTRY_VERIFY(before->hasFocus() || before->isAncestorOf(QApplication::focusWidget()));
    }
    if (step == QLatin1String("open")) {
        QCOMPARE(window.openDocument(m_path, false, true), KVXMainWindow::DocumentResult::Done);
    } else if (step == QLatin1String("new")) {
        window.findChild<QAction *>(QStringLiteral("actionFileNew"))->trigger();
    } else if (step == QLatin1String("save")) {
        window.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
    }
    settle();
    QCOMPARE(focusName(), focusAfter);
    // The row that stays in the free text ends here, since the keys below are meant for the date
    // field.
    if (focusAfter != QLatin1String("entrydataInspectionDate"))
        return;

    KVXEntryWidget *editor = window.entryWidget();
    const QDate shownBefore
        = window.document()
              ->modelEntryAll()
              ->fieldData(editor->currentRow(), QStringLiteral("inspection_date"))
              .toDate();
    // Short forms are typed on purpose: leaving the field with Tab must turn "7.12.26" into
    // 07.12.2026, and "7:30" into 07:30 in the next field.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7.12.26"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7:30"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("entrydataInspectionDate"))->text(),
             QStringLiteral("07.12.2026"));
    QCOMPARE(editor->findChild<QLineEdit *>(QStringLiteral("entrydataInspectionTimeFrom"))->text(),
             QStringLiteral("07:30"));
    // Had the report carried this date from the start, the text compared above would prove nothing
    // about the typed keys.
    QVERIFY(shownBefore != QDate(2026, 12, 7));
    // These two steps did not work on m_path, so there is nothing of theirs to look up in that
    // file.
    if (step == QLatin1String("new") || step == QLatin1String("start"))
        return;
    const int id = window.document()
                       ->modelEntryAll()
                       ->fieldData(editor->currentRow(), QStringLiteral("id"), Qt::EditRole)
                       .toInt();
    QVERIFY(window.closeDocument(true));
    // Five characters keep hours and minutes, so a time stored with seconds, such as 07:30:00,
    // compares as 07:30.
    QCOMPARE(fileRows(m_path,
                      QStringLiteral("SELECT inspection_date, substr(inspection_time_from, 1, 5) "
                                     "FROM entry WHERE id = %1")
                          .arg(id)),
             QStringList { QStringLiteral("2026-12-07|07:30") });
}

// The window goes while a weather field's suggestions are open and their
// popup is the active window: the focus change the popup's going brings
// reaches a report editor that is being destroyed, and must pass it by.
void TstKeyboardOnly::windowGoesWithSuggestionsOpen()
{
    // init() leaves the lists it stores empty. This test needs a popup, and both entries begin
    // with the "so" typed below.
    KvxTest::storeSuggestionLists({ { QStringLiteral("Witterung Bewölkung"),
                                      QString(),
                                      { "sonnig", "sonnig bis wolkig" } } });
    KVXMessage::Recorder boxes(QMessageBox::Discard);
    // Held by pointer so that the window can be destroyed in the middle of the test, while the
    // popup is still open.
    auto window = std::make_unique<KVXMainWindow>();
    QVERIFY(openWindow(*window));
    auto *weather
        = window->entryWidget()->findChild<KVXCompleterLineEdit *>("entrydataEnvWeather1");
    QVERIFY(weather);
    weather->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(weather->hasFocus());
    QTest::keyClicks(weather, QStringLiteral("so"));
    QAbstractItemView *popup = weather->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    QApplication::setActiveWindow(popup);
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(popup));
    // A QPointer turns null when its object is deleted. It is taken before the reset because
    // weather dangles afterwards, and it shows that the completer went with the window.
    const QPointer<KVXCompleter> completer = weather->completer();
    window.reset();
    QVERIFY(!completer);
    // The window was destroyed without closeDocument(), with "so" typed and not saved; its going
    // must not bring up a box.
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
}

KVX_TEST_MAIN_SERVICES(TstKeyboardOnly, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_keyboardonly.moc"
