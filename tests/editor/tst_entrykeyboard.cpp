// The report editor worked with the keyboard through the real main window:
// the workforce cells that the time recording writes open it by key and take
// no typed text, a page switch keeps what was typed, the weather block is
// walked in reading order, a mistyped date leaves the report's date alone,
// a suggestion brings no line break into a one-line field, and small edits
// reach the file as typed.
#include "core/completerstore.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/completereditor.h"
#include "editor/kvxentrydatewidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "tests/common/documentfixture.h"
#include "tests/common/firmcrewdocument.h"
#include "tests/common/reportwindow.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/suggestionlists.h"
#include "tests/common/testservices.h"
#include "tests/common/typeintocell.h"
#include "tests/common/userkeys.h"
#include "tests/common/whenmodal.h"
#include "ui_kvxentrywidget.h"
#include "widgets/advancedcalendar.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using KvxTest::sqlite;

using KvxTest::settle;

void showTabOf(Ui::KVXEntryWidgetClass *, QWidget *widget)
{
    KvxTest::showPageOf(widget);
}

QModelIndex cell(QAbstractItemView *view, int row, const char *field)
{
    auto *table = qobject_cast<KVXTableView *>(view);
    return view->model()->index(row, table->fieldIndex(field));
}

using KvxTest::openEditor;

// Types into the current cell of a view as a user does: the first key opens
// the cell's editor, the others go wherever the focus then is.
void typeIntoView(QAbstractItemView *view, const QString &text)
{
    QTest::keyClicks(view, text.left(1));
    QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
}

} // namespace

class TstEntryKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void workforceKeysOpenTimeRecording_data();
    void workforceKeysOpenTimeRecording();
    void tabWalksTheWholeWorkforceRow();
    void workforceCellsTakeNoTypedText_data();
    void workforceCellsTakeNoTypedText();
    void ctrlTabInATableKeepsTheTypedText_data();
    void ctrlTabInATableKeepsTheTypedText();
    void ctrlTabTurnsThePageAndTypesNothing_data();
    void ctrlTabTurnsThePageAndTypesNothing();
    void pageTurnPutsTheKeyboardOnThatPage_data();
    void pageTurnPutsTheKeyboardOnThatPage();
    void weatherBlockInReadingOrder();
    void refusedDateKeepsTheReportDate_data();
    void refusedDateKeepsTheReportDate();
    void dateSearchFollowsTheReportDate();
    void contextMenuStoresNoFragment();
    void suggestionInAOneLineField_data();
    void suggestionInAOneLineField();
    void newTextCellStartsEmpty();
    void tabWithSuggestionsMovesOn_data();
    void tabWithSuggestionsMovesOn();
    void pickedPersonKindSurvivesEscape();
    void negativeDurationEditsAsShown();
    void valuesShownWholeWhileTheLastColumnHasRoom();

private:
    // A document of one report dated 3 December 2026 with one workforce row
    // of a firm, saved at path.
    static QString makeDocument(const QString &path);
    // Brings the test's window to the front with the row's document open.
    void openWindow();
    KVXTableView *workforceView(KVXMainWindow &window);

    // Every row works in the same main window on a fresh copy of the
    // document: the editor inside it is the subject, not the window's making.
    // The window wrote its suggestion lists' settings as it was made; each
    // row starts from them, as it would with a window of its own.
    KvxTest::ReportWindow m_report { QStringLiteral("baustelle"), &makeDocument };
};

void TstEntryKeyboard::initTestCase()
{
    m_report.keepWindowSettings();
    // The fields typed into offer nothing but what a test adds: a value is
    // typed as such, and a suggestion a test adds is the one that matches.
    QVector<KvxTest::SuggestionList> lists = KvxTest::emptyWeatherLists();
    for (const char *column : { "Baustoff", "Vorgang", "Memo", "Einheit" })
        lists << KvxTest::SuggestionList { QStringLiteral("Baustoffe"), QLatin1String(column), {} };
    lists << KvxTest::SuggestionList { QStringLiteral("Zeiterfassung"),
                                       QStringLiteral("Personen"),
                                       {} };
    m_report.stateSuggestionLists(lists);
    m_report.makeWindow();
}

void TstEntryKeyboard::cleanupTestCase()
{
    m_report.dropWindow();
}

void TstEntryKeyboard::init()
{
    m_report.copyDocument();
}

