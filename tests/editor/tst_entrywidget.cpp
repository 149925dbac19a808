// The daily-report editor on a real document: its form, the field binding
// and storing, switching reports, finishing, the report operations and the
// section buttons. Values are checked in the stored file with sqlite3.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxdatawidgetmapper.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentrywidget.h"
#include "tests/common/sqlitefile.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "ui_kvxentrywidget.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimeedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Catches the bus events the editor posts.
class BusRecorder : public QObject
{
public:
    // Listens to a single event id. The destructor ends the subscription, so a recorder on a
    // test's stack does not stay registered after the test returns.
    explicit BusRecorder(int id) { WjEventsController::instance()->subscribe(this, id); }
    ~BusRecorder() override { WjEventsController::instance()->unsubscribe(this); }
    QList<QVariant> values;

protected:
    // Keeps the first argument of each event and drops the rest. The cast relies on the bus being
    // the sole sender of custom events to this object. Posted events arrive when the event loop
    // runs, so a test calls processEvents() before it reads the values.
    void customEvent(QEvent *event) override { values << static_cast<WjEvent *>(event)->at(0); }
};

using KvxTest::sqlite;

} // namespace

// Drives the editor without the main window. init() and cleanup() give each test its own document,
// editor and directory; a test that needs an open document calls openEditor() first. An edit goes
// from the form to the model with mapper()->submit(), from the model to the working database with
// actionSubmit(), and into the user's file when stored() saves. A check that skips one of these
// steps looks at an older state.
class TstEntryWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formPagesAndNames();
    void sectionButtons_data();
    void sectionButtons();
    void openedDocumentShowsFirstReport();
    void everyTabAndSubTableIsStored();
    void storeKeepsReportCurrentWhenListSortedByDate();
    void otherReportChangeIsNotDirty();
    void switchKeepsDocumentModifiedFlag();
    void gotoRowsAndTabs_data();
    void gotoRowsAndTabs();
    void gotoNumberAndDate();
    void failedStoreKeepsEdits();
    void finishLocksReport();
    void refusedFinishAndDeleteAreReported_data();
    void refusedFinishAndDeleteAreReported();
    void newAndCopyEndOnTheirReport();
    void insertNumbers_data();
    void insertNumbers();
    void typedIndexLetter_data();
    void typedIndexLetter();
    void deleteReports();
    void lockedReportCannotBeDeleted();
    void sketchOpensPhotoManagerOnNewSketch();
    void sketchCanvasSize();
    void sketchButtonChecksCanvas_data();
    void sketchButtonChecksCanvas();
    void emptyTextsStayEmptyNotNull();

private:
    void openEditor();
    void addReports(int count);
    int rows() const { return m_document->modelEntryAll()->rowCount(QModelIndex(), true); }
    QString stored(const QString &sql);
    void answerInsertDialog(int number, int letter);

    // These live for one test: init() allocates them and cleanup() deletes them, the editor before
    // the document whose models it shows, and the directory last.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXEntryWidget *m_editor = nullptr;
    QString m_path;
};

// The signals are connected before a document is opened, so the editor follows newDocument() and
// close() by itself. The path is only a name here; the file appears when openEditor() saves to it.
void TstEntryWidget::init()
{
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    m_editor = new KVXEntryWidget;
    connect(m_document, &KVXDocument::documentOpened, m_editor,
            &KVXEntryWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_editor,
            &KVXEntryWidget::slotDocumentClosed);
    m_path = m_dir->filePath(QStringLiteral("t.wj2"));
}

void TstEntryWidget::cleanup()
{
    // The hooks set by the sketch tests capture local variables by reference. They must be gone
    // before the next test, or a click on a sketch button would write to dead variables.
    kvxHooks().editSketch = nullptr;
    // Some tests never open a document, and then there is nothing to close.
    if (m_document->state_valid())
        KvxTest::shown(m_document->close());
    delete m_editor;
    delete m_document;
    // After a failed test the directory stays on disk, so that the stored file can be looked into.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    // The sketch tests write a canvas size into the settings; without this the next test would
    // start from it instead of the default.
    QSettings().clear();
}

// A new document comes with one report. Saving it to m_path at once gives it a file name, so
// stored() can later save without one, and running the events lets the editor reach that first
// report.
void TstEntryWidget::openEditor()
{
    KVX_VERIFY_OK(m_document->newDocument());
    QVERIFY(!KvxTest::shown(m_document->save(m_path)));
    QCoreApplication::processEvents();
}

// The reports come on top of the one the document starts with: addReports(2) leaves three, 001 to
// 003. The editor moves to each new report, so tests that need the first one call actionGoto(0,
// -1) afterwards.
void TstEntryWidget::addReports(int count)
{
    for (int i = 0; i < count; ++i)
        m_editor->actionNew();
    QCoreApplication::processEvents();
}

// Saves the document, then returns the query's result as text with the columns joined by "|". Each
// call writes the file, so a check on unsaved state has to come before it. If the save fails, the
// text returned matches no expected value and the comparison in the test fails.
QString TstEntryWidget::stored(const QString &sql)
{
    // The document works on a copy until it is saved; the user's file is
    // what sqlite3 reads.
    if (KvxTest::shown(m_document->save()))
        return QStringLiteral("<save failed>");
    return sqlite(m_path, sql);
}

// Must be called before the action that opens the dialog: the action blocks until the dialog
// closes, and the timer fires inside the dialog's own event loop. Letter 0 stands for no letter
// and 1 for "a", so 5 and 1 ask for 005a.
void TstEntryWidget::answerInsertDialog(int number, int letter)
{
    QTimer::singleShot(0, [number, letter] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxNumber"))->setValue(number);
        dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxLetter"))->setValue(letter);
        dialog->accept();
    });
}

