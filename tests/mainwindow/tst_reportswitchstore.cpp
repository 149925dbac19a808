// The report editor, its list and the main window together, as a user drives
// them: a value chosen in a picker must reach the file however the report is
// left, and the list's commands must act on the report the user chose even
// when storing the current report re-sorts the list under them.
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrydatewidget.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxmaildialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxopener.h"
#include "platform/qtpiemenu.h"
#include "tests/common/documentfixture.h"
#include "tests/common/listfixture.h"
#include "tests/common/sqlrows.h"
#include "tests/common/suggestionlists.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/advancedcalendar.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimeedit.h"
#include "widgets/kvxtimepickerwidget.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Three reports, 001 to 003, on three days and with a weather word each that
// tells their printouts apart.
const char *const Numbers[] = { "001", "002", "003" };
const char *const Dates[] = { "2026-03-10", "2026-03-11", "2026-03-12" };
const char *const Words[] = { "Nordwind", "Suedwind", "Westwind" };

QString makeDocument(const QString &path)
{
    return KvxTest::savedDocument(path, 3, QString(), [] {
        for (int i = 0; i < 3; ++i) {
            QSqlQuery q(*KVXDocument::database());
            q.prepare(
                QStringLiteral("UPDATE entry SET inspection_date = :date, env_weather1 = :word "
                               "WHERE number LIKE :number"));
            q.bindValue(QStringLiteral(":date"), QString::fromLatin1(Dates[i]));
            q.bindValue(QStringLiteral(":word"), QString::fromLatin1(Words[i]));
            q.bindValue(QStringLiteral(":number"),
                        QString::fromLatin1(Numbers[i]) + QLatin1Char('%'));
            if (!q.exec() || q.numRowsAffected() != 1)
                return false;
        }
        return true;
    });
}

// One column of one report as the file holds it, read past the program.
QString fileValue(const QString &path, const QString &column, const QString &number)
{
    return KvxTest::fileRows(
               path, QStringLiteral("SELECT %1 FROM entry WHERE number LIKE :number").arg(column),
               { number + QLatin1Char('%') })
        .value(0);
}

QString currentNumber(KVXMainWindow &window)
{
    const int row = window.entryWidget()->currentRow();
    return row < 0 ? QString() : window.document()->entryNumberText(row);
}

int rowOfNumber(KVXMainWindow &window, const QString &number)
{
    KVXDocument *document = window.document();
    const int rows = document->modelEntryAll()->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row)
        if (document->entryNumberText(row) == number)
            return row;
    return -1;
}

int idOfNumber(KVXMainWindow &window, const QString &number)
{
    return window.document()
        ->modelEntryAll()
        ->fieldData(rowOfNumber(window, number), QStringLiteral("id"), Qt::EditRole)
        .toInt();
}

QString listNumber(KVXMainWindow &window)
{
    const QModelIndex current = window.entryListWidget()->tableView()->currentIndex();
    return current.isValid() ? window.document()->entryNumberText(current.row()) : QString();
}

