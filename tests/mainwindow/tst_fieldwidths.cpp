// Nothing a new user meets first is cut short on a laptop screen: with the
// desktop's standard font and the window at 1366x768, the day's fields, the
// report tables, the report list, the project data dialog, the search results
// and the time recording show their titles and their default-length values
// whole. Each check asks Qt itself what a text needs (the line edit's own
// scrolling, the header's and the view's size hints), not the program's sums.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentrylistwidget.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxprojectdatawidget.h"
#include "mainwindow/kvxwindowplacement.h"
#include "tests/common/testservices.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// Runs five passes of the event loop, because a layout or resize event handled in one pass can
// post others that the next has to pick up. It waits for no condition, so where a state may take
// longer to arrive, the tests use QTRY_VERIFY first.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Writes the values into one row and submits them. It stops at the first field the model refuses,
// before the submit, so the fields set earlier stay in the model unsubmitted.
bool fill(KVXSqlTableModel *model, int row, const QHash<QString, QVariant> &values)
{
    // A negative row is refused here, which lets callers pass in the result of an append without
    // checking it themselves.
    if (row < 0)
        return false;
    // A QHash has no defined order, so no value may rely on another having been set before it.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!model->setFieldData(row, it.key(), it.value()))
            return false;
    }
    return model->submitAll();
}

// Two reports, each with a text, a machine and a crew that the search finds,
// and a crew row to open the time recording on.
QString makeDocument(const QString &path)
{
    // The document is local and closed again before the path is returned, so a window can open the
    // file afterwards. Every failure returns an empty string, which initTestCase checks.
    KVXDocument document;
    // Only one report is appended, yet the loop below fills rows 0 and 1: the new document brings
    // the first one itself.
    if (KvxTest::shown(document.newDocument()) || KvxTest::shown(document.appendEntry()))
        return QString();
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    for (int row = 0; row < 2; ++row) {
        // The machine and crew models are fetched by the report's id, not by its row number.
        const int id = reports->fieldData(row, QStringLiteral("id")).toInt();
        reports->setFieldData(row, QStringLiteral("progress"), QStringLiteral("Beton eingebaut"));
        // The || chain stops at the first failure, so the crew row is not appended when the
        // machine row could not be stored.
        if (!fill(document.modelEntryEquipment(id),
                  KvxTest::shownValue(document.appendEntryEquipment(id)),
                  { { "equipment", QStringLiteral("Betonpumpe") } })
            || !fill(document.modelEntryWorkforce(id),
                     KvxTest::shownValue(document.appendEntryWorkforce(id)),
                     { { "comment", QStringLiteral("Beton") }, { "person_count", 3 } }))
            return QString();
    }
    // The order matters: the progress texts of both rows are submitted first, then the file is
    // written, and only then is the document closed.
    if (!reports->submitAll() || KvxTest::shown(document.save(path))
        || KvxTest::shown(document.close()))
        return QString();
    return path;
}

// Empty when the line edit shows text whole: with the cursor at the end
// nothing has scrolled, and the end stays clear of a button over the field.
QString lineEditCut(QLineEdit *edit, const QString &text)
{
    // Replaces the text of the field and does not put it back. A caller that needs the old text
    // has to read it first, as projectData does.
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->grab(); // the scroll position is worked out when it paints
    // The cursor rectangle is in the coordinates of the widget, not of the text. Once the field
    // scrolls, the end of the text is drawn further left, and the distance between the two cursor
    // positions falls below the width of the text.
    const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setCursorPosition(text.size());
    edit->grab();
    const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int advance = QFontMetrics(edit->font()).horizontalAdvance(text);
    // One pixel is allowed for rounding. With an advance of 100, a start at 5 and an end at 104
    // give 99 and pass; an end at 103 gives 98 and is reported as scrolled.
    if (end - start < advance - 1)
        return QStringLiteral("%1: \"%2\" scrolls (%3 of %4 px shown, field %5 px)")
            .arg(edit->objectName(), text)
            .arg(end - start)
            .arg(advance)
            .arg(edit->width());
    // Buttons placed inside the field cover text without making it scroll, so they need a check of
    // their own. With a button at x 80, text ending at 80 is already reported, while text ending
    // at 79 is not.
    for (const QToolButton *button : edit->findChildren<QToolButton *>()) {
        if (button->isVisibleTo(edit) && end >= button->x())
            return QStringLiteral(
                       "%1: \"%2\" runs under its button (text ends at %3, button at %4)")
                .arg(edit->objectName(), text)
                .arg(end)
                .arg(button->x());
    }
    return QString();
}