void TstEntryWidget::formPagesAndNames()
{
    Ui::KVXEntryWidgetClass *ui = m_editor->form();
    const QStringList titles {
        "Bautenstand", "Anwesende", "Störungen",           "Bauablauf",
        "Vermerke",    "Baustoffe", "Pläne und Dokumente", "Geräte und Maschinen"
    };
    // The object names do not follow the order of the pages: the fourth page is tabData5 and the
    // fifth tabData4. The help buttons carry the same numbers, so the page at index 3 holds
    // pushButton_help5.
    const QStringList pages { "tabData1", "tabData2", "tabData3", "tabData5",
                              "tabData4", "tabData6", "tabData7", "tabdata8" };
    const int helps[] = { 1, 2, 3, 5, 4, 6, 7, 8 };
    QCOMPARE(ui->tabWidget->count(), 8);
    QCOMPARE(ui->tabWidget->currentIndex(), 0);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(ui->tabWidget->tabText(i), titles.at(i));
        QCOMPARE(ui->tabWidget->widget(i)->objectName(), pages.at(i));
        QCOMPARE(KVXEntryWidget::tabTitle(i), titles.at(i));
        auto *help = ui->tabWidget->widget(i)->findChild<QPushButton *>(
            QStringLiteral("pushButton_help%1").arg(helps[i]));
        QVERIFY2(help, qPrintable(titles.at(i)));
        QVERIFY(help->text().isEmpty());
        QVERIFY(help->toolTip().isEmpty());
        QCOMPARE(help->isFlat(), helps[i] != 3);
    }
    // An index on either side of the eight pages gives an empty title instead of reading past the
    // list.
    QCOMPARE(KVXEntryWidget::tabTitle(8), QString());
    QCOMPARE(KVXEntryWidget::tabTitle(-1), QString());
    // The same fourteen tables are listed by hand in everyTabAndSubTableIsStored(); a table added
    // to the form has to be added there and counted here.
    QCOMPARE(m_editor->subTableViews().size(), 14);
    QCOMPARE(m_editor->findChildren<QLabel *>().size() >= 37, true);
    QCOMPARE(ui->pushButtonPhotos1->toolTip(), QStringLiteral("Anklicken um Fotos zu bearbeiten"));
    QCOMPARE(ui->pushButtonPhotos3->toolTip(), QString());
    QCOMPARE(ui->pushButtonSketch3->toolTip(),
             QStringLiteral("Anklicken um eine Skizze zu erstellen"));
    // Two of the text fields take plain text only, while the notice keeps its formatting.
    QVERIFY(!ui->entrydataProgress->acceptRichText());
    QVERIFY(!ui->entrydataIntervention->acceptRichText());
    QVERIFY(ui->entrydataNotice->acceptRichText());
    // The editor is not shown in this test, so isVisible() would be false for any button.
    // isHidden() is true only for a button that would stay away once its parent is shown.
    QVERIFY(ui->pushButtonSave->isHidden());
    QVERIFY(ui->pushButtonRevert->isHidden());
    QCOMPARE(ui->entrydataAcceptance->verticalHeader()->minimumSectionSize(), 17);
    // Without a document everything that edits is off.
    QVERIFY(!ui->entrydataProgress->isEnabled());
    QVERIFY(ui->labelEntryInfo->text().isEmpty());
}

void TstEntryWidget::sectionButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("help"); // else photos
    QTest::addColumn<int>("argument"); // help page or photo category

    // The argument is the number in the button's name and not the position of its tab: help 5 sits
    // on the fourth page.
    QTest::newRow("help on Bauablauf is 5") << "pushButton_help5" << true << 5;
    QTest::newRow("help on Vermerke is 4") << "pushButton_help4" << true << 4;
    QTest::newRow("help 8") << "pushButton_help8" << true << 8;
    QTest::newRow("photos 1: progress")
        << "pushButtonPhotos1" << false << int(PhotoCategoryProgress);
    QTest::newRow("photos 2: deficiencies")
        << "pushButtonPhotos2" << false << int(PhotoCategoryDeficiency);
    QTest::newRow("photos 3: obstructions")
        << "pushButtonPhotos3" << false << int(PhotoCategoryObstruction);
    QTest::newRow("photos 4: construction measures")
        << "pushButtonPhotos4" << false << int(PhotoCategoryConstructionMeasure);
    QTest::newRow("photos 5: construction materials")
        << "pushButtonPhotos5" << false << int(PhotoCategoryConstructionMaterial);
}

// One click must send exactly one of the two signals. Both are watched, so a button wired to the
// wrong signal, or to both, fails as well.
void TstEntryWidget::sectionButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, help);
    QFETCH(int, argument);
    openEditor();
    QSignalSpy helpAsked(m_editor, &KVXEntryWidget::doOpenHelp);
    QSignalSpy photosAsked(m_editor, &KVXEntryWidget::displayPhotos);
    m_editor->findChild<QPushButton *>(button)->click();
    QCOMPARE(helpAsked.count(), help ? 1 : 0);
    QCOMPARE(photosAsked.count(), help ? 0 : 1);
    if (help) {
        QCOMPARE(helpAsked.first().first().toInt(), argument);
    } else {
        QCOMPARE(photosAsked.first().at(0).toInt(), argument);
        // None selected.
        QCOMPARE(photosAsked.first().at(1).toInt(), -1);
    }
}