void clickListRow(KVXMainWindow &window, const QString &number)
{
    KVXTableView *view = window.entryListWidget()->tableView();
    const int row = rowOfNumber(window, number);
    const QRect rect = view->visualRect(view->model()->index(row, view->fieldIndex("number")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QCoreApplication::processEvents();
}

// The arrow beside a field, reached with Tab and pressed with the space bar:
// the field itself never has the focus, so no focus change can hand its
// value on.
void pressArrow(QToolButton *arrow)
{
    arrow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(arrow, Qt::Key_Space);
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Six reports whose dates run in another order than their numbers, so that
// a list sorted by date and the same list in number order put different
// reports on every row.
QString makeShuffledDocument(const QString &path)
{
    static const char *const ShuffledDates[]
        = { "2026-03-15", "2026-03-10", "2026-03-14", "2026-03-11", "2026-03-16", "2026-03-12" };
    return KvxTest::savedDocument(path, 6, QString(), [] {
        for (int i = 0; i < 6; ++i) {
            QSqlQuery q(*KVXDocument::database());
            q.prepare(QStringLiteral("UPDATE entry SET inspection_date = :date WHERE number LIKE "
                                     ":number"));
            q.bindValue(QStringLiteral(":date"), QString::fromLatin1(ShuffledDates[i]));
            q.bindValue(QStringLiteral(":number"), QStringLiteral("00%1%").arg(i + 1));
            if (!q.exec() || q.numRowsAffected() != 1)
                return false;
        }
        return true;
    });
}

// The numbers of the reports whose column holds the value, read past the
// program.
QStringList numbersHolding(const QString &path, const QString &column, const QString &value)
{
    QStringList numbers;
    for (const QString &number : KvxTest::fileRows(
             path,
             QStringLiteral("SELECT number FROM entry WHERE %1 = :value ORDER BY number")
                 .arg(column),
             { value }))
        numbers << number.left(3);
    return numbers;
}

} // namespace

class TstReportSwitchStore : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void init();
    void cleanup();
    void pickedValueReachesFile_data();
    void pickedValueReachesFile();
    void listCommandsActOnChosenReport_data();
    void listCommandsActOnChosenReport();
    void arrowKeyAfterLockMovesBoth();
    void saveKeepsEditorOnReport_data();
    void saveKeepsEditorOnReport();
    void calendarFollowsNewAndOpen();

private:
    // The window, shown and active, with the test's copy of the document
    // opened in it: every test uses the same window, as a user goes from
    // document to document.
    KVXMainWindow *openWindow();

    std::unique_ptr<KVXMainWindow> m_window;
    KVXMainWindow *m_current = nullptr;

    QTemporaryDir *m_dir = nullptr;
    QString m_path;
    QStringList m_opened;
};

void TstReportSwitchStore::cleanupTestCase()
{
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
}

void TstReportSwitchStore::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clearDocumentModified();
    m_dir = new QTemporaryDir;
    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("baustelle.wj2")),
                                     QStringLiteral("baustelle"), makeDocument);
    QVERIFY(!m_path.isEmpty());
    // A weather word is typed as a value to store, not picked from a list.
    KvxTest::storeSuggestionLists(KvxTest::emptyWeatherLists());
    m_opened.clear();
    KVXOpener::setRecorder([this](const QUrl &url) {
        m_opened << url.toLocalFile();
        return true;
    });
}

void TstReportSwitchStore::cleanup()
{
    // A row that failed half-way leaves its document to the next row's open.
    if (m_current && QTest::currentTestFailed())
        m_current->closeDocument(false);
    m_current = nullptr;
    KVXOpener::setRecorder({});
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
    clearDocumentModified();
}

KVXMainWindow *TstReportSwitchStore::openWindow()
{
    if (!m_window) {
        m_window = std::make_unique<KVXMainWindow>();
        m_window->resize(1200, 800);
    }
    KVXMainWindow &window = *m_window;
    m_current = &window;
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowActive(&window)
        || window.openDocument(m_path, false, true) != KVXMainWindow::DocumentResult::Done)
        return nullptr;
    settle();
    clearDocumentModified();
    return &window;
}

void TstReportSwitchStore::pickedValueReachesFile_data()
{
    QTest::addColumn<QString>("picker");
    QTest::addColumn<QString>("leave");

    for (const char *picker : { "time", "date" })
        for (const char *leave : { "click", "arrow key", "Speichern unter", "close" })
            QTest::newRow(qPrintable(QStringLiteral("%1 picked, then %2").arg(picker, leave)))
                << QString::fromLatin1(picker) << QString::fromLatin1(leave);
}

void TstReportSwitchStore::pickedValueReachesFile()
{
    QFETCH(QString, picker);
    QFETCH(QString, leave);

    KVXMessage::Recorder boxes(QMessageBox::Save);
    KVXFileDialog::Recorder files;
    KVXMainWindow *opened = openWindow();
    QVERIFY(opened);
    KVXMainWindow &window = *opened;
    // The list opens with the highest number on top, and the editor on it.
    QCOMPARE(currentNumber(window), QStringLiteral("003"));

    QString column;
    QString expected;
    if (picker == QLatin1String("time")) {
        auto *field = window.entryWidget()->findChild<KVXTimeEdit *>(
            QStringLiteral("entrydataInspectionTimeFrom"));
        pressArrow(field->findChild<QToolButton *>(QStringLiteral("tb_timePicker")));
        QVERIFY(!field->hasFocus());
        KVXTimePickerWidget *timePicker = field->picker();
        QTRY_VERIFY(timePicker->isVisible());
        timePicker->findChild<QPushButton *>(QStringLiteral("pb_hour9"))->click();
        timePicker->findChild<QPushButton *>(QStringLiteral("pb_time30"))->click();
        QCOMPARE(field->text(), QStringLiteral("09:30"));
        column = QStringLiteral("inspection_time_from");
        expected = QStringLiteral("09:30");
    } else {
        auto *field = window.entryWidget()->findChild<KVXDateEdit *>(
            QStringLiteral("entrydataInspectionDate"));
        pressArrow(field->findChild<QToolButton *>(QStringLiteral("toolButtonPopup")));
        QVERIFY(!field->hasFocus());
        QTRY_VERIFY(field->calendar()->isVisible());
        emit field->calendar()->clicked(QDate(2026, 4, 2));
        QCOMPARE(field->text(), QStringLiteral("02.04.2026"));
        column = QStringLiteral("inspection_date");
        expected = QStringLiteral("2026-04-02");
    }
    settle();
    QVERIFY(window.entryWidget()->isDirty());

    QString file = m_path;
    boxes.clear();
    if (leave == QLatin1String("click")) {
        clickListRow(window, QStringLiteral("002"));
        QTRY_COMPARE(currentNumber(window), QStringLiteral("002"));
    } else if (leave == QLatin1String("arrow key")) {
        KVXTableView *view = window.entryListWidget()->tableView();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTRY_COMPARE(currentNumber(window), QStringLiteral("002"));
    } else if (leave == QLatin1String("Speichern unter")) {
        file = m_dir->filePath(QStringLiteral("kopie.wj2"));
        files.queueAnswer(file);
        window.findChild<QAction *>(QStringLiteral("actionFileSaveAs"))->trigger();
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(fileValue(file, column, QStringLiteral("003")).left(expected.size()), expected);
    }
    settle();
    boxes.clear();
    QVERIFY(window.closeDocument(true));
    if (leave != QLatin1String("Speichern unter")) {
        // The close asks, and its Save writes the value.
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().title, QStringLiteral("Dokument geändert"));
    }
    QCOMPARE(fileValue(file, column, QStringLiteral("003")).left(expected.size()), expected);
}