// The visible columns of view that cut their title or their contents, or
// that lie beyond its right edge.
QStringList cutColumns(const QAbstractItemView *view, const QHeaderView *header)
{
    // Three independent checks run on each visible column, so one column can add up to three
    // messages. The header is a separate parameter because QAbstractItemView offers none that
    // tables and trees share.
    QStringList cut;
    for (int column = 0; column < header->count(); ++column) {
        // Hidden sections take no room and show nothing, so they cannot be cut.
        if (header->isSectionHidden(column))
            continue;
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        const int width = header->sectionSize(column);
        // This hint covers the header's title alone; what the cells need is asked of the view
        // further down.
        if (width < header->sectionSizeHint(column))
            cut << QStringLiteral("%1: title needs %2, has %3")
                       .arg(title)
                       .arg(header->sectionSizeHint(column))
                       .arg(width);
        // The view is taken as QAbstractItemView because sizeHintForColumn is public there and
        // protected in QTableView; being virtual, the call still reaches the table's own version.
        // Without rows there is next to nothing to need, and the title decides.
        if (width < view->sizeHintForColumn(column))
            cut << QStringLiteral("%1: values need %2, has %3")
                       .arg(title)
                       .arg(view->sizeHintForColumn(column))
                       .arg(width);
        // Catches columns that are each wide enough but together too wide. In a viewport of 600
        // pixels, a column at 500 may be 100 wide; at 101 it ends at 601 and is reported. The
        // position is relative to the viewport, so it assumes a view not scrolled sideways.
        if (header->sectionViewportPosition(column) + width > view->viewport()->width())
            cut << QStringLiteral("%1: ends at %2 beyond %3")
                       .arg(title)
                       .arg(header->sectionViewportPosition(column) + width)
                       .arg(view->viewport()->width());
    }
    return cut;
}

// Spares table callers from naming the header; a tree has to pass its own to the other overload.
QStringList cutColumns(const QTableView *view)
{
    return cutColumns(view, view->horizontalHeader());
}

} // namespace

// Most tests measure one shared window, which sharedWindow brings back to a known state each time.
// projectDataFirmName and editorInLanguage build their own, because they need a font, language or
// size in force before the window is made; init closes the shared document for them, and
// sharedWindow opens it again when it is next asked for.
class TstFieldWidths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void dayFields_data();
    void dayFields();
    void dayLabels();
    void reportTables_data();
    void reportTables();
    void reportList();
    void projectData_data();
    void projectData();
    void projectDataFirmName_data();
    void projectDataFirmName();
    void searchResults();
    void timeRecording();
    void editorInLanguage_data();
    void editorInLanguage();

private:
    // False when the window is not exposed in time or the document does not open; callers check
    // this before they touch any widget.
    bool openWindow(KVXMainWindow &window, const QSize &size = QSize(1366, 768));
    // The window the tests look at, with the document open and the first
    // page of the report and no search shown, as a new window opens it; null
    // when it could not be opened.
    KVXMainWindow *sharedWindow();

    // The document is only looked at, never saved: one for the whole run.
    QTemporaryDir *m_dir = nullptr;
    // Set once by initTestCase and opened by each window of the run, the shared one and the tests'
    // own.
    QString m_path;
    std::unique_ptr<KVXMainWindow> m_window;
    // The test function that last opened the document in the shared window. Comparing it with the
    // running one tells a further data row from a new function.
    QByteArray m_windowFunction;
};

void TstFieldWidths::initTestCase()
{
    // The standard font of a Debian desktop; the offscreen platform's own is
    // smaller and would hide what a user sees cut.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Cleared first, so that sizes or options left in the settings by an earlier run cannot decide
    // what is measured.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    m_dir = new QTemporaryDir;
    m_path = makeDocument(m_dir->filePath(QStringLiteral("breiten.wj2")));
    // A failure here makes Qt Test skip the test functions, so none of them has to cope with an
    // empty path.
    QVERIFY(!m_path.isEmpty());
}