// A failed row may have left its document open.
void TstEntryKeyboard::cleanup()
{
    m_report.closeDocument();
}

QString TstEntryKeyboard::makeDocument(const QString &path)
{
    return KvxTest::firmCrewDocument(path);
}

void TstEntryKeyboard::openWindow()
{
    m_report.open();
}

KVXTableView *TstEntryKeyboard::workforceView(KVXMainWindow &window)
{
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    showTabOf(ui, ui->entrydataWorkforce);
    return ui->entrydataWorkforce;
}

void TstEntryKeyboard::workforceKeysOpenTimeRecording_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("Return on the persons") << "person_count" << int(Qt::Key_Return);
    QTest::newRow("Enter on the persons") << "person_count" << int(Qt::Key_Enter);
    QTest::newRow("F2 on the kinds of persons") << "person_type" << int(Qt::Key_F2);
    QTest::newRow("Space on the man-hours") << "man_hours" << int(Qt::Key_Space);
}

void TstEntryKeyboard::workforceKeysOpenTimeRecording()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    KVXTableView *view = workforceView(window);
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, field.toLatin1().constData()));
    QString opened;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&opened](KVXTimeRecordingWidget *dialog) {
        opened = dialog->windowTitle();
        dialog->reject();
    });
    QTest::keyClick(view, Qt::Key(key));
    settle();
    QCOMPARE(opened, QStringLiteral("Baustellenbesetzung und Zeiterfassung "));
    QVERIFY(!openEditor(view));
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(false);
}

// Tab from the company being chosen walks every cell of the row, the
// persons and hours too, where the keys open the time recording.
void TstEntryKeyboard::tabWalksTheWholeWorkforceRow()
{
    // Where a list pops up over the cell, the keys go to it.
    const auto keys = [] {
        QWidget *popup = QApplication::activePopupWidget();
        return popup ? popup->focusWidget() ? popup->focusWidget() : popup
                     : QApplication::focusWidget();
    };
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    KVXTableView *view = workforceView(window);
    const QModelIndex company = cell(view, 0, "company_id");
    view->setFocus();
    view->setCurrentIndex(company);
    QTest::keyClick(view, Qt::Key_F2);
    settle();
    QVERIFY(openEditor(view));
    // The picker opens its list of firms: Return takes the one shown, and
    // the cell stays in its editor.
    if (QApplication::activePopupWidget()) {
        QTest::keyClick(keys(), Qt::Key_Return);
        settle();
        QApplication::setActiveWindow(&window);
        settle();
    }
    QVERIFY(openEditor(view));
    QVERIFY(openEditor(view)->isAncestorOf(QApplication::focusWidget())
            || openEditor(view) == QApplication::focusWidget());

    const QStringList walk = { QStringLiteral("comment"), QStringLiteral("person_count"),
                               QStringLiteral("person_type"), QStringLiteral("man_hours") };
    QStringList reached;
    for (int i = 0; i < walk.size(); ++i) {
        QTest::keyClick(keys(), Qt::Key_Tab);
        settle();
        const int column = view->currentIndex().column();
        QString name;
        for (const QString &field : walk) {
            if (view->fieldIndex(field.toLatin1().constData()) == column)
                name = field;
        }
        reached << (name.isEmpty() ? QString::number(column) : name);
    }
    QCOMPARE(reached, walk);
    QCOMPARE(QApplication::focusWidget(), view);
    QVERIFY(!openEditor(view));

    QString opened;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&opened](KVXTimeRecordingWidget *dialog) {
        opened = dialog->windowTitle();
        dialog->reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    QCOMPARE(opened, QStringLiteral("Baustellenbesetzung und Zeiterfassung "));
    QApplication::setActiveWindow(&window);
    QTRY_COMPARE(QApplication::focusWidget(), view);

    // And back again with Shift+Tab, to the comment.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        settle();
        if (QWidget *editor = openEditor(view))
            QTest::keyClick(editor, Qt::Key_Escape);
    }
    QCOMPARE(view->currentIndex().column(), view->fieldIndex("comment"));
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(false);
}

void TstEntryKeyboard::workforceCellsTakeNoTypedText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("kinds of persons") << "person_type"
                                      << "Helfer";
    QTest::newRow("man-hours") << "man_hours"
                               << "16";
}