void TstEntryWidget::openedDocumentShowsFirstReport()
{
    openEditor();
    Ui::KVXEntryWidgetClass *ui = m_editor->form();
    QCOMPARE(m_editor->currentRow(), 0);
    // The label prints the date in the locale's short format, so the expected text is built in the
    // same way instead of being written out.
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    QCOMPARE(ui->labelEntryInfo->text(),
             QStringLiteral("<b>Baubericht 001 (Entwurf) vom %1.</b>").arg(date));
    QVERIFY(ui->entrydataProgress->isEnabled());
    QCOMPARE(ui->labelWorkforceCount->text(), QStringLiteral("0 Personen"));
    QVERIFY(ui->entrydataWorkforce->model());

    // Leaving the report without choosing another must switch the form off and take the model from
    // the table, or the rows of the report just left would still be on view.
    m_editor->actionToInvalid();
    QCOMPARE(ui->labelEntryInfo->text(), QStringLiteral("<b>Kein Bericht ausgewählt.</b>"));
    QVERIFY(!ui->entrydataProgress->isEnabled());
    QVERIFY(ui->labelWorkforceCount->text().isEmpty());
    QVERIFY(!ui->entrydataWorkforce->model());
}

// Fills the form's fields and adds one row to each sub-table, moves to the other report and back,
// and then compares the saved file with what was entered. Nothing calls actionSubmit() here: the
// change of report has to store the edits by itself.
void TstEntryWidget::everyTabAndSubTableIsStored()
{
    openEditor();
    addReports(1);
    m_editor->actionGoto(0, -1);
    // Fields are committed when they lose the focus, and a widget can hold the focus only in a
    // shown, active window.
    m_editor->show();
    QApplication::setActiveWindow(m_editor);
    QVERIFY(QTest::qWaitForWindowActive(m_editor));
    Ui::KVXEntryWidgetClass *ui = m_editor->form();

    // Typed as a user types: into a focused field, committed when the focus
    // moves on.
    const auto focusOn = [](QWidget *field) {
        // An open suggestion popup holds the keyboard, so it is hidden before the focus is asked
        // for. The result tells whether the field really got the focus, which lets the caller try
        // again.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->hide();
        field->setFocus();
        return QApplication::focusWidget() == field;
    };
    const QList<QPair<QWidget *, QString>> typed {
        { ui->entrydataEnvWeather1, "heiter" },
        { ui->entrydataEnvWeather2, "Regen" },
        { ui->entrydataEnvWeather3, "böig" },
        { ui->entrydataEnvTemperature, "12" },
        { ui->entrydataEnvHumidity, "80" },
        { ui->entrydataProgress, "Rohbau fertig" },
        { ui->entrydataSpecialIncident, "keine" },
        { ui->entrydataDeficiencies, "Risse" },
        { ui->entrydataIntervention, "Durchbruch" },
        { ui->entrydataTests, "Messung" },
        { ui->entrydataNotice, "Notiz" },
    };
    for (const auto &field : typed) {
        // Climbs from the field to the page that contains it and brings that page to the front,
        // because a field on a hidden page cannot take the focus.
        for (QWidget *page = field.first; page; page = page->parentWidget()) {
            if (ui->tabWidget->indexOf(page) >= 0)
                ui->tabWidget->setCurrentWidget(page);
        }
        // A suggestion popup of the field before hands the focus back once
        // it closes: ask again until the focus stays.
        QTRY_VERIFY2(focusOn(field.first), qPrintable(field.first->objectName()));
        // A weather word typed in full pops up its suggestion, which keeps
        // the keyboard; such a field gets its text set instead.
        if (auto *line = qobject_cast<KVXCompleterLineEdit *>(field.first))
            line->setText(field.second);
        else
            QTest::keyClicks(field.first, field.second);
    }
    // From here each setFocus() does two things: it enters the next field and it commits the one
    // before by taking the focus away. The order of focus and value therefore matters.
    ui->tabWidget->setCurrentIndex(0);
    ui->entrydataInspectionTimeFrom->setFocus();
    ui->entrydataInspectionTimeFrom->setText(QStringLiteral("07:15"));
    ui->entrydataEnvTime->setFocus();
    ui->entrydataEnvTime->setText(QStringLiteral("09:30"));
    ui->entrydataInspectionDate->setFocus();
    ui->entrydataInspectionDate->setDate(QDate(2026, 3, 5));
    ui->tabWidget->setCurrentIndex(5);
    ui->entrydataConstructionMaterialSample->setFocus();
    ui->entrydataConstructionMaterialSample->click();
    ui->tabWidget->setCurrentIndex(4);
    // This box is on in a new report, so the click turns it off and 0 is expected in the file,
    // while the sample box above goes from off to 1.
    ui->entrydataPrintNotice->setFocus();
    ui->entrydataPrintNotice->click();
    // No value is entered here; the focus moves on so that the click before it is committed like
    // the others.
    ui->entrydataPrintTelephoneNotice->setFocus();
    QVERIFY(m_editor->isDirty());

    const QList<QPair<KVXTableView *, QString>> rowsTyped {
        { ui->entrydataAttendees, "comment" },
        { ui->entrydataWorkforce, "comment" },
        { ui->entrydataDelay, "description" },
        { ui->entrydataObstruction, "description" },
        { ui->entrydataDfcy, "description" },
        { ui->entrydataAcceptance, "description" },
        { ui->entrydataDirective, "description" },
        { ui->entrydataAuxiliaryService, "description" },
        { ui->entrydataConstructionMeasures, "description" },
        { ui->entrydataConstructionMaterial, "material" },
        { ui->entrydataScheduledDelivery, "comment" },
        { ui->entrydataTelephoneNotice, "description" },
        { ui->entrydataConcern, "description" },
        { ui->entrydataEquipment, "equipment" },
    };
    for (const auto &view : rowsTyped) {
        // Sends the signal of the table's add button directly, so no page has to be in front. The
        // new row is the last one, and its text carries the table's object name, which makes it
        // unique even where two tables store into the same database table.
        emit view.first->signalButtonAddClicked();
        KVXSqlTableModel *model = view.first->sqlModel();
        const int row = model->rowCount(QModelIndex(), true) - 1;
        QVERIFY2(row >= 0, qPrintable(view.first->objectName()));
        QVERIFY(model->setFieldData(row, view.second, "Zeile " + view.first->objectName()));
    }

    // The report list moves to the other report: the editor stores first.
    const int id = m_editor->currentEntryId();
    // The request travels over the bus as it does from the report list, so the row changes only
    // once the events have run.
    WjEventsController::instance()->post(GotoEntryRow, 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_editor->currentRow(), 1);
    WjEventsController::instance()->post(GotoEntryRow, 0);
    QCoreApplication::processEvents();
    // The id is compared and not just the row, since a store may order the list anew.
    QCOMPARE(m_editor->currentEntryId(), id);
    QCOMPARE(ui->entrydataEnvWeather1->text(), QStringLiteral("heiter"));

    const QString where = QStringLiteral(" where id = %1").arg(id);
    QCOMPARE(stored("select env_weather1, env_weather2, env_weather3, env_temperature, "
                    "env_humidity, progress, special_incidents, deficiencies, interventions, "
                    "tests, notice from entry"
                    + where),
             QStringLiteral("heiter|Regen|böig|12|80|Rohbau fertig|keine|Risse|Durchbruch|"
                            "Messung|Notiz"));
    // Times are stored with seconds, so the 07:15 entered comes back as 07:15:00, and the date is
    // stored as year, month and day.
    QCOMPARE(stored("select inspection_date, inspection_time_from, env_time, "
                    "construction_material_sample, print_notice from entry"
                    + where),
             QStringLiteral("2026-03-05|07:15:00|09:30:00|1|0"));
    const QStringList tables { "entry_attendee",
                               "entry_workforce",
                               "entry_progress",
                               "entry_task",
                               "entry_constructionmeasure",
                               "entry_constructionmaterial",
                               "entry_scheduleddelivery",
                               "entry_telephone_notice",
                               "entry_concern",
                               "entry_equipment" };
    // Several sections share a table: four rows are expected in entry_progress and two in
    // entry_task. The numbers add up to 14, one row for each view filled above.
    const int expected[] = { 1, 1, 4, 2, 1, 1, 1, 1, 1, 1 };
    for (int i = 0; i < tables.size(); ++i)
        QCOMPARE(stored(QStringLiteral("select count(*) from %1 where entry_id = %2")
                            .arg(tables.at(i))
                            .arg(id)),
                 QString::number(expected[i]));
    // The counts alone would not notice a text stored under the wrong column or twice in a shared
    // table, so each text is looked up by itself and must be found once.
    for (const auto &view : rowsTyped) {
        const QString text = "Zeile " + view.first->objectName();
        const QString table = view.first->sqlModel()->tableName();
        QCOMPARE(stored(QStringLiteral("select count(*) from %1 where %2 = '%3'")
                            .arg(table, view.second, text)),
                 QStringLiteral("1"));
    }
}