void TstFieldWidths::cleanupTestCase()
{
    // The window is null when no test asked for it, for instance after a failed initTestCase.
    // Otherwise the document is closed before its window, and both go before the directory that
    // holds the file.
    if (m_window)
        m_window->closeDocument(false);
    m_window.reset();
    delete m_dir;
    m_dir = nullptr;
}

void TstFieldWidths::init()
{
    // The program holds one document at a time: a test with a window of its
    // own finds the shared one's closed.
    const QByteArray function = QTest::currentTestFunction();
    // Goes by function name: a new test that makes its own window has to be added to this
    // condition.
    if (m_window && (function == "projectDataFirmName" || function == "editorInLanguage"))
        m_window->closeDocument(false);
    // Repeated before every data row, since a row may leave stored values behind that would change
    // the sizes in the next one.
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    // editorInLanguage changes the default locale. Setting it again here keeps the values of the
    // other tests German, for example the total that timeRecording formats with QLocale().
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    clearDocumentModified();
}

void TstFieldWidths::cleanup()
{
    // Keeps the document on disk after a failure. The directory serves the whole run, so one
    // failed row is enough to keep it, even if later rows pass.
    if (QTest::currentTestFailed())
        m_dir->setAutoRemove(false);
    clearDocumentModified();
}

bool TstFieldWidths::openWindow(KVXMainWindow &window, const QSize &size)
{
    // Sized before it is shown, so the first layout already happens at the width under test.
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)
        || window.openDocument(m_path, false, true) != KVXMainWindow::DocumentResult::Done)
        return false;
    // Opening fills the views; their layout has to be done before the caller measures anything.
    settle();
    return true;
}

KVXMainWindow *TstFieldWidths::sharedWindow()
{
    // Made on first use, which is after initTestCase has set the font, so the widgets are laid out
    // with it from the start.
    if (!m_window)
        m_window = std::make_unique<KVXMainWindow>();
    KVXMainWindow &window = *m_window;
    // Each test function starts on the document as stored; its rows share
    // what the first one opened.
    if (m_windowFunction != QTest::currentTestFunction() || !window.document()->state_valid()) {
        // Noted before the attempt. If opening fails, the next row of the same function tries
        // again only because the document's state is then checked as well.
        m_windowFunction = QTest::currentTestFunction();
        if (!openWindow(window))
            return nullptr;
    }
    // Earlier rows leave other pages current, and searchResults leaves the dock open. A dock takes
    // width from the editor, so without this the outcome would depend on the order of the tests.
    window.dockWidgetSearch()->hide();
    auto *tabs = window.entryWidget()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    if (tabs)
        tabs->setCurrentIndex(0);
    settle();
    return &window;
}

void TstFieldWidths::dayFields_data()
{
    // The object name of the line edit, by which dayFields looks it up below the entry widget.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("inspection from") << "entrydataInspectionTimeFrom"
                                     << "18:45";
    QTest::newRow("inspection to") << "entrydataInspectionTimeTo"
                                   << "18:45";
    QTest::newRow("time of measuring") << "entrydataEnvTime"
                                       << "18:45";
    QTest::newRow("temperature below zero") << "entrydataEnvTemperature"
                                            << "-12,5";
    QTest::newRow("humidity") << "entrydataEnvHumidity"
                              << "100";
    QTest::newRow("date") << "entrydataInspectionDate"
                          << "28.12.2026";
}

void TstFieldWidths::dayFields()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    // Made before the window is opened, so that a message raised while opening meets the recorder
    // too.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    auto *edit = window.entryWidget()->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // A field on a hidden page need not have its final size. This also holds the fields to the
    // first page, which sharedWindow has made current.
    QVERIFY(edit->isVisible());
    // The test value stays in the field afterwards. The rows of this function share the window,
    // and the next function opens the document afresh.
    const QString cut = lineEditCut(edit, value);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TstFieldWidths::dayLabels()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    QWidget *page = window.entryWidget()->findChild<QWidget *>(QStringLiteral("tabData1"));
    QStringList cut;
    // Collects every label that is too narrow before failing, so one run names them all.
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        // Labels with word wrap may be narrower than their hint, because they break into more
        // lines instead of losing text.
        if (label->isVisible() && !label->wordWrap() && label->width() < label->sizeHint().width())
            cut << QStringLiteral("%1 needs %2, has %3")
                       .arg(label->text())
                       .arg(label->sizeHint().width())
                       .arg(label->width());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TstFieldWidths::reportTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("acceptances") << "entrydataAcceptance";
    QTest::newRow("attendees") << "entrydataAttendees";
    QTest::newRow("workforce") << "entrydataWorkforce";
    QTest::newRow("deficiencies") << "entrydataDfcy";
    QTest::newRow("delays") << "entrydataDelay";
    QTest::newRow("measures") << "entrydataConstructionMeasures";
    QTest::newRow("materials") << "entrydataConstructionMaterial";
    QTest::newRow("deliveries") << "entrydataScheduledDelivery";
    QTest::newRow("machines") << "entrydataEquipment";
}