// Typed into the kinds or the hours, nothing pretends to take the text: no
// box opens, no dialog, nothing changes, and the current cell stays. (A count
// on the persons opens the time recording with it: tst_entrykeyonpersons.)
void TstEntryKeyboard::workforceCellsTakeNoTypedText()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    KVXTableView *view = workforceView(window);
    view->setFocus();
    const QModelIndex index = cell(view, 0, field.toLatin1().constData());
    view->setCurrentIndex(index);
    // The watch for a dialog outlives this row when none opens: it must
    // neither write into this frame nor close a later row's dialog.
    const auto dialogOpened = std::make_shared<bool>(false);
    const auto watching = std::make_shared<bool>(true);
    struct StopWatching
    {
        std::shared_ptr<bool> watching;
        ~StopWatching() { *watching = false; }
    } stopWatching { watching };
    KvxTest::whenModal<KVXTimeRecordingWidget>(
        [dialogOpened, watching](KVXTimeRecordingWidget *dialog) {
            if (!*watching)
                return;
            *dialogOpened = true;
            dialog->reject();
        });
    typeIntoView(view, typed);
    settle();
    QVERIFY(!openEditor(view));
    QVERIFY(!*dialogOpened);
    QCOMPARE(view->currentIndex(), index);
    QVERIFY(!KVXDocumentModified::isMarked());

    // Tab from the comment's editor into the persons does not open a box
    // there either: the focus stays on the table, on that cell.
    const QModelIndex comment = cell(view, 0, "comment");
    view->setCurrentIndex(comment);
    view->edit(comment);
    QWidget *editor = openEditor(view);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("Kolonne A"));
    for (int i = 0; i < 3 && view->currentIndex() != index; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        if (view->currentIndex() != index && openEditor(view))
            QTest::keyClick(openEditor(view), Qt::Key_Escape);
    }
    settle();
    QCOMPARE(view->currentIndex(), index);
    QVERIFY(!openEditor(view));
    QCOMPARE(QApplication::focusWidget(), view);
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("comment")).toString(),
             QStringLiteral("Kolonne A"));
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(false);
}

void TstEntryKeyboard::ctrlTabInATableKeepsTheTypedText_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("field");
    QTest::newRow("while a cell is edited") << true << "comment";
    QTest::newRow("on a cell in the middle of the row") << false << "company_id";
    QTest::newRow("on the last cell") << false << "man_hours";
}

// Ctrl+Tab in a table goes to the next page wherever the table's current
// cell is; a cell being edited is committed first, and the focus goes to the
// new page, so what is typed next is not typed into the hidden table.
void TstEntryKeyboard::ctrlTabInATableKeepsTheTypedText()
{
    QFETCH(bool, editing);
    QFETCH(QString, field);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = workforceView(window);
    const QModelIndex index = cell(view, 0, field.toLatin1().constData());
    view->setFocus();
    view->setCurrentIndex(index);
    if (editing) {
        view->edit(index);
        QWidget *editor = openEditor(view);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("Kolonne B"));
    }
    const int page = ui->tabWidget->currentIndex();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    settle();
    QCOMPARE(ui->tabWidget->currentIndex(), page + 1);
    QVERIFY(!openEditor(view));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(focus->isVisible(), focus->metaObject()->className());
    QVERIFY2(ui->tabWidget->currentWidget()->isAncestorOf(focus), focus->metaObject()->className());

    QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    QCOMPARE(ui->tabWidget->currentIndex(), page);
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT comment FROM entry_workforce")),
             editing ? QStringLiteral("Kolonne B") : QString());
}