void TstReportSwitchStore::listCommandsActOnChosenReport_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("command");

    for (const char *situation : { "date edited, sorted by date", "after locking" })
        for (const char *command : { "display", "copy", "delete", "print", "pdf", "mail" })
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(situation, command)))
                << QString::fromLatin1(situation) << QString::fromLatin1(command);
}

// Date edited: the editor is on 001 and its date moves it to the end of a
// list sorted by date, so the store under every command re-sorts the list.
// After locking: 002 is locked from the editor, then the user clicks 001.
// In both the user has 001 selected in the list and uses its pie menu.
void TstReportSwitchStore::listCommandsActOnChosenReport()
{
    QFETCH(QString, situation);
    QFETCH(QString, command);

    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder files;
    KVXMainWindow *opened = openWindow();
    QVERIFY(opened);
    KVXMainWindow &window = *opened;
    KVXEntryWidget *editor = window.entryWidget();
    KVXEntryListWidget *list = window.entryListWidget();
    KVXTableView *view = list->tableView();
    const int id001 = idOfNumber(window, QStringLiteral("001"));

    if (situation.startsWith(QLatin1String("date"))) {
        const int dateColumn = view->fieldIndex("inspection_date");
        view->horizontalHeader()->setSortIndicator(dateColumn, Qt::AscendingOrder);
        settle();
        QCOMPARE(rowOfNumber(window, QStringLiteral("001")), 0);
        clickListRow(window, QStringLiteral("001"));
        QTRY_COMPARE(currentNumber(window), QStringLiteral("001"));
        auto *date = editor->findChild<KVXDateEdit *>(QStringLiteral("entrydataInspectionDate"));
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->selectAll();
        QTest::keyClicks(date, QStringLiteral("20.03.2026"));
        QCOMPARE(listNumber(window), QStringLiteral("001"));
    } else {
        clickListRow(window, QStringLiteral("002"));
        QTRY_COMPARE(currentNumber(window), QStringLiteral("002"));
        editor->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"))->click();
        settle();
        QVERIFY(window.document()
                    ->modelEntryAll()
                    ->dataById(idOfNumber(window, "002"), "locked")
                    .toBool());
        // The list and the editor agree right after the lock ...
        QCOMPARE(listNumber(window), QStringLiteral("002"));
        clickListRow(window, QStringLiteral("001"));
        settle();
        // ... and a click moves both.
        QCOMPARE(listNumber(window), QStringLiteral("001"));
        QCOMPARE(currentNumber(window), QStringLiteral("001"));
    }

    boxes.clear();
    const int before = window.document()->modelEntryAll()->rowCount(QModelIndex(), true);
    // A right press on the selected row opens the pie menu (and takes the
    // focus from the field being edited, as a real press does).
    const QRect selected = view->visualRect(view->currentIndex());
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, selected.center());
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, selected.center());
    QVERIFY(list->pieMenu()->isVisible());
    QCOMPARE(list->pieRow(), rowOfNumber(window, QStringLiteral("001")));
    int mailShownFor = -1;
    if (command == QLatin1String("mail")) {
        KvxTest::whenModal<KVXMailDialog>([&mailShownFor](KVXMailDialog *dialog) {
            mailShownFor = dialog->entryId();
            dialog->reject();
        });
    }
    if (command == QLatin1String("display"))
        list->slotEntryDisplay();
    else if (command == QLatin1String("copy"))
        list->slotEntryCopy();
    else if (command == QLatin1String("delete"))
        list->slotEntryDelete();
    else if (command == QLatin1String("print"))
        list->slotEntryPrint();
    else if (command == QLatin1String("pdf"))
        list->slotEntryPdf();
    else
        list->slotEntryMail();
    list->pieMenu()->hide();
    settle();

    KVXAllEntryTableModel *all = window.document()->modelEntryAll();
    if (command == QLatin1String("display")) {
        QCOMPARE(currentNumber(window), QStringLiteral("001"));
        QCOMPARE(listNumber(window), QStringLiteral("001"));
    } else if (command == QLatin1String("copy")) {
        QCOMPARE(all->rowCount(QModelIndex(), true), before + 1);
        const int copyRow = editor->currentRow();
        QCOMPARE(window.document()->entryNumberText(copyRow), QStringLiteral("004"));
        QCOMPARE(all->fieldData(copyRow, "env_weather1").toString(), QStringLiteral("Nordwind"));
        QCOMPARE(listNumber(window), QStringLiteral("004"));
    } else if (command == QLatin1String("delete")) {
        QCOMPARE(boxes.requests().size(), 1);
        QCOMPARE(boxes.requests().first().text,
                 QStringLiteral("Möchten Sie den Bericht 001 wirklich löschen?"));
        QCOMPARE(all->rowCount(QModelIndex(), true), before - 1);
        QCOMPARE(rowOfNumber(window, QStringLiteral("001")), -1);
        QVERIFY(rowOfNumber(window, QStringLiteral("002")) >= 0);
        QVERIFY(rowOfNumber(window, QStringLiteral("003")) >= 0);
        QCOMPARE(listNumber(window), currentNumber(window));
    } else if (command == QLatin1String("print")) {
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 3000);
        const QString text = KvxTest::pdfText(m_opened.first(), KvxTest::LayoutText);
        QVERIFY2(text.contains(QLatin1String("Nordwind")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("Suedwind")));
    } else if (command == QLatin1String("pdf")) {
        QCOMPARE(files.requests().size(), 1);
        QVERIFY2(
            files.requests().first().start.endsWith(QLatin1String("Bericht 001 (Entwurf).pdf")),
            qPrintable(files.requests().first().start));
    } else {
        QCOMPARE(mailShownFor, id001);
    }
    if (situation.startsWith(QLatin1String("date")) && command != QLatin1String("delete")) {
        // The edited date was stored with the report it belongs to.
        QCOMPARE(all->dataById(id001, "inspection_date").toString().left(10),
                 QStringLiteral("2026-03-20"));
    }
    window.closeDocument(false);
}