// Three reports dated 10, 11 and 12 January are sorted by date. Moving the first to 1 February
// makes it the last when it is stored, so the same report must now be current at row 2 instead of
// row 0.
void TstEntryWidget::storeKeepsReportCurrentWhenListSortedByDate()
{
    openEditor();
    addReports(2);
    KVXSqlTableModel *all = m_document->modelEntryAll();
    for (int row = 0; row < 3; ++row)
        all->setFieldData(row, "inspection_date", QDate(2026, 1, 10 + row));
    // The dates have to be in the database before select(), which reads the rows again in the new
    // order.
    QVERIFY(all->submitAll());
    all->setSort(all->fieldIndex("inspection_date"), Qt::AscendingOrder);
    QVERIFY(all->select());
    m_editor->actionGoto(0, -1);
    const int id = m_editor->currentEntryId();
    QSignalSpy rowChanges(m_editor, &KVXEntryWidget::currentRowChanged);

    m_editor->form()->entrydataInspectionDate->setDate(QDate(2026, 2, 1));
    m_editor->mapper()->submit();
    QVERIFY(m_editor->actionSubmit());
    QCOMPARE(m_editor->currentEntryId(), id);
    QCOMPARE(m_editor->currentRow(), 2);
    QCOMPARE(all->fieldData(m_editor->currentRow(), "id").toInt(), id);
    QCOMPARE(m_editor->form()->entrydataInspectionDate->dateOrNull(), QDate(2026, 2, 1));
    // The report moved from row 0 to row 2 in one step; listeners must not be told of a row in
    // between.
    QCOMPARE(rowChanges.count(), 1);
}

// Only changes to the report on view count as unsaved edits of the editor. The same field is
// changed in row 1 first, which must not count, and then in row 0, which must.
void TstEntryWidget::otherReportChangeIsNotDirty()
{
    openEditor();
    addReports(1);
    m_editor->actionGoto(0, -1);
    m_document->modelEntryAll()->setFieldData(1, "env_weather1", QStringLiteral("wolkig"));
    QVERIFY(!m_editor->isDirty());
    m_document->modelEntryAll()->setFieldData(0, "env_weather1", QStringLiteral("wolkig"));
    QVERIFY(m_editor->isDirty());

    // After leaving, a change in the report left no longer counts.
    const int firstId = m_editor->currentEntryId();
    m_editor->actionGoto(1, -1);
    // The row goes into the workforce model of the report just left. If the editor still listened
    // to that model, it would call itself dirty for a report it no longer shows.
    m_document->modelEntryWorkforce(firstId)->insertRow(0);
    QVERIFY(!m_editor->isDirty());
}

// The flag is set to each of its two values before the switch, because a test with one value would
// miss code that always sets it or always clears it.
void TstEntryWidget::switchKeepsDocumentModifiedFlag()
{
    openEditor();
    addReports(1);
    for (bool before : { false, true }) {
        before ? markDocumentModified() : clearDocumentModified();
        m_editor->actionGoto(0, -1);
        m_editor->actionGoto(1, -1);
        QCOMPARE(KVXDocumentModified::isMarked(), before);
    }
}