void TstEntryKeyboard::ctrlTabTurnsThePageAndTypesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column"); // empty: the field itself is typed into
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("stored");
    QTest::newRow("special incidents") << "entrydataSpecialIncident" << QString() << false
                                       << "SELECT special_incidents FROM entry";
    QTest::newRow("special incidents, backwards")
        << "entrydataSpecialIncident" << QString() << true << "SELECT special_incidents FROM entry";
    QTest::newRow("interventions, plain text only")
        << "entrydataIntervention" << QString() << false << "SELECT interventions FROM entry";
    QTest::newRow("other notes, backwards")
        << "entrydataNotice" << QString() << true << "SELECT notice FROM entry";
    QTest::newRow("text cell of the deficiencies")
        << "entrydataDfcy"
        << "description" << false << "SELECT description FROM entry_progress";
    QTest::newRow("text cell of the deficiencies, backwards")
        << "entrydataDfcy"
        << "description" << true << "SELECT description FROM entry_progress";
    QTest::newRow("text cell of the workforce")
        << "entrydataWorkforce"
        << "comment" << false << "SELECT comment FROM entry_workforce";
    QTest::newRow("line of the temperature")
        << "entrydataEnvTemperature" << QString() << false << "SELECT env_temperature FROM entry";
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the page from every kind of field, and
// what was typed reaches the file as typed: no TAB of theirs in it.
void TstEntryKeyboard::ctrlTabTurnsThePageAndTypesNothing()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(bool, back);
    QFETCH(QString, stored);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    auto *target = window.entryWidget()->findChild<QWidget *>(field);
    QVERIFY(target);
    showTabOf(ui, target);
    if (column.isEmpty()) {
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClicks(target, QStringLiteral("Stand."));
    } else {
        auto *view = qobject_cast<KVXTableView *>(target);
        if (view->model()->rowCount() == 0) {
            QTest::keyClick(view->addButton(), Qt::Key_Space);
            settle();
        }
        view->setFocus();
        view->setCurrentIndex(cell(view, 0, column.toLatin1().constData()));
        typeIntoView(view, QStringLiteral("Stand."));
        QVERIFY(qobject_cast<QTextEdit *>(QApplication::focusWidget()));
    }
    // A suggestion list may have opened over the field.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->hide();
    QApplication::setActiveWindow(&window);
    const int pages = ui->tabWidget->count();
    const int page = ui->tabWidget->currentIndex();
    QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    settle();
    QCOMPARE(ui->tabWidget->currentIndex(), (page + (back ? pages - 1 : 1)) % pages);
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), stored), QStringLiteral("Stand."));
}

void TstEntryKeyboard::pageTurnPutsTheKeyboardOnThatPage_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("back");
    QTest::addColumn<QString>("first");
    QTest::newRow("from the wind to the attendees")
        << "entrydataEnvWeather3" << false << "entrydataAttendees";
    QTest::newRow("from a free text to the attendees")
        << "entrydataSpecialIncident" << false << "entrydataAttendees";
    QTest::newRow("from the workforce back to the date")
        << "entrydataWorkforce" << true << "entrydataInspectionDate";
    QTest::newRow("from the date back to the equipment")
        << "entrydataInspectionDate" << true << "entrydataEquipment";
}

// After a page turn the keyboard is on the first field of the page shown,
// and Tab walks on from there, not from a field of the hidden page.
void TstEntryKeyboard::pageTurnPutsTheKeyboardOnThatPage()
{
    QFETCH(QString, from);
    QFETCH(bool, back);
    QFETCH(QString, first);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    auto *start = window.entryWidget()->findChild<QWidget *>(from);
    QVERIFY(start);
    showTabOf(ui, start);
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                    back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
    settle();
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QCOMPARE(focus->objectName(), first);
    QTest::keyClick(focus, Qt::Key_Tab);
    settle();
    focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(focus->isVisible() && ui->tabWidget->currentWidget()->isAncestorOf(focus),
             focus->metaObject()->className());
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(false);
}

void TstEntryKeyboard::weatherBlockInReadingOrder()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    showTabOf(ui, ui->entrydataEnvWeather1);
    ui->entrydataEnvWeather1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(ui->entrydataEnvWeather1->hasFocus());
    const QStringList typed
        = { QStringLiteral("bedeckt"), QStringLiteral("kein"), QStringLiteral("schwach"),
            QStringLiteral("4"),       QStringLiteral("12"),   QStringLiteral("07:30") };
    for (const QString &text : typed) {
        QWidget *field = QApplication::focusWidget();
        QTest::keyClicks(field, text);
        // A suggestion list may have opened over the field.
        if (auto *line = qobject_cast<KVXCompleterLineEdit *>(field)) {
            if (line->completer())
                line->completer()->popup()->hide();
        }
        QApplication::setActiveWindow(&window);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }
    QCOMPARE(ui->entrydataEnvWeather2->text(), QStringLiteral("kein"));
    QCOMPARE(ui->entrydataEnvTemperature->text(), QStringLiteral("4"));
    QCOMPARE(ui->entrydataEnvHumidity->text(), QStringLiteral("12"));
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT env_weather1, env_weather2, env_weather3, "
                                   "env_temperature, env_humidity, substr(env_time, 1, 5) "
                                   "FROM entry")),
             typed.join(QLatin1Char('|')));
}