void TstReportSwitchStore::arrowKeyAfterLockMovesBoth()
{
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXMainWindow *opened = openWindow();
    QVERIFY(opened);
    KVXMainWindow &window = *opened;
    KVXTableView *view = window.entryListWidget()->tableView();
    QCOMPARE(currentNumber(window), QStringLiteral("003"));
    window.entryWidget()->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"))->click();
    settle();
    QCOMPARE(listNumber(window), QStringLiteral("003"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    settle();
    QCOMPARE(listNumber(window), QStringLiteral("002"));
    QCOMPARE(currentNumber(window), QStringLiteral("002"));
    window.closeDocument(false);
}

void TstReportSwitchStore::calendarFollowsNewAndOpen()
{
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXMainWindow *opened = openWindow();
    QVERIFY(opened);
    KVXMainWindow &window = *opened;
    QCalendarWidget *calendar = window.entryDateWidget()->calendar();
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 12));

    window.findChild<QAction *>(QStringLiteral("actionEntryNew"))->trigger();
    settle();
    QCOMPARE(currentNumber(window), QStringLiteral("004"));
    const QDate date = window.document()
                           ->modelEntryAll()
                           ->fieldData(window.entryWidget()->currentRow(), "inspection_date")
                           .toDate();
    QVERIFY(date.isValid());
    QCOMPARE(calendar->selectedDate(), date);
    window.closeDocument(false);
}

void TstReportSwitchStore::saveKeepsEditorOnReport_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("save");

    for (const char *order : { "sorted by date", "sorted by number" })
        for (const char *save : { "Speichern", "Speichern unter", "finished report" })
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(order, save)))
                << QString::fromLatin1(order) << QString::fromLatin1(save);
}