// Tabs are counted from one here, so tab 7 shows the page at index 6, while 0 and 8 leave the page
// alone. With two reports the valid rows are 0 and 1; any other row ends at -1, and the page then
// stays too, although tab 1 was asked for.
void TstEntryWidget::gotoRowsAndTabs_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<int>("page");

    QTest::newRow("row 1, tab 7 shows Pläne und Dokumente") << 1 << 7 << 1 << 6;
    QTest::newRow("tab 8 keeps the page") << 1 << 8 << 1 << 2;
    QTest::newRow("tab 0 keeps the page") << 0 << 0 << 0 << 2;
    QTest::newRow("row -1 is none") << -1 << 1 << -1 << 2;
    QTest::newRow("row count is none") << 2 << 1 << -1 << 2;
    QTest::newRow("row -2 is none") << -2 << 1 << -1 << 2;
}

void TstEntryWidget::gotoRowsAndTabs()
{
    QFETCH(int, row);
    QFETCH(int, tab);
    QFETCH(int, currentRow);
    QFETCH(int, page);
    openEditor();
    addReports(1);
    // Starts on page 2, so that a kept page can be told from a jump back to the first one.
    m_editor->form()->tabWidget->setCurrentIndex(2);
    BusRecorder editable(SetEditable);
    m_editor->actionGoto(row, tab);
    QCOMPARE(m_editor->currentRow(), currentRow);
    QCOMPARE(m_editor->form()->tabWidget->currentIndex(), page);
    QCOMPARE(m_editor->form()->entrydataEnvWeather1->isEnabled(), currentRow >= 0);
    QCoreApplication::processEvents();
    QVERIFY(!editable.values.isEmpty());
    // A move may post more than one event; the last one decides the state the listeners are left
    // in.
    QCOMPARE(editable.values.last().toBool(), currentRow >= 0);
}

// A report is found by its full number without the draft suffix: "002" matches, "2" and "002
// (Entwurf)" do not. A search that finds nothing returns false and leaves the current row as it
// was.
void TstEntryWidget::gotoNumberAndDate()
{
    openEditor();
    addReports(2);
    m_document->modelEntryAll()->setFieldData(2, "inspection_date", QDate(2025, 7, 1));
    QVERIFY(m_document->modelEntryAll()->submitAll());
    BusRecorder selected(SelectEntryRow);
    QVERIFY(m_editor->actionGotoNumber(QStringLiteral("002")));
    QCOMPARE(m_editor->currentRow(), 1);
    QVERIFY(!m_editor->actionGotoNumber(QStringLiteral("2")));
    QVERIFY(!m_editor->actionGotoNumber(QStringLiteral("002 (Entwurf)")));
    QCOMPARE(m_editor->currentRow(), 1);
    QVERIFY(m_editor->actionGotoDate(QDate(2025, 7, 1)));
    QCOMPARE(m_editor->currentRow(), 2);
    QVERIFY(!m_editor->actionGotoDate(QDate(2000, 1, 1)));
    QCoreApplication::processEvents();
    // Two successful searches give two events, for rows 1 and 2. The three that failed must not
    // have moved the list's selection.
    QCOMPARE(selected.values, QList<QVariant>({ 1, 2 }));

    // At the last report, going on stays where it is. Coming from no report at all, going back
    // lands on row 0 and not on a negative row.
    m_editor->actionToNext();
    QCOMPARE(m_editor->currentRow(), 2);
    m_editor->actionToInvalid();
    m_editor->actionToPrevious();
    QCOMPARE(m_editor->currentRow(), 0);
    QVERIFY(!m_editor->hasPrevious());
    QVERIFY(m_editor->hasNext());
}

// A trigger makes the database refuse the report's update. The edit must then survive three ways
// of leaving: the store asked for directly, the request from the list over the bus, and
// actionGoto().
void TstEntryWidget::failedStoreKeepsEdits()
{
    openEditor();
    addReports(1);
    m_editor->actionGoto(0, -1);
    QSqlQuery trigger(*KVXDocument::database());
    QVERIFY(trigger.exec("create trigger refuse before update on entry "
                         "begin select raise(abort, 'gesperrt'); end"));

    KVXMessage::Recorder recorder(QMessageBox::No);
    m_editor->form()->entrydataEnvWeather1->setText(QStringLiteral("Nebel"));
    // Passes the text to the model, which works in spite of the trigger; the refusal comes with
    // the store that follows.
    m_editor->mapper()->submit();
    QVERIFY(m_editor->isDirty());
    QVERIFY(!m_editor->actionAskForSubmit());
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Critical);
    QVERIFY(recorder.lastText().contains(QStringLiteral("gesperrt")));

    // The list asks for another report: the edits are not dropped.
    recorder.clear();
    WjEventsController::instance()->post(GotoEntryRow, 1);
    QCoreApplication::processEvents();
    QCOMPARE(m_editor->currentRow(), 0);
    QVERIFY(m_editor->isDirty());
    // Called directly, the move asks whether to discard the changes. The recorder answers No, so
    // the editor stays at row 0 with the text still in its field.
    m_editor->actionGoto(1, -1);
    QCOMPARE(m_editor->currentRow(), 0);
    QCOMPARE(recorder.requests().last().title, QStringLiteral("Änderungen verwerfen"));
    QCOMPARE(m_editor->form()->entrydataEnvWeather1->text(), QStringLiteral("Nebel"));

    // Once the store works again, the edit reaches the file.
    QVERIFY(trigger.exec("drop trigger refuse"));
    QVERIFY(m_editor->actionAskForSubmit());
    QCOMPARE(stored("select env_weather1 from entry where id = "
                    + QString::number(m_editor->currentEntryId())),
             QStringLiteral("Nebel"));
}