void TstEntryKeyboard::refusedDateKeepsTheReportDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("says");
    QTest::newRow("a day February does not have") << "31.02.2026"
                                                  << "Ungültiges Datum"
                                                  << "Den 31.02.2026 gibt es nicht.";
    QTest::newRow("a thirteenth month") << "3.13.26"
                                        << "Ungültiges Datum"
                                        << "Den 3.13.26 gibt es nicht.";
    QTest::newRow("no date at all") << "morgen"
                                    << "Format-Fehler"
                                    << "Bitte verwenden Sie das Format TT.MM.JJJJ!";
}

void TstEntryKeyboard::refusedDateKeepsTheReportDate()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(QString, says);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    showTabOf(ui, ui->entrydataInspectionDate);
    KVXDateEdit *date = ui->entrydataInspectionDate;
    QCOMPARE(date->text(), QStringLiteral("03.12.2026"));
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, typed);
    QTest::keyClick(date, Qt::Key_Tab);
    settle();

    QCOMPARE(date->text(), QStringLiteral("03.12.2026"));
    QCOMPARE(window.document()
                 ->modelEntryAll()
                 ->fieldData(0, QStringLiteral("inspection_date"))
                 .toDate(),
             QDate(2026, 12, 3));
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, title);
    QVERIFY2(boxes.lastText().contains(says), qPrintable(boxes.lastText()));
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT inspection_date FROM entry")),
             QStringLiteral("2026-12-03"));
}

void TstEntryKeyboard::suggestionInAOneLineField_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // Added in the suggestion editor, where the Return that ends the entry
    // makes a new line.
    QTest::newRow("added with Return in the editor") << QString() << "lei"
                                                     << "leicht bewoelkt";
    QTest::newRow("a text of two lines") << "Nebel\nam Morgen"
                                         << "Neb"
                                         << "Nebel";
    QTest::newRow("a text kept with a break at its end") << "diesig\n"
                                                         << "dies"
                                                         << "diesig";
}

// A suggestion picked into a weather field brings no line break with it:
// the field and the file hold one line.
void TstEntryKeyboard::suggestionInAOneLineField()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXCompleterLineEdit *field = ui->entrydataEnvWeather1;
    const QString table = QStringLiteral("Witterung Bewölkung");
    if (stored.isEmpty()) {
        bool added = false;
        KvxTest::whenModal<CompleterEditor>([&](CompleterEditor *dialog) {
            // A failed check leaves the dialog; it must not wait for a user.
            struct Closer
            {
                QDialog *dialog;
                ~Closer()
                {
                    if (dialog->isVisible())
                        dialog->reject();
                }
            } closer { dialog };
            QApplication::setActiveWindow(dialog);
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto *lists = dialog->findChild<QTableView *>(QStringLiteral("tvFields"));
            for (int row = 0; row < lists->model()->rowCount(); ++row) {
                const QModelIndex title = lists->model()->index(row, 0);
                if (title.data().toString().endsWith(QLatin1String(" - ") + table))
                    lists->setCurrentIndex(title);
            }
            QVERIFY(lists->currentIndex().data().toString().endsWith(table));
            dialog->findChild<QToolButton *>(QStringLiteral("tb_addItem"))->click();
            auto *entry = qobject_cast<QTextEdit *>(QApplication::focusWidget());
            QVERIFY(entry);
            QTest::keyClicks(entry, QStringLiteral("leicht bewoelkt"));
            QTest::keyClick(entry, Qt::Key_Return);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk")),
                              Qt::LeftButton);
            added = true;
        });
        window.findChild<QAction *>(QStringLiteral("actionVorschlagtexte"))->trigger();
        settle();
        QVERIFY(added);
        // The field's list is read back from the stored texts.
        QVERIFY2(field->completer()->fullTexts().contains(saved),
                 qPrintable(field->completer()->fullTexts().join(QLatin1Char('|'))));
    } else {
        writeCompleterValues(0, table, QString(), { stored });
        field->initCompleter();
    }
    QApplication::setActiveWindow(&window);
    showTabOf(ui, field);
    field->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, typed);
    QAbstractItemView *popup = field->completer()->popup();
    QVERIFY(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Return);
    settle();
    QCOMPARE(field->text(), saved);
    QApplication::setActiveWindow(&window);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT env_weather1 FROM entry")), saved);
}