void TstFieldWidths::reportTables()
{
    QFETCH(QString, table);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    auto *view = window.entryWidget()->findChild<KVXTableView *>(table);
    QVERIFY(view);
    auto *tabs = window.entryWidget()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // Looks for the page that contains the table instead of relying on a fixed index, so the table
    // may move to another page. If no page holds it, the first stays current and the wait below
    // times out.
    for (int page = 0; page < tabs->count(); ++page) {
        if (tabs->widget(page)->isAncestorOf(view))
            tabs->setCurrentIndex(page);
    }
    // The columns get their widths some time after the page is shown. Measuring right after the
    // switch could read widths that are not final.
    QTRY_VERIFY(view->isVisible() && view->layoutDone());
    settle();
    const QStringList cut = cutColumns(view);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TstFieldWidths::reportList()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    KVXTableView *list = window.entryListWidget()->tableView();
    // The list sets its column widths after it is shown, so both conditions are waited for
    // together.
    QTRY_VERIFY(list->isVisible() && list->layoutDone());
    // Both reports are drafts: their numbers carry the longest suffix.
    QCOMPARE(list->model()->rowCount(), 2);
    const QStringList cut = cutColumns(list);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TstFieldWidths::projectData_data()
{
    QTest::addColumn<QString>("field");
    // Used twice: as the text the dialog must show on opening and as the text to measure. An empty
    // value is only compared, and a longer one is measured in its place.
    QTest::addColumn<QString>("value");
    // The texts a new document starts with.
    QTest::newRow("header left") << "lineEditHeadlineLeft"
                                 << "Neues Werkjournal";
    QTest::newRow("footer left") << "lineEditFooterLeft"
                                 << "Tarnholm";
    QTest::newRow("footer centre") << "lineEditFooterCenter"
                                   << "Werkjournal";
    QTest::newRow("footer right") << "lineEditFooterRight"
                                  << "www.tarnholm.example";
    QTest::newRow("header centre, empty") << "lineEditHeadlineCenter"
                                          << "";
    QTest::newRow("header right, empty") << "lineEditHeadlineRight"
                                         << "";
}

void TstFieldWidths::projectData()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    // The handler only gathers results, and the checks follow once the dialog is closed. A failing
    // QVERIFY inside it would return from the handler alone, before reject, and leave the modal
    // dialog open.
    QString shown;
    QStringList cut;
    bool seen = false;
    // Has to be set up before the action is triggered, since the dialog is worked on while it is
    // open and the results are read directly after the trigger.
    KvxTest::whenModal<KVXProjectDataWidget>([&](KVXProjectDataWidget *dialog) {
        seen = true;
        settle();
        auto *edit = dialog->findChild<QLineEdit *>(field);
        // Read before lineEditCut overwrites the field.
        shown = edit->text();
        // An empty field takes the longest of the others.
        cut << lineEditCut(edit, value.isEmpty() ? QStringLiteral("www.tarnholm.example") : value);
        auto *print = dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEmptyCategories"));
        if (print->width() < print->sizeHint().width())
            cut << QStringLiteral("%1 needs %2, has %3")
                       .arg(print->objectName())
                       .arg(print->sizeHint().width())
                       .arg(print->width());
        auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // The company tables are on the second page and get their final widths only once it is
        // shown.
        tabs->setCurrentIndex(1);
        settle();
        for (const char *name : { "tableViewCompanies1", "tableViewCompanies2" })
            cut << cutColumns(dialog->findChild<QTableView *>(QLatin1String(name)));
        // lineEditCut returns an empty string when all is well, and that string was added to the
        // list as an entry. Left in, a list with one empty entry would not count as empty and the
        // test would fail.
        cut.removeAll(QString());
        // Closes the dialog, so that the trigger below can return and the texts typed for
        // measuring are not accepted.
        dialog->reject();
    });
    window.findChild<QAction *>(QStringLiteral("actionSettingsProjectData"))->trigger();
    QVERIFY(seen);
    QCOMPARE(shown, value);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TstFieldWidths::projectDataFirmName_data()
{
    QTest::addColumn<QString>("firm");
    // True adds a street, postal code, town, telephone and email, which compete with the firm name
    // for the width of the table.
    QTest::addColumn<bool>("fullAddress");
    const QString longFirm
        = QStringLiteral("Hoch- und Tiefbau Gebrüder Steinmetz-Oberhuber GmbH & Co. KG");
    QTest::newRow("28 characters") << QStringLiteral("Hoch- und Tiefbau Maier GmbH") << false;
    QTest::newRow("60 characters") << longFirm << false;
    // More than the screen holds: the list scrolls rather than cut.
    QTest::newRow("60 characters beside a full address") << longFirm << true;
}

// The dialog takes the width a long firm name needs, as far as the screen
// goes, and stays on the screen; every stored value shows whole.
void TstFieldWidths::projectDataFirmName()
{
    QFETCH(QString, firm);
    QFETCH(bool, fullAddress);
    // The offscreen screen is 800 pixels wide; with a small font the
    // dialog's minimum leaves room on it to grow into, as a laptop's
    // 1366 pixels do with the desktop's font.
    struct FontKept
    {
        // Restores the font on every way out, including the return of a failed QVERIFY. It is
        // declared before the window and therefore destroyed after it.
        QFont font = QApplication::font();
        ~FontKept() { QApplication::setFont(font); }
    } kept;
    // Set before the window is made, so both the window and its dialog are laid out with the small
    // font.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QVERIFY(openWindow(window));
    KVXDocument *document = window.document();
    const int row = KvxTest::shownValue(document->appendCompany2());
    QMap<QString, QString> values { { QStringLiteral("company"), firm } };
    if (fullAddress) {
        values.insert(QStringLiteral("street"), QStringLiteral("Industriestraße 117"));
        values.insert(QStringLiteral("plz"), QStringLiteral("83022"));
        values.insert(QStringLiteral("city"), QStringLiteral("Rosenheim"));
        values.insert(QStringLiteral("telephone"), QStringLiteral("08031 4567890"));
        values.insert(QStringLiteral("email"), QStringLiteral("info@steinmetz-oberhuber.de"));
    }
    // The firm is stored in the document before the dialog opens, because the dialog has to find
    // the long name when it works out its width.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        QVERIFY(document->modelCompany2()->setFieldData(row, it.key(), it.value()));
    QVERIFY(document->modelCompany2()->submitAll());

    QStringList cut;
    int shown = 0;
    int needed = 0;
    QRect frame;
    QRect area;
    int minimum = 0;
    KvxTest::whenModal<KVXProjectDataWidget>([&](KVXProjectDataWidget *dialog) {
        settle();
        dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        settle();
        auto *view = dialog->findChild<KVXTableView *>(QStringLiteral("tableViewCompanies2"));
        const int column = view->fieldIndex("company");
        shown = view->columnWidth(column);
        // The call goes through the base class, where sizeHintForColumn is public; the table's own
        // version still answers.
        needed = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column);
        // Checks only the columns filled for this row, so a failure names the value that does not
        // fit.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const int c = view->fieldIndex(it.key().toLatin1().constData());
            const int need = static_cast<QAbstractItemView *>(view)->sizeHintForColumn(c);
            if (view->columnWidth(c) < need)
                cut << QStringLiteral("%1 needs %2, has %3")
                           .arg(it.key())
                           .arg(need)
                           .arg(view->columnWidth(c));
        }
        // The frame geometry includes the window's border and title bar, which have to be on the
        // screen as well. It is read before reject, while the dialog is still shown.
        frame = dialog->frameGeometry();
        area = dialog->screen()->availableGeometry();
        minimum = dialog->minimumWidth();
        dialog->reject();
    });
    window.findChild<QAction *>(QStringLiteral("actionSettingsProjectData"))->trigger();
    // Without the dialog, shown and needed would both still be 0 and the comparison below would
    // pass with nothing measured.
    QVERIFY(needed > 0);
    // Guards the meaning of the test: if the minimum already filled the screen, for example 800 of
    // 800 pixels, a wide enough column would not show that the dialog had grown.
    QVERIFY2(minimum < area.width(), "the dialog has no room to grow on this screen");
    // The firm name is also among the columns in cut, but this message adds the widths of the
    // dialog and the screen, which tell whether there was room left.
    QVERIFY2(shown >= needed,
             qPrintable(QStringLiteral("firm name needs %1, has %2; dialog %3 wide of %4")
                            .arg(needed)
                            .arg(shown)
                            .arg(frame.width())
                            .arg(area.width())));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    QVERIFY2(area.contains(frame),
             qPrintable(QStringLiteral("dialog at %1,%2 %3x%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())));
    // Frees the document for the next window, because the program holds one at a time.
    window.closeDocument(false);
}

void TstFieldWidths::searchResults()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    // sharedWindow has just hidden the dock, so it is shown again here, after that call.
    window.dockWidgetSearch()->show();
    QWidget *search = window.dockWidgetSearch()->widget();
    QTRY_VERIFY(search->isVisible());
    search->findChild<QLineEdit *>(QStringLiteral("lineEditSearchText"))->setText("Beton");
    search->findChild<QPushButton *>(QStringLiteral("pushButtonSearch"))->click();
    auto *tree = search->findChild<QTreeWidget *>(QStringLiteral("treeWidgetResult"));
    // One entry for each report: makeDocument put "Beton" into both. The count is read straight
    // after the click, so the results must be there when it returns.
    QCOMPARE(tree->topLevelItemCount(), 2);
    // Collapsed children do not count towards the width a column asks for, so the longer section
    // names would go unmeasured.
    tree->expandAll();
    settle();
    QStringList found;
    // The first report is enough, as makeDocument fills both alike.
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        found << tree->topLevelItem(0)->child(i)->text(0);
    // The longest section name below its report.
    QVERIFY2(found.contains(QStringLiteral("Geräte und Maschinen")), qPrintable(found.join(',')));
    // The tree's header is passed explicitly, since the short overload takes tables only.
    const QStringList cut = cutColumns(tree, tree->header());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TstFieldWidths::timeRecording()
{
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow *shared = sharedWindow();
    QVERIFY(shared);
    KVXMainWindow &window = *shared;
    auto *crews
        = window.entryWidget()->findChild<KVXTableView *>(QStringLiteral("entrydataWorkforce"));
    auto *tabs = window.entryWidget()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // The crew table has to be on the current page, or the click further down would not reach it.
    tabs->setCurrentIndex(1);
    QTRY_VERIFY(crews->isVisible() && crews->layoutDone());
    QCOMPARE(crews->model()->rowCount(), 1);

    QStringList empty;
    QStringList withRow;
    QString total;
    bool seen = false;
    KvxTest::whenModal<KVXTimeRecordingWidget>([&](KVXTimeRecordingWidget *dialog) {
        seen = true;
        settle();
        auto *view = dialog->findChild<KVXTableView *>(QStringLiteral("tableViewTimeRecording"));
        // Measured before a row is added, because the table without rows has no row header taking
        // width from the columns.
        empty = cutColumns(view);
        // The first row brings the row header: the columns must still fit.
        view->addButton()->click();
        settle();
        QSqlTableModel *rows = view->sqlModel();
        // The row just added is taken to be the last one.
        const int last = rows->rowCount() - 1;
        // Wide but consistent values: 12 people from 6:45 to 18:45 are 12 hours each, together
        // 144.
        rows->setData(rows->index(last, rows->fieldIndex("person_count")), 12);
        rows->setData(rows->index(last, rows->fieldIndex("time_from")), QTime(6, 45));
        rows->setData(rows->index(last, rows->fieldIndex("time_to")), QTime(18, 45));
        rows->setData(rows->index(last, rows->fieldIndex("hours")), 144.0);
        settle();
        withRow = cutColumns(view);
        // Scaled to any width the columns fill the table exactly: rounded one
        // by one, some widths would add up past it.
        const int narrowest = dialog->width();
        // Twelve neighbouring widths, since rounding errors change from pixel to pixel. From 700
        // the loop would try 700 to 711, and each failure names the width at which it occurred.
        for (int width = narrowest; width < narrowest + 12; ++width) {
            dialog->resize(width, dialog->height());
            settle();
            for (const QString &cut : cutColumns(view))
                withRow << QStringLiteral("at %1 px: %2").arg(width).arg(cut);
        }
        // The default locale is the German one set by init, so the field is measured with
        // "1.234,50", thousands separator included.
        total = lineEditCut(dialog->findChild<QLineEdit *>(QStringLiteral("totalHours")),
                            QLocale().toString(1234.5, 'f', 2));
        dialog->reject();
    });
    // The dialog is opened by a click on the number of people in the crew's row, so the cell's
    // position has to be worked out first.
    const QModelIndex cell = crews->model()->index(0, crews->fieldIndex("person_count"));
    QTest::mouseClick(crews->viewport(), Qt::LeftButton, {}, crews->visualRect(cell).center());
    // Waited for, as the dialog need not have opened by the time the click returns. The three
    // results below are filled by the handler.
    QTRY_VERIFY(seen);
    QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QStringLiteral("; "))));
    QVERIFY2(withRow.isEmpty(), qPrintable(withRow.join(QStringLiteral("; "))));
    QVERIFY2(total.isEmpty(), qPrintable(total));
}