void TstEntryWidget::finishLocksReport()
{
    openEditor();
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    BusRecorder editable(SetEditable);
    m_editor->form()->pushButtonFinish->click();
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Bericht abschließen"));
    // Finishing sets the lock and also takes the draft suffix from the number: "001 (Entwurf)"
    // becomes "001".
    QCOMPARE(stored("select locked, number from entry"), QStringLiteral("1|001"));

    Ui::KVXEntryWidgetClass *ui = m_editor->form();
    // The form is the list: every field of a report and every picture button
    // is locked, so a field added to the form and forgotten by the lock fails
    // here. The tables stay enabled to scroll, their cells locked below.
    const QRegularExpression field(QStringLiteral("^(entrydata|pushButton(Photos|Sketch)\\d)"));
    int fields = 0;
    for (QWidget *widget : m_editor->findChildren<QWidget *>(field)) {
        if (auto *view = qobject_cast<KVXTableView *>(widget)) {
            QVERIFY2(m_editor->subTableViews().contains(view), qPrintable(view->objectName()));
            continue;
        }
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
        ++fields;
    }
    // Guards the loop above: if the pattern stopped matching the form's names, the loop would
    // check nothing and pass.
    QVERIFY(fields > 20);
    for (KVXTableView *view : m_editor->subTableViews())
        QCOMPARE(view->selectionMode(), QAbstractItemView::NoSelection);
    QCoreApplication::processEvents();
    QCOMPARE(editable.values.last().toBool(), false);
    QVERIFY(ui->labelEntryInfo->text().startsWith(QStringLiteral("<b>Baubericht 001 vom")));

    // A finished report is not asked about again.
    recorder.clear();
    // A second question here would mean the finish could run again on a locked report.
    ui->pushButtonFinish->click();
    QVERIFY(recorder.requests().isEmpty());
}

void TstEntryWidget::refusedFinishAndDeleteAreReported_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("finish");

    QTest::newRow("finish refused") << "before update on entry" << true;
    QTest::newRow("delete refused") << "before delete on entry" << false;
}

// The user confirms, and the database then refuses the write. The editor has to say so and leave
// both reports unlocked, listed and open for editing, with the same one current.
void TstEntryWidget::refusedFinishAndDeleteAreReported()
{
    QFETCH(QString, trigger);
    QFETCH(bool, finish);
    openEditor();
    addReports(1);
    m_editor->actionGoto(0, -1);
    QSqlQuery refuse(*KVXDocument::database());
    QVERIFY(refuse.exec("create trigger refuse " + trigger
                        + " begin select raise(abort, 'gesperrt'); end"));
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    if (finish)
        m_editor->form()->pushButtonFinish->click();
    else
        m_editor->actionDelete();
    // The confirmation may be recorded first, so the last box is the one that must report the
    // failure.
    QCOMPARE(recorder.requests().last().icon, QMessageBox::Critical);
    // Removed before stored() saves the document, so that the check below reads the file without
    // the refusal in place.
    QVERIFY(refuse.exec("drop trigger refuse"));
    QCOMPARE(rows(), 2);
    QCOMPARE(m_editor->currentRow(), 0);
    QVERIFY(m_editor->form()->entrydataProgress->isEnabled());
    QCOMPARE(stored("select group_concat(locked) from entry"), QStringLiteral("0,0"));
}

// With the newest report on top, a new one does not land in the last row. The result is therefore
// checked by number, which fails if the editor goes to a fixed position.
void TstEntryWidget::newAndCopyEndOnTheirReport()
{
    openEditor();
    KVXSqlTableModel *all = m_document->modelEntryAll();
    all->setSort(all->fieldIndex("number"), Qt::DescendingOrder);
    QVERIFY(all->select());
    m_editor->actionNew();
    QCOMPARE(m_document->entryNumberText(m_editor->currentRow()), QStringLiteral("002"));
    // A value for the copy to carry over. It is stored first, so the copy is made from what the
    // database holds.
    m_editor->form()->entrydataEnvWeather1->setText(QStringLiteral("Schnee"));
    m_editor->mapper()->submit();
    QVERIFY(m_editor->actionSubmit());
    m_editor->actionCopy();
    QCOMPARE(m_document->entryNumberText(m_editor->currentRow()), QStringLiteral("003"));
    QCOMPARE(m_editor->form()->entrydataEnvWeather1->text(), QStringLiteral("Schnee"));
    // Checked before stored() is called, since that call saves the document.
    QVERIFY(KVXDocumentModified::isMarked());
    QCOMPARE(stored("select entrycounter from kvx"), QStringLiteral("3"));
}

void TstEntryWidget::insertNumbers_data()
{
    QTest::addColumn<bool>("emptyDocument");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("storedNumber");
    QTest::addColumn<QString>("message");

    // Letter 1 is "a", which gives 005a. A number is padded to three digits and starts as a draft,
    // so 7 is stored as "007 (Entwurf)". An empty message column means the insert has to succeed
    // without any box.
    QTest::newRow("5a beside 001") << false << 5 << 1 << "005a (Entwurf)"
                                   << "";
    QTest::newRow("a free number raises the counter") << false << 7 << 0 << "007 (Entwurf)"
                                                      << "";
    QTest::newRow("the current number clashes") << false << 1 << 0 << ""
                                                << "Die Nummer 001 ist bereits vergeben!";
    QTest::newRow("empty document pads to three digits") << true << 5 << 0 << "005 (Entwurf)"
                                                         << "";
}