// The date search shows the day of the report in the editor: a new date
// typed into the report moves its selection there, before and after storing.
void TstEntryKeyboard::dateSearchFollowsTheReportDate()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    AdvancedCalendar *calendar = window.findChild<KVXEntryDateWidget *>()->calendar();
    QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 3));
    showTabOf(ui, ui->entrydataInspectionDate);
    KVXDateEdit *date = ui->entrydataInspectionDate;
    date->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(date->hasFocus());
    QTest::keyClick(date, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(date, QStringLiteral("17.11.2026"));
    QTest::keyClick(date, Qt::Key_Tab);
    settle();
    QCOMPARE(calendar->selectedDate(), QDate(2026, 11, 17));
    ui->pushButtonSave->click();
    settle();
    QCOMPARE(calendar->selectedDate(), QDate(2026, 11, 17));
    QVERIFY(calendar->isAvailable(QDate(2026, 11, 17)));
    QVERIFY(!calendar->isAvailable(QDate(2026, 12, 3)));
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT inspection_date FROM entry")),
             QStringLiteral("2026-11-17"));
}

// The context menu opening over a free text takes the focus for a moment;
// the half-typed text is no suggestion.
void TstEntryKeyboard::contextMenuStoresNoFragment()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();

    QList<QWidget *> fields = { ui->entrydataProgress, ui->entrydataEnvWeather1 };
    for (QWidget *field : fields) {
        showTabOf(ui, field);
        auto *text = qobject_cast<KVXCompleterTextEdit *>(field);
        auto *line = qobject_cast<KVXCompleterLineEdit *>(field);
        KVXCompleter *completer = text ? text->completer() : line->completer();
        QVERIFY(completer);
        const QStringList before = completer->fullTexts();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Erdarbeiten B"));
        completer->popup()->hide();
        QApplication::setActiveWindow(&window);
        // The menu is closed once the platform has made it the focus window:
        // closed earlier, its activation would still arrive and hand the
        // active window to a hidden menu. The text edit's menu runs its own
        // loop, the line edit's returns at once: both are waited for.
        bool menuClosed = false;
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget *menu = QApplication::activePopupWidget();
            if (!menu || !menu->isVisible() || !menu->windowHandle()
                || QGuiApplication::focusWindow() != menu->windowHandle())
                return;
            menu->close();
            menuClosed = true;
            closer.stop();
        });
        closer.start();
        QWidget *target = text ? text->viewport() : field;
        const QPoint where(5, 5);
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, target->mapToGlobal(where));
        QApplication::sendEvent(target, &event);
        QTRY_VERIFY_WITH_TIMEOUT(menuClosed, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 10000);
        // The offscreen platform leaves no window active once the menu has
        // gone (a desktop hands the activation back): the window takes it
        // back as the desktop would, before the field is looked at.
        if (QGuiApplication::focusWindow() != window.windowHandle())
            window.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window.windowHandle(), 10000);
        settle();
        QVERIFY2(!completer->fullTexts().contains(QStringLiteral("Erdarbeiten B")),
                 qPrintable(field->objectName()));
        QCOMPARE(completer->fullTexts(), before);
    }
    window.closeDocument(false);
}

// A new row's text cell opens empty: the typed text is stored as typed.
void TstEntryKeyboard::newTextCellStartsEmpty()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = ui->entrydataDfcy;
    showTabOf(ui, view);
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    QCOMPARE(view->model()->rowCount(), 1);
    const QModelIndex index = cell(view, 0, "description");
    view->setFocus();
    view->setCurrentIndex(index);
    typeIntoView(view, QStringLiteral("Bodenplatte"));
    auto *editor = qobject_cast<QTextEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->toPlainText(), QStringLiteral("Bodenplatte"));
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("description")).toString(),
             QStringLiteral("Bodenplatte"));

    // Passing through an empty text cell changes nothing.
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    const QModelIndex second = cell(view, 1, "description");
    const QVariant before = view->sqlModel()->fieldData(1, QStringLiteral("description"));
    view->setFocus();
    view->setCurrentIndex(second);
    view->edit(second);
    editor = qobject_cast<QTextEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->toPlainText(), QString());
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    QCOMPARE(view->sqlModel()->fieldData(1, QStringLiteral("description")), before);
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT description FROM entry_progress WHERE description "
                                   "LIKE 'Boden%'")),
             QStringLiteral("Bodenplatte"));
}