// The user sorts the list by a header (both orders differ from the one a
// document opens with), picks 005, types and saves: the save reads the
// reports afresh, and the editor and the list must stay on 005 in the
// user's order, so that what is typed next lands in 005.
void TstReportSwitchStore::saveKeepsEditorOnReport()
{
    QFETCH(QString, order);
    QFETCH(QString, save);

    m_path = KvxTest::copyOfDocument(m_dir->filePath(QStringLiteral("gemischt.wj2")),
                                     QStringLiteral("gemischt"), makeShuffledDocument);
    QVERIFY(!m_path.isEmpty());
    KVXMessage::Recorder boxes(QMessageBox::Yes);
    KVXFileDialog::Recorder files;
    KVXMainWindow *opened = openWindow();
    QVERIFY(opened);
    KVXMainWindow &window = *opened;
    KVXEntryWidget *editor = window.entryWidget();
    KVXTableView *view = window.entryListWidget()->tableView();
    QHeaderView *header = view->horizontalHeader();

    const int column
        = view->fieldIndex(order.endsWith(QLatin1String("date")) ? "inspection_date" : "number");
    // The header is clicked, as the user sorts.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    settle();
    if (header->sortIndicatorOrder() != Qt::AscendingOrder) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        settle();
    }
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    const QStringList listOrder = [&window]() {
        QStringList numbers;
        KVXDocument *document = window.document();
        for (int row = 0; row < document->modelEntryAll()->rowCount(QModelIndex(), true); ++row)
            numbers << document->entryNumberText(row).left(3);
        return numbers;
    }();
    const QStringList expectedOrder = order.endsWith(QLatin1String("date"))
        ? QStringList { "002", "004", "006", "003", "001", "005" }
        : QStringList { "001", "002", "003", "004", "005", "006" };
    QCOMPARE(listOrder, expectedOrder);

    clickListRow(window, QStringLiteral("005"));
    QTRY_COMPARE(currentNumber(window), QStringLiteral("005"));
    const int id005 = idOfNumber(window, QStringLiteral("005"));

    auto *weather = editor->findChild<QLineEdit *>(QStringLiteral("entrydataEnvWeather1"));
    auto typeWeather = [weather](const QString &text) {
        weather->setFocus();
        QTRY_VERIFY(weather->hasFocus());
        weather->selectAll();
        QTest::keyClicks(weather, text);
    };
    typeWeather(QStringLiteral("Wetter-A"));

    QString file = m_path;
    if (save == QLatin1String("finished report")) {
        editor->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"))->click();
        settle();
        QVERIFY(window.document()->modelEntryAll()->dataById(id005, "locked").toBool());
        window.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
    } else if (save == QLatin1String("Speichern unter")) {
        file = m_dir->filePath(QStringLiteral("kopie.wj2"));
        files.queueAnswer(file);
        window.findChild<QAction *>(QStringLiteral("actionFileSaveAs"))->trigger();
    } else {
        window.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
    }
    settle();
    QCOMPARE(window.documentFilePath(), file);
    QCOMPARE(numbersHolding(file, QStringLiteral("env_weather1"), QStringLiteral("Wetter-A")),
             QStringList { "005" });

    // The editor, the list and the list's order are the user's as before.
    QCOMPARE(editor->currentEntryId(), id005);
    QCOMPARE(currentNumber(window), QStringLiteral("005"));
    QTRY_COMPARE(listNumber(window), QStringLiteral("005"));
    QCOMPARE(header->sortIndicatorSection(), column);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    KVXDocument *document = window.document();
    for (int row = 0; row < expectedOrder.size(); ++row)
        QCOMPARE(document->entryNumberText(row).left(3), expectedOrder.at(row));

    if (save != QLatin1String("finished report")) {
        // What is typed next goes to 005 too, through a second save.
        typeWeather(QStringLiteral("Wetter-B"));
        window.findChild<QAction *>(QStringLiteral("actionFileSave"))->trigger();
        settle();
        QCOMPARE(numbersHolding(file, QStringLiteral("env_weather1"), QStringLiteral("Wetter-B")),
                 QStringList { "005" });
        QCOMPARE(numbersHolding(file, QStringLiteral("env_weather1"), QStringLiteral("Wetter-A")),
                 QStringList());
        QCOMPARE(editor->currentEntryId(), id005);
    } else {
        // A finished report takes no typing: the editor shows it locked.
        QVERIFY(!weather->isEnabled() || weather->isReadOnly());
    }
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstReportSwitchStore, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_reportswitchstore.moc"