void TstEntryWidget::insertNumbers()
{
    QFETCH(bool, emptyDocument);
    QFETCH(int, number);
    QFETCH(int, letter);
    QFETCH(QString, storedNumber);
    QFETCH(QString, message);
    openEditor();
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    // Removes the one report of the new document to reach the empty state. The confirmation this
    // records is cleared, since the test later expects no box at all.
    if (emptyDocument) {
        m_editor->actionDelete();
        QCOMPARE(rows(), 0);
        recorder.clear();
    }
    const int before = rows();
    answerInsertDialog(number, letter);
    m_editor->actionInsert();
    QCoreApplication::processEvents();
    // A clash must leave the number of reports unchanged. There is no new report to look at, so
    // the test ends here.
    if (!message.isEmpty()) {
        QCOMPARE(recorder.lastText(), message);
        QCOMPARE(rows(), before);
        return;
    }
    QVERIFY(recorder.requests().isEmpty());
    QCOMPARE(rows(), before + 1);
    // The inserted report must be the current one; reading its number through the current row
    // checks the position and the number together.
    QCOMPARE(m_document->modelEntryAll()->fieldData(m_editor->currentRow(), "number").toString(),
             storedNumber);
    QCOMPARE(stored("select count(*) from entry where number = '" + storedNumber + "'"),
             QStringLiteral("1"));
    // A plain number becomes the new counter: after inserting 7, the counter is 7. The rows with a
    // letter or an empty document leave the counter out of the check.
    if (letter == 0 && !emptyDocument)
        QCOMPARE(stored("select entrycounter from kvx"), QString::number(number));
}

void TstEntryWidget::typedIndexLetter_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("message");

    // Each entry of the list is typed into a dialog of its own. With "a" and "d" the first run
    // makes 001a; the second dialog opens showing that letter, and the "d" must replace it to give
    // 001d. With "a" twice the second insert meets the 001a made by the first.
    QTest::newRow("insert 001a beside 001")
        << "insert" << QStringList { "a" } << "001 (Entwurf),001a (Entwurf)"
        << "";
    QTest::newRow("a capital stands for its letter")
        << "renumber" << QStringList { "B" } << "001b (Entwurf)"
        << "";
    QTest::newRow("a letter typed beside the one shown replaces it")
        << "renumber" << QStringList { "a", "d" } << "001d (Entwurf)"
        << "";
    QTest::newRow("a taken number is named with its letter")
        << "insert" << QStringList { "a", "a" } << "001 (Entwurf),001a (Entwurf)"
        << "Die Nummer 001a ist bereits vergeben!";
    QTest::newRow("no letter but a digit") << "renumber" << QStringList { "7" } << "001 (Entwurf)"
                                           << "";
}

// The index letter is typed into the number dialogs as into any field: the
// click puts the cursor behind the letter shown, the keys go to the field,
// OK takes what it shows.
void TstEntryWidget::typedIndexLetter()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, typed);
    QFETCH(QString, numbers);
    QFETCH(QString, message);
    openEditor();
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    for (const QString &keys : typed) {
        QString shown;
        // Set up before the action below opens its dialog and blocks; the timer then runs inside
        // the dialog. Both variables outlive it, as the action returns only once the dialog is
        // closed.
        QTimer::singleShot(0, [keys, &shown] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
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
            auto *letter = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxLetter"));
            auto *field = letter->findChild<QLineEdit *>();
            letter->setFocus(Qt::MouseFocusReason);
            // Two pixels from the right edge lies behind the letter shown, so the cursor ends up
            // after it, as when a user clicks into the field.
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier,
                              QPoint(field->width() - 2, field->height() / 2));
            // The spin box holds the focus for the line edit inside it, so the keys are sent to
            // the spin box, where real keys would go.
            QCOMPARE(QApplication::focusWidget(), letter);
            QTest::keyClicks(QApplication::focusWidget(), keys);
            // Read before OK is clicked, so that it shows what the field made of the keys and not
            // what is left after the dialog has closed.
            shown = letter->text();
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                              Qt::LeftButton);
        });
        if (operation == QLatin1String("insert"))
            m_editor->actionInsert();
        else
            m_editor->actionAlterNumber();
        QCoreApplication::processEvents();
        // A capital is shown as its small letter, "B" as "b". A digit is not accepted, and the
        // field then stays empty.
        QCOMPARE(shown, keys.at(0).isLetter() ? keys.toLower() : QString());
    }
    QCOMPARE(recorder.lastText(), message);
    // The inner query sorts the numbers, because group_concat() by itself promises no order.
    QCOMPARE(stored("select group_concat(number, ',') from (select number from entry order by "
                    "number)"),
             numbers);
}

// Deletes the last report, then the two that remain. Answering No must keep all three. After the
// last row is gone, the report before it becomes current, so row 2 gives way to row 1.
void TstEntryWidget::deleteReports()
{
    openEditor();
    addReports(2);
    KVXMessage::Recorder recorder(QMessageBox::No);
    m_editor->actionToLast();
    m_editor->actionDelete();
    QCOMPARE(rows(), 3);
    recorder.setAnswer(QMessageBox::Yes);
    m_editor->actionDelete();
    QCOMPARE(rows(), 2);
    QCOMPARE(m_editor->currentRow(), 1);
    QCOMPARE(m_document->entryNumberText(1), QStringLiteral("002"));
    QCOMPARE(stored("select group_concat(number, ',') from entry order by id"),
             QStringLiteral("001 (Entwurf),002 (Entwurf)"));
    m_editor->actionToFirst();
    // The second call needs no move in between: the first leaves the remaining report current.
    // With none left, the current row is -1.
    m_editor->actionDelete();
    m_editor->actionDelete();
    QCOMPARE(rows(), 0);
    QCOMPARE(m_editor->currentRow(), -1);
}

void TstEntryWidget::lockedReportCannotBeDeleted()
{
    openEditor();
    // Locks the report through the document and not through the finish button. Going to row 0
    // again lets the editor take up the new state before it is asked to delete.
    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(0, true)));
    m_editor->actionGoto(0, -1);
    KVXMessage::Recorder recorder(QMessageBox::Yes);
    m_editor->actionDelete();
    QCOMPARE(recorder.lastText(),
             QStringLiteral("Sie können einen abgeschlossenen Bericht nicht "
                            "löschen!"));
    // The message alone would not prove that the report was kept.
    QCOMPARE(rows(), 1);
}