// Tab in a cell with its suggestions open takes the highlighted one and goes
// on to the next cell, Shift+Tab to the one before: what is typed next is
// that cell's value, not glued to the suggestion.
void TstEntryKeyboard::tabWithSuggestionsMovesOn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<int>("leaveBy");
    QTest::addColumn<QString>("nextField");
    QTest::addColumn<QString>("nextTyped");
    QTest::addColumn<QVariant>("nextValue");
    QTest::newRow("material, Tab to the quantity")
        << "material"
        << "Beton"
        << "Betonfertigteile" << int(Qt::Key_Tab) << "quantity"
        << "1,5" << QVariant(1.5);
    QTest::newRow("unit, Tab to the process") << "unit"
                                              << "Kub"
                                              << "Kubikmeter" << int(Qt::Key_Tab) << "process"
                                              << "Einbau" << QVariant(QStringLiteral("Einbau"));
    QTest::newRow("unit, Shift+Tab to the quantity")
        << "unit"
        << "Kub"
        << "Kubikmeter" << int(Qt::Key_Backtab) << "quantity"
        << "2" << QVariant(2.0);
}

void TstEntryKeyboard::tabWithSuggestionsMovesOn()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, suggestion);
    QFETCH(int, leaveBy);
    QFETCH(QString, nextField);
    QFETCH(QString, nextTyped);
    QFETCH(QVariant, nextValue);
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = ui->entrydataConstructionMaterial;
    showTabOf(ui, view);
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    QCOMPARE(view->model()->rowCount(), 1);
    const QModelIndex index
        = view->model()->index(0, view->fieldIndex(field.toLatin1().constData()));
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && view->isAncestorOf(editor));
    auto *text = qobject_cast<KVXCompleterTextEdit *>(editor);
    auto *line = qobject_cast<KVXCompleterLineEdit *>(editor);
    // The list goes with the editor once the cell is left.
    const QPointer<KVXCompleter> completer = text ? text->completer()
        : line                                    ? line->completer()
                                                  : nullptr;
    QVERIFY(completer);
    completer->appendEntry(suggestion);
    KvxTest::typeAsUser(typed);
    QTRY_VERIFY(completer->popup()->isVisible());
    KvxTest::press(Qt::Key(leaveBy), 0,
                   leaveBy == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QTRY_COMPARE(view->currentIndex(),
                 view->model()->index(0, view->fieldIndex(nextField.toLatin1().constData())));
    QVERIFY(!completer || !completer->popup()->isVisible());
    KvxTest::typeAsUser(nextTyped);
    KvxTest::press(Qt::Key_Tab);
    QCOMPARE(view->sqlModel()->fieldData(0, field).toString(), suggestion);
    const QVariant next = view->sqlModel()->fieldData(0, nextField);
    QCOMPARE(nextValue.type() == QVariant::Double ? QVariant(next.toDouble()) : next, nextValue);
    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(),
                    QStringLiteral("SELECT %1 FROM entry_constructionmaterial").arg(field)),
             suggestion);
}

// In the time recording a kind of person picked from the list with Return is
// the cell's value; an Escape after it does not take it back.
void TstEntryKeyboard::pickedPersonKindSurvivesEscape()
{
    KVXMessage::Recorder boxes(QMessageBox::Save);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    KVXTableView *view = workforceView(window);
    view->setFocus();
    view->setCurrentIndex(cell(view, 0, "person_type"));
    QString typedKind;
    bool accepted = false;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        auto *table = dialog->findChild<KVXTableView *>(QStringLiteral("tableViewTimeRecording"));
        QTest::keyClick(table->addButton(), Qt::Key_Space);
        settle();
        QCOMPARE(table->model()->rowCount(), 1);
        table->setFocus();
        table->setCurrentIndex(cell(table, 0, "person_type"));
        QTest::keyClick(table, Qt::Key_P, Qt::ShiftModifier);
        auto *line = qobject_cast<KVXCompleterLineEdit *>(QApplication::focusWidget());
        QVERIFY(line);
        QVERIFY(line->completer());
        // The program's start-up writes the list; this test has none.
        line->completer()->appendEntry(QStringLiteral("Polier/e"));
        QTest::keyClicks(line, QStringLiteral("ol"));
        QVERIFY(line->completer()->popup()->isVisible());
        QTest::keyClick(line->completer()->popup(), Qt::Key_Return);
        settle();
        typedKind = line->text();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        QApplication::setActiveWindow(dialog);
        QCOMPARE(table->sqlModel()->fieldData(0, QStringLiteral("person_type")).toString(),
                 QStringLiteral("Polier/e"));
        accepted = true;
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    QCOMPARE(typedKind, QStringLiteral("Polier/e"));
    QVERIFY(accepted);
    QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("person_type")).toString(),
             QStringLiteral("Polier/e"));
    window.closeDocument(true);
    QCOMPARE(sqlite(m_report.path(), QStringLiteral("SELECT person_type FROM entry_workforce")),
             QStringLiteral("Polier/e"));
}