void TstFieldWidths::editorInLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QSize>("windowSize");
    const QLocale german(QLocale::German, QLocale::Germany);
    // Longer day names and dates widen the docks beside the editor.
    const QLocale french(QLocale::French, QLocale::France);
    // A first start sizes the window by a share of the screen.
    const QSize firstStart = shareOfDesktop(QSize(1366, 768), 90, 90);
    QTest::newRow("German, first start") << german << firstStart;
    QTest::newRow("French, first start") << french << firstStart;
    QTest::newRow("French, whole screen") << french << QSize(1366, 768);
}

// Whatever room the docks beside it take in a language, the report editor
// keeps what its labels and the date field need, on every page.
void TstFieldWidths::editorInLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QSize, windowSize);
    // Locale and language setting both come before the window is made, so its widgets are built in
    // that language. init puts the German ones back before the next row.
    QLocale::setDefault(locale);
    QSettings().setValue(QStringLiteral("language"), int(locale.language()));
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    QVERIFY(openWindow(window, windowSize));
    // What the program does at a first start, on a screen of that size.
    KVXWindowPlacement::makeRoomForLayout(&window, QRect(QPoint(), QSize(1366, 768)));
    settle();
    KVXEntryWidget *editor = window.entryWidget();
    auto *tabs = editor->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QVERIFY(tabs);
    QStringList cut;
    // Each page is made current in turn, because labels on the other pages are not visible and
    // would be skipped by the check.
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        settle();
        for (const QLabel *label : tabs->widget(page)->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->wordWrap()
                && label->width() < label->sizeHint().width())
                cut << QStringLiteral("%1 \"%2\" needs %3, has %4")
                           .arg(tabs->tabText(page), label->text())
                           .arg(label->sizeHint().width())
                           .arg(label->width());
        }
    }
    // The date field is on the first page and is measured there, after the loop has ended on the
    // last one.
    tabs->setCurrentIndex(0);
    settle();
    auto *date = editor->findChild<KVXDateEdit *>(QStringLiteral("entrydataInspectionDate"));
    QVERIFY(date);
    // A late date in December, where day and month have two digits each; the field formats it
    // itself, so the text measured is the one it would show in this row's language.
    date->setDate(QDate(2026, 12, 28));
    // Two separate demands: the width the widget asks for as a whole, and below it whether this
    // very date scrolls or runs under the button.
    if (date->width() < date->sizeHint().width())
        cut << QStringLiteral("date field needs %1, has %2")
                   .arg(date->sizeHint().width())
                   .arg(date->width());
    const QString dateCut = lineEditCut(date, date->text());
    // Only a real message is added, so the list stays empty when nothing is cut and needs no
    // clearing up as in projectData.
    if (!dateCut.isEmpty())
        cut << dateCut;
    // The widths of editor and window are added to the message, as they show whether the editor
    // was squeezed below its minimum.
    QVERIFY2(cut.isEmpty(),
             qPrintable(cut.join(QStringLiteral("; "))
                        + QStringLiteral(" (editor %1 of its minimum %2, window %3)")
                              .arg(editor->width())
                              .arg(editor->minimumSizeHint().width())
                              .arg(window.width())));
    // The document is closed before the local window is destroyed, so the next row can open it in
    // a window of its own.
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstFieldWidths, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_fieldwidths.moc"