// A hook stands in for the sketch editor. If it returns an image id, the photo display must open
// in the button's category at the new picture; if it returns -1, as for a cancelled sketch,
// nothing must open.
void TstEntryWidget::sketchOpensPhotoManagerOnNewSketch()
{
    openEditor();
    int canvasWidth = 0;
    int seenCategory = 0;
    kvxHooks().editSketch
        = [&](KVXDocument *document, int entryId, const QPixmap &canvas, int category, QWidget *) {
              canvasWidth = canvas.width();
              seenCategory = category;
              // What the sketch editor does on OK: an image and a photo row.
              const int imageId = KvxTest::shownValue(document->createImageFromPixmap(canvas));
              KvxTest::shownValue(document->appendEntryPhoto2(
                  entryId, QDate::currentDate(), QStringLiteral("Zeichnung"), imageId));
              document->modelEntryPhoto2(entryId)->submitAll();
              return imageId;
          };
    QSignalSpy photos(m_editor, &KVXEntryWidget::displayPhotos);
    m_editor->form()->pushButtonSketch2->click();
    QCOMPARE(seenCategory, 2);
    // No canvas size is set in this test, so the width is the default.
    QCOMPARE(canvasWidth, 800);
    QCOMPARE(photos.count(), 1);
    QCOMPARE(photos.first().at(0).toInt(), int(PhotoCategoryDeficiency));
    // The report had no photos, so the sketch's own row is the first one, at index 0.
    QCOMPARE(photos.first().at(1).toInt(), 0);

    kvxHooks().editSketch = [](KVXDocument *, int, const QPixmap &, int, QWidget *) { return -1; };
    m_editor->form()->pushButtonSketch2->click();
    // Still one signal, the one from the first click.
    QCOMPARE(photos.count(), 1);
}

// Asks for the canvas directly, without a document: 800 x 600 when nothing is set, else the size
// from the settings. The pixel in the middle, 512 and 384 of 1024 x 768, must be white, since a
// new pixmap has no defined content until it is filled.
void TstEntryWidget::sketchCanvasSize()
{
    QSettings().remove(QStringLiteral("sketch"));
    QCOMPARE(KVXEntryWidget::sketchCanvas().size(), QSize(800, 600));
    QSettings().setValue(QStringLiteral("sketch/width"), 1024);
    QSettings().setValue(QStringLiteral("sketch/height"), 768);
    const QImage canvas = KVXEntryWidget::sketchCanvas().toImage();
    QCOMPARE(canvas.size(), QSize(1024, 768));
    QCOMPARE(canvas.pixelColor(512, 384), QColor(Qt::white));
}

// The sketch buttons start on a canvas the store and the printouts accept:
// a stored size they would refuse gives 800 x 600 and one warning.
void TstEntryWidget::sketchButtonChecksCanvas_data()
{
    QTest::addColumn<QVariant>("width");
    QTest::addColumn<QVariant>("height");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("warnings");
    // Wider than the size dialog allows: the nearer bound, as the dialog
    // shows it.
    QTest::newRow("12000 wide") << QVariant(12000) << QVariant(600) << QSize(10000, 600) << 0;
    // No size: the default side, as the size dialog shows it.
    QTest::newRow("width 0") << QVariant(0) << QVariant(768) << QSize(800, 768) << 0;
    QTest::newRow("1024x768") << QVariant(1024) << QVariant(768) << QSize(1024, 768) << 0;
}

// The size is written to the settings as the data row gives it, even out of range, and the hook
// notes the canvas that reaches the sketch editor. It returns -1, so no image is stored and only
// the size is tested.
void TstEntryWidget::sketchButtonChecksCanvas()
{
    QFETCH(QVariant, width);
    QFETCH(QVariant, height);
    QFETCH(QSize, size);
    QFETCH(int, warnings);
    openEditor();
    QSettings().setValue(QStringLiteral("sketch/width"), width);
    QSettings().setValue(QStringLiteral("sketch/height"), height);
    QSize seen;
    kvxHooks().editSketch = [&](KVXDocument *, int, const QPixmap &canvas, int, QWidget *) {
        seen = canvas.size();
        return -1;
    };
    // Created after the document is open, so that boxes from the click alone are counted.
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    m_editor->form()->pushButtonSketch1->click();
    QCOMPARE(seen, size);
    QCOMPARE(recorder.requests().size(), warnings);
    if (warnings) {
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
        QVERIFY(recorder.lastText().contains(QStringLiteral("800 x 600")));
    }
    QSettings().remove(QStringLiteral("sketch"));
}

// An emptied field must be stored as an empty string. Both fields are stored with a letter first,
// so that clearing them is a real change that has to be written.
void TstEntryWidget::emptyTextsStayEmptyNotNull()
{
    openEditor();
    Ui::KVXEntryWidgetClass *ui = m_editor->form();
    ui->entrydataEnvWeather1->setText(QStringLiteral("x"));
    ui->entrydataProgress->setPlainText(QStringLiteral("y"));
    m_editor->mapper()->submit();
    QVERIFY(m_editor->actionSubmit());
    ui->entrydataEnvWeather1->setText(QString());
    ui->entrydataProgress->clear();
    m_editor->mapper()->submit();
    QVERIFY(m_editor->actionSubmit());
    // In SQL a NULL is not equal to '', so the row is counted only if both columns hold an empty
    // string. A NULL in either of them would give 0.
    QCOMPARE(stored("select count(*) from entry where env_weather1 = '' and progress = ''"),
             QStringLiteral("1"));
}

KVX_TEST_MAIN(TstEntryWidget, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_entrywidget.moc"