// A negative duration held by a cell opens as the cell shows it, is read
// back unchanged when the cell is left, and can be typed over in the same
// form.
void TstEntryKeyboard::negativeDurationEditsAsShown()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = ui->entrydataEquipment;
    showTabOf(ui, view);
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    QVERIFY(view->sqlModel()->setFieldData(0, QStringLiteral("downtime"), -90));
    const QModelIndex index = cell(view, 0, "downtime");
    const struct
    {
        const char *typed;
        int stored;
    } steps[] = { { nullptr, -90 }, { "-2:15", -135 } };
    for (const auto &step : steps) {
        view->setFocus();
        view->setCurrentIndex(index);
        view->edit(index);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        if (step.typed) {
            editor->selectAll();
            QTest::keyClicks(editor, QString::fromLatin1(step.typed));
            QCOMPARE(editor->text(), QString::fromLatin1(step.typed));
        } else {
            QCOMPARE(editor->text(), QStringLiteral("-1:30"));
        }
        QTest::keyClick(editor, Qt::Key_Tab);
        settle();
        // Tab leaves the cell: a value the editor refuses would keep the
        // user in it.
        QVERIFY(view->currentIndex() != index);
        QCOMPARE(view->sqlModel()->fieldData(0, QStringLiteral("downtime")).toInt(), step.stored);
    }
    QVERIFY(boxes.requests().isEmpty());
    window.closeDocument(false);
}

// At 1366 x 768 a material's name is not cut while the last column has room,
// and the enlarged table keeps its titles whole.
void TstEntryKeyboard::valuesShownWholeWhileTheLastColumnHasRoom()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    openWindow();
    KVXMainWindow &window = *m_report.window();
    Ui::KVXEntryWidgetClass *ui = window.entryWidget()->form();
    KVXTableView *view = ui->entrydataConstructionMaterial;
    showTabOf(ui, view);
    QTest::keyClick(view->addButton(), Qt::Key_Space);
    settle();
    QVERIFY(view->sqlModel()->setFieldData(0, QStringLiteral("material"),
                                           QStringLiteral("Transportbeton C25/30 XC4")));
    view->adjustColumnWidths();
    const int material = view->fieldIndex("material");
    const int document = view->fieldIndex("document");
    const int need = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(material);
    // Cut only when no other column has room beyond its title.
    int spare = 0;
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        if (column != material && !view->isColumnHidden(column))
            spare += qMax(
                0, view->columnWidth(column) - view->horizontalHeader()->sectionSizeHint(column));
    }
    QVERIFY2(view->columnWidth(material) >= need || spare <= 1,
             qPrintable(QStringLiteral("%1 < %2 with %3 spare")
                            .arg(view->columnWidth(material))
                            .arg(need)
                            .arg(spare)));
    QVERIFY(view->columnWidth(document) > 0);

    KVXTableView *workforce = workforceView(window);
    bool checked = false;
    KvxTest::whenModal<QDialog>([&checked](QDialog *dialog) {
        auto *big = dialog->findChild<KVXTableView *>(QStringLiteral("tableView"));
        QVERIFY(big);
        settle();
        QHeaderView *header = big->horizontalHeader();
        const int hours = big->fieldIndex("man_hours");
        const QString title = header->model()->headerData(hours, Qt::Horizontal).toString();
        QCOMPARE(title, QStringLiteral("Mannstunden"));
        QVERIFY2(header->sectionSize(hours) >= header->sectionSizeHint(hours),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(header->sectionSize(hours))
                                .arg(header->sectionSizeHint(hours))));
        checked = true;
        dialog->accept();
    });
    workforce->bigviewButton()->click();
    QVERIFY(checked);
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstEntryKeyboard, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrykeyboard.moc"
