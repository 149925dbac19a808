#include "editor/kvxentrywidget.h"

#include "core/cwjconfig.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxkeysahead.h"
#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxdatawidgetmapper.h"
#include "ui_kvxentrywidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxeditordialogscope.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtypednameoffers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <limits>

namespace {

// The values a new user meets first; the fields show them whole in any font.
const QString TimeSample = QStringLiteral("00:00");
const QString TemperatureSample = QStringLiteral("-00,0");
const QString HumiditySample = QStringLiteral("100");

// Sub-table columns whose cells are edited in a time field with its button.
bool isTimeColumn(const char *field)
{
    static const QByteArrayList times { "timefrom", "timeto", "time", "entry_time", "exit_time" };
    return times.contains(QByteArray(field));
}

void fitLineEdit(QLineEdit *edit, const QString &sample)
{
    edit->setFixedWidth(qMax(edit->minimumWidth(), KVXTextWidth::lineEdit(edit, sample)));
}

} // namespace

// The buttons of a table are made after the whole form, so without an order of
// our own Tab jumps from the first fields into them and skips the rest of the
// day. A table is followed by its own buttons.
void KVXEntryWidget::setReadingTabOrder()
{
    // The weather block is read column by column: the three words of the
    // sky first, then the three measured values.
    QList<QWidget *> order = { ui->entrydataInspectionDate,   ui->entrydataInspectionTimeFrom,
                               ui->entrydataInspectionTimeTo, ui->entrydataEnvWeather1,
                               ui->entrydataEnvWeather2,      ui->entrydataEnvWeather3,
                               ui->entrydataEnvTemperature,   ui->entrydataEnvHumidity,
                               ui->entrydataEnvTime,          ui->entrydataAcceptance,
                               ui->pushButtonPhotos1,         ui->pushButtonSketch1,
                               ui->entrydataProgress,         ui->entrydataSpecialIncident,
                               ui->entrydataAttendees,        ui->entrydataWorkforce };
    QList<QWidget *> chain;
    for (QWidget *widget : order) {
        chain << widget;
        if (auto *view = qobject_cast<KVXTableView *>(widget))
            chain << view->addButton() << view->deleteButton() << view->bigviewButton();
    }
    chain.removeAll(nullptr);
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

bool KVXEntryWidget::isFormButton(const QWidget *widget)
{
    return qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget);
}

// Shift+Tab walks the fields back as Tab walks them on: a table left by Tab
// goes on past the photo and sketch buttons to the next field, so Shift+Tab
// from that field goes back past them into the table, which takes it up at
// its last cell that takes keys. The buttons stay where the mouse and Tab
// from a button find them.
bool KVXEntryWidget::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    if (next || !focus || !isAncestorOf(focus) || isFormButton(focus))
        return QWidget::focusNextPrevChild(next);
    // A cell's editor goes back within its table, as the table decides.
    for (QWidget *up = focus->parentWidget(); up && up != this; up = up->parentWidget()) {
        if (qobject_cast<QAbstractItemView *>(up))
            return QWidget::focusNextPrevChild(next);
    }
    // The chain is a ring through the whole window; the guard only keeps a
    // broken one from looping.
    QWidget *widget = focus;
    for (int guard = 0; guard < 100000; ++guard) {
        widget = widget->previousInFocusChain();
        if (!widget || widget == focus || !isAncestorOf(widget))
            break;
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || !widget->isEnabled()
            || !widget->isVisible() || widget->isAncestorOf(focus))
            continue;
        if (isFormButton(widget))
            continue;
        widget->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

QWidget *KVXEntryWidget::firstFieldOf(QWidget *page) const
{
    // The focus chain holds the reading order set above; the photo, sketch,
    // help and table buttons are no fields.
    for (QWidget *widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus)
            && !widget->focusProxy() && widget->isEnabled() && widget->isVisibleTo(page)
            && !qobject_cast<QPushButton *>(widget) && !qobject_cast<QToolButton *>(widget))
            return widget;
    }
    return nullptr;
}

void KVXEntryWidget::focusFirstField(bool firstPage)
{
    if (firstPage)
        ui->tabWidget->setCurrentIndex(0);
    QWidget *field = firstFieldOf(ui->tabWidget->currentWidget());
    if (!field)
        return;
    field->setFocus(Qt::TabFocusReason);
    // Typing replaces what the field holds, also where the window gets the
    // focus only later and the line would not select its text itself.
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
}

// A page turned while the keyboard was on the form: the keys go on in the
// page now shown, not in a field that a hidden page last had.
void KVXEntryWidget::pageShown(int index)
{
    Q_UNUSED(index)
    QWidget *focus = QApplication::focusWidget();
    if (focus && ui->tabWidget->isAncestorOf(focus) && !qobject_cast<QTabBar *>(focus))
        focusFirstField(false);
}

KVXEntryWidget::KVXEntryWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::KVXEntryWidgetClass)
{
    ui->setupUi(this);
    for (const KVXReportSections::Section &section : KVXReportSections::all()) {
        if (!section.view)
            continue;
        auto *view = findChild<KVXTableView *>(QLatin1String(section.view));
        // Said in every build: a form and a catalogue that drifted apart
        // leave a section without its table, and nothing else would tell.
        if (!view) {
            qCritical("KVXEntryWidget: report section view not found: %s (section %s)",
                      section.view, section.name);
            continue;
        }
        m_subTables << SubTable { view, &section };
    }
    ui->entrydataAcceptance->verticalHeader()->setMinimumSectionSize(17);
    for (QLineEdit *time :
         { ui->entrydataInspectionTimeFrom, ui->entrydataInspectionTimeTo, ui->entrydataEnvTime })
        fitLineEdit(time, TimeSample);
    fitLineEdit(ui->entrydataEnvTemperature, TemperatureSample);
    fitLineEdit(ui->entrydataEnvHumidity, HumiditySample);
    // A label's width from the form is a floor: the layout must not squeeze
    // its text below what the font needs.
    for (QLabel *label : findChildren<QLabel *>()) {
        if (!label->wordWrap() && label->minimumWidth() > 0)
            label->setMinimumWidth(qMin(label->maximumWidth(),
                                        qMax(label->minimumWidth(), label->sizeHint().width())));
    }
    // The date's floor from the form leaves it under its calendar button
    // once the window is narrow; the editor's minimum, which the window
    // keeps, holds the field at its natural width.
    ui->entrydataInspectionDate->setMinimumWidth(
        qMax(ui->entrydataInspectionDate->minimumWidth(),
             ui->entrydataInspectionDate->sizeHint().width()));
    // The form is filled with the keyboard: Tab goes on to the next field even
    // from a free text.
    for (QTextEdit *text : findChildren<QTextEdit *>())
        text->setTabChangesFocus(true);
    setReadingTabOrder();

    QStringList &titles = WjGlobals::entryTabTitles();
    titles.clear();
    for (int i = 0; i < ui->tabWidget->count(); ++i)
        titles << ui->tabWidget->tabText(i);

    updateGui();

    // Each table's add button adds a row to its section of the shown report.
    for (const SubTable &table : subTables()) {
        const int section = KVXReportSections::indexOf(*table.section);
        connect(table.view, &KVXTableView::signalButtonAddClicked, this,
                [this, section] { appendSubTableRow(section); });
    }
    connect(ui->entrydataConstructionMaterialSample, &QCheckBox::stateChanged, this,
            &KVXEntryWidget::slot_entrydataConstructionMaterialSample_stateChanged);
    connect(ui->entrydataPrintNotice, &QCheckBox::stateChanged, this,
            &KVXEntryWidget::slot_entrydataPrintNotice_stateChanged);
    connect(ui->entrydataPrintTelephoneNotice, &QCheckBox::stateChanged, this,
            &KVXEntryWidget::slot_entrydataPrintTelephoneNotice_stateChanged);
    connect(ui->pushButtonSave, &QPushButton::clicked, this, &KVXEntryWidget::actionSubmit);
    connect(ui->entrydataWorkforce, &KVXTableView::mouseClick4TimeRecording, this,
            &KVXEntryWidget::slot_entrydataWorkforce_startTimeRecording);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &KVXEntryWidget::pageShown);

    for (KVXTableView *view : subTableViews()) {
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                              | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
        view->setDragEnabled(true);
        view->setAcceptDrops(true);
        view->setDropIndicatorShown(true);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setKeyStartsRow(true);
    }

    struct LineList
    {
        KVXCompleterLineEdit *field;
        const char *title;
        int column;
    };
    const LineList lines[] = {
        { ui->entrydataEnvWeather1, QT_TR_NOOP("Witterung Bewölkung"), 1 },
        { ui->entrydataEnvWeather2, QT_TR_NOOP("Witterung Niederschlag"), 2 },
        { ui->entrydataEnvWeather3, QT_TR_NOOP("Witterung Wind"), 3 },
    };
    for (const LineList &line : lines) {
        line.field->setCompleterInfo(0, tr(line.title), 14, QString(), line.column);
        line.field->initCompleter();
    }
    struct TextList
    {
        KVXCompleterTextEdit *field;
        int regIdx;
        const char *title;
        int column;
    };
    const TextList texts[] = {
        { ui->entrydataDeficiencies, 2, QT_TR_NOOP("Mängel"), 4 },
        { ui->entrydataProgress, 0, QT_TR_NOOP("Leistungsstand"), 5 },
        { ui->entrydataTests, 3, QT_TR_NOOP("Prüfungen"), 6 },
        { ui->entrydataIntervention, 4, QT_TR_NOOP("Eingriffe"), 7 },
        { ui->entrydataSpecialIncident, 0, QT_TR_NOOP("Vorkommnisse"), 8 },
        { ui->entrydataNotice, 3, QT_TR_NOOP("Notizen"), 9 },
    };
    for (const TextList &text : texts) {
        auto *completer
            = new KVXCompleter(text.regIdx, tr(text.title), 14, QString(), text.column, text.field);
        text.field->setCompleter(completer);
    }

    WjEventsController::instance()->subscribe(this, GotoEntryRow);

    ui->pushButtonSave->setEnabled(false);
    ui->pushButtonSave->hide();
    ui->pushButtonRevert->setEnabled(false);
    ui->pushButtonRevert->hide();
}

KVXEntryWidget::~KVXEntryWidget()
{
    WjEventsController::instance()->unsubscribe(this);
    // The fields go only after this body, with the form already gone. Their
    // going can move the focus (a suggestion popup that was the active
    // window goes with its field), and a field that loses it then must
    // neither commit into the report nor call back into this half-destroyed
    // editor: the mapper and the report's models stop reaching it here.
    if (m_mapper && m_mapper->model())
        disconnect(m_mapper->model(), nullptr, this, nullptr);
    for (KVXTableView *view : subTableViews()) {
        if (KVXSqlTableModel *model = view->sqlModel())
            disconnect(model, nullptr, this, nullptr);
    }
    delete m_mapper;
    m_mapper = nullptr;
    delete ui;
}

QString KVXEntryWidget::tabTitle(int index)
{
    return WjGlobals::entryTabTitle(index);
}

QList<KVXTableView *> KVXEntryWidget::subTableViews() const
{
    QList<KVXTableView *> views;
    for (const SubTable &table : subTables())
        views << table.view;
    return views;
}

QList<KVXSqlTableModel *> KVXEntryWidget::subTableModels(int entryId) const
{
    QList<KVXSqlTableModel *> models;
    if (!m_document)
        return models;
    for (const SubTable &table : subTables())
        models << m_document->modelOfSection(*table.section, entryId);
    return models;
}

int KVXEntryWidget::rowCountAll() const
{
    if (!m_document || !m_document->modelEntryAll())
        return 0;
    return m_document->modelEntryAll()->rowCount(QModelIndex(), true);
}

int KVXEntryWidget::idOfRow(int row) const
{
    if (!m_document || !m_document->modelEntryAll() || row < 0)
        return -1;
    const QVariant id = m_document->modelEntryAll()->fieldData(row, QStringLiteral("id"));
    return id.isValid() ? id.toInt() : -1;
}

void KVXEntryWidget::customEvent(QEvent *event)
{
    if (int(event->type()) != GotoEntryRow)
        return;
    int row = static_cast<WjEvent *>(event)->at(0).toInt();
    // The list was clicked as an edit ended with a name typed into a
    // picker: the offer of "Neu..." came first, and its dialog runs what was
    // queued before it, this switch among them. The report is left once the
    // name is in its row.
    if (KVXTypedNameOffers::isAsking()) {
        KVXTypedNameOffers::whenNotAsking(this, [this, row] {
            QCoreApplication::postEvent(this, new WjEvent(GotoEntryRow, row));
        });
        return;
    }
    // The list follows the editor back after a failed store: the report and
    // its edits stay as they are.
    if (m_dirty && row == m_currentRow && m_submitFailed)
        return;
    // The list selecting the report the editor already shows (it follows the
    // editor after every store): going there again would only reload it.
    if (!m_dirty && row == m_currentRow && m_currentId >= 0 && idOfRow(row) == m_currentId)
        return;
    // A name still waiting to be offered is an edit of the report too.
    if (m_dirty || KVXTypedNameOffers::isWaiting()) {
        // The row names the report the user chose in the list as it was; the
        // store re-reads the list and may re-sort it, so that report is held
        // by its id across the store.
        const int id = idOfRow(row);
        if (!actionAskForSubmit()) {
            // The store failed and the edits stay: the list goes back to this
            // report instead of leaving it.
            if (row != m_currentRow && m_currentRow >= 0)
                WjEventsController::instance()->post(SelectEntryRow, m_currentRow);
            return;
        }
        if (id >= 0) {
            row = m_document->modelEntryAll()->rowById(id);
            gotoAndSelect(row);
            return;
        }
    }
    actionGoto(row, -1);
}

void KVXEntryWidget::setupMapping()
{
    m_mapper->setModel(m_document->modelEntryAll());
    m_mapper->setSubmitPolicy(KVXDataWidgetMapper::AutoSubmit);
    KVXSqlTableModel *model = m_document->modelEntryAll();
    const struct
    {
        const char *field;
        QWidget *widget;
        const char *property;
    } bindings[] = {
        { "inspection_date", ui->entrydataInspectionDate, "date" },
        { "inspection_time_from", ui->entrydataInspectionTimeFrom, "time" },
        { "inspection_time_to", ui->entrydataInspectionTimeTo, "time" },
        { "env_time", ui->entrydataEnvTime, "time" },
        { "env_weather1", ui->entrydataEnvWeather1, "text" },
        { "env_weather2", ui->entrydataEnvWeather2, "text" },
        { "env_weather3", ui->entrydataEnvWeather3, "text" },
        { "env_temperature", ui->entrydataEnvTemperature, "text" },
        { "env_humidity", ui->entrydataEnvHumidity, "text" },
        { "progress", ui->entrydataProgress, "plainText" },
        { "deficiencies", ui->entrydataDeficiencies, "plainText" },
        { "tests", ui->entrydataTests, "plainText" },
        { "interventions", ui->entrydataIntervention, "plainText" },
        { "special_incidents", ui->entrydataSpecialIncident, "plainText" },
        { "notice", ui->entrydataNotice, "plainText" },
        { "construction_material_sample", ui->entrydataConstructionMaterialSample, "checked" },
        { "print_telephone_notice", ui->entrydataPrintTelephoneNotice, "checked" },
        { "print_notice", ui->entrydataPrintNotice, "checked" },
    };
    for (const auto &binding : bindings)
        m_mapper->addMapping(binding.widget, model->fieldIndex(QLatin1String(binding.field)),
                             binding.property);
}

void KVXEntryWidget::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    delete m_mapper;
    m_mapper = new KVXDataWidgetMapper(this);
    m_currentRow = -1;
    m_currentId = -1;
    m_submitFailed = false;
    setupMapping();
    actionToFirst();
}

void KVXEntryWidget::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    // The document is going: whatever could not be stored goes with it.
    m_submitFailed = false;
    actionToInvalid();
    delete m_mapper;
    m_mapper = nullptr;
    m_currentRow = -1;
    m_currentId = -1;
    m_document = nullptr;
    updateGui();
}

void KVXEntryWidget::updateGui()
{
    QString text;
    bool locked = true;
    if (m_mapper && m_document) {
        if (m_currentRow < 0) {
            text = tr("<b>Kein Bericht ausgewählt.</b>");
        } else {
            KVXSqlTableModel *model = m_document->modelEntryAll();
            locked = model->fieldData(m_currentRow, QStringLiteral("locked")).toBool();
            const QString number
                = model->fieldData(m_currentRow, QStringLiteral("number")).toString();
            QDate date = model->fieldData(m_currentRow, QStringLiteral("inspection_date")).toDate();
            text = tr("<b>Baubericht %0 vom %1.</b>")
                       .arg(number, QLocale().toString(date, QLocale::ShortFormat));
        }
    }
    ui->labelEntryInfo->setText(text);
    setEditable(!locked);
    updateWorkforceCount();
}

void KVXEntryWidget::setEditable(bool editable)
{
    WjEventsController::instance()->post(SetEditable, editable);
    QWidget *const widgets[] = {
        ui->entrydataInspectionDate,
        ui->entrydataInspectionTimeFrom,
        ui->entrydataInspectionTimeTo,
        ui->entrydataEnvWeather1,
        ui->entrydataEnvTemperature,
        ui->entrydataEnvWeather2,
        ui->entrydataEnvHumidity,
        ui->entrydataEnvWeather3,
        ui->entrydataEnvTime,
        ui->pushButtonPhotos1,
        ui->entrydataProgress,
        ui->entrydataDeficiencies,
        ui->pushButtonPhotos2,
        ui->pushButtonPhotos3,
        ui->pushButtonPhotos4,
        ui->pushButtonPhotos5,
        ui->pushButtonSketch1,
        ui->pushButtonSketch2,
        ui->pushButtonSketch3,
        ui->entrydataTests,
        ui->entrydataIntervention,
        ui->entrydataSpecialIncident,
        ui->entrydataNotice,
        ui->entrydataConstructionMaterialSample,
        ui->entrydataPrintTelephoneNotice,
        ui->entrydataPrintNotice,
    };
    for (QWidget *widget : widgets)
        widget->setEnabled(editable);
    // A finished report cannot be finished again: its button says so by
    // being greyed out rather than by doing nothing.
    ui->pushButtonFinish->setEnabled(editable);
    for (KVXTableView *view : subTableViews()) {
        view->setDragEnabled(editable);
        view->setAcceptDrops(editable);
        view->setDropIndicatorShown(editable);
        if (editable) {
            view->setEditTriggers(
                QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
            view->setSelectionMode(QAbstractItemView::SingleSelection);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
        } else {
            view->setEditTriggers(QAbstractItemView::AllEditTriggers);
            view->setSelectionMode(QAbstractItemView::NoSelection);
        }
    }
    emit editableChanged(editable);
}

void KVXEntryWidget::updateWorkforceCount()
{
    if (!m_mapper || !m_document || m_currentRow < 0) {
        ui->labelWorkforceCount->clear();
        return;
    }
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(idOfRow(m_currentRow));
    // Counts are 64-bit integers as stored; a sum that would no longer fit
    // shows nothing rather than a wrapped number.
    qint64 sum = 0;
    const int rows = workforce ? workforce->rowCount(QModelIndex(), true) : 0;
    for (int row = 0; row < rows; ++row) {
        const qint64 count = workforce->fieldData(row, QStringLiteral("person_count")).toLongLong();
        if ((count > 0 && sum > std::numeric_limits<qint64>::max() - count)
            || (count < 0 && sum < std::numeric_limits<qint64>::min() - count)) {
            ui->labelWorkforceCount->clear();
            return;
        }
        sum += count;
    }
    ui->labelWorkforceCount->setText(tr("%1 Personen").arg(sum));
}

void KVXEntryWidget::reportStoreFailure(KVXSqlTableModel *model)
{
    const KVXError error
        = model->storeError(tr("Die Änderungen des Berichts konnten nicht gespeichert werden."));
    if (error.isError())
        KVXMessage::showError(nullptr, error);
    else
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Die Änderungen des Berichts konnten nicht gespeichert werden."));
}

bool KVXEntryWidget::actionSubmit()
{
    if (!m_document || !m_mapper)
        return false;
    KVXSqlTableModel *all = m_document->modelEntryAll();
    // The id is taken before the store: the store re-selects the model, and
    // with the list sorted by date an edited date moves the report.
    const int id = m_currentRow >= 0 ? idOfRow(m_currentRow) : -1;
    const int oldRow = m_currentRow;
    m_mapper->submit();
    // A model without pending changes is not stored: storing re-reads every
    // row, which costs the time of a report switch for nothing.
    const bool store = all->isDirty();
    m_storing = true;
    bool ok = !store || all->submitAll();
    m_storing = false;
    if (!ok)
        reportStoreFailure(all);
    if (id >= 0) {
        m_currentRow = all->rowById(id);
        m_currentId = m_currentRow >= 0 ? id : -1;
        for (KVXSqlTableModel *model : subTableModels(id)) {
            if (model->isDirty() && !model->submitAll()) {
                if (ok)
                    reportStoreFailure(model);
                ok = false;
            }
        }
    }
    m_mapper->setCurrentRow(m_currentRow);
    m_submitFailed = !ok;
    m_dirty = !ok;
    updateGui();
    if (m_currentRow != oldRow)
        emit currentRowChanged(m_currentRow);
    // The store re-read the list, which lost its current row: it selects the
    // report again, so that a click or an arrow key moves on from there.
    if (m_currentRow >= 0 && (store || m_currentRow != oldRow))
        selectInListLater();
    return ok;
}

void KVXEntryWidget::actionRevert()
{
    if (!m_document || !m_mapper)
        return;
    if (m_currentRow >= 0) {
        for (KVXSqlTableModel *model : subTableModels(idOfRow(m_currentRow)))
            model->revertAll();
    }
    m_document->modelEntryAll()->revertAll();
    m_mapper->setCurrentRow(m_currentRow);
    m_dirty = false;
    m_submitFailed = false;
    updateGui();
}

bool KVXEntryWidget::actionAskForSubmit()
{
    if (!m_mapper || !m_document || m_currentRow < 0)
        return true;
    // Taking the focus makes the field being edited lose it, which commits
    // its value through the mapper.
    setFocus(Qt::OtherFocusReason);
    // Every way of leaving a report or storing it comes here first (a switch
    // from the list, the date search or the navigation, a new or opened
    // document, the window's close, a printout, the save): a name typed into
    // a picker is offered now, in the row it was typed in, with its report
    // still shown, and stored with it.
    KVXTypedNameOffers::settle();
    // A cell that refused what was typed says so once its commit is over,
    // from the event queue. Whatever the caller does next (a save that takes
    // the document down and up again, a printout, a switch) must come after
    // that word, over the window as the user left it. The refusal goes
    // through the keys' hold (keys typed on are the box's); a picker's
    // question is queued on the application.
    KVXKeysAhead::runQueued();
    QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    if (!m_dirty)
        return true;
    return actionSubmit();
}

bool KVXEntryWidget::keepAtEnd(QStringList *waitingNames)
{
    // The offers go before the focus is taken: the field that loses it may
    // queue one more, which must not come up as a dialog either.
    const auto describe = [this](const KVXTypedNameOffers::Unasked &offer) {
        QString where = offer.cell.isValid()
            ? offer.cell.model()->headerData(offer.cell.column(), Qt::Horizontal).toString()
            : QString();
        if (m_document && m_currentRow >= 0) {
            const QString report = tr("Bericht %1").arg(m_document->entryNumberText(m_currentRow));
            where = where.isEmpty() ? report : where + QStringLiteral(", ") + report;
        }
        return where.isEmpty() ? tr("„%1“").arg(offer.name)
                               : tr("„%1“ (%2)").arg(offer.name, where);
    };
    QStringList names;
    for (const auto &offer : KVXTypedNameOffers::takeUnasked())
        names << describe(offer);
    if (m_mapper && m_document && m_currentRow >= 0)
        setFocus(Qt::OtherFocusReason);
    for (const auto &offer : KVXTypedNameOffers::takeUnasked())
        names << describe(offer);
    // A picker in a window that is not active lost no focus: its name is
    // still only typed. One whose "Neu…" is up is named by that dialog,
    // with what was typed into it.
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *picker = qobject_cast<CWjCompanyComboBox *>(widget);
        const QString typed = picker && !KVXEditorDialogScope::isHeld(picker)
            ? picker->typedName().trimmed()
            : QString();
        if (!typed.isEmpty())
            names << describe({ typed, QPersistentModelIndex() });
    }
    if (waitingNames)
        *waitingNames = names;
    if (!m_mapper || !m_document || m_currentRow < 0)
        return true;
    if (!m_dirty)
        return true;
    return actionSubmit();
}

bool KVXEntryWidget::mayLeaveReport()
{
    if (!m_submitFailed || m_currentRow < 0)
        return true;
    const auto answer
        = KVXMessage::question(this, tr("Änderungen verwerfen"),
                               tr("Die Änderungen des Berichts konnten nicht gespeichert werden.\n"
                                  "Möchten Sie sie verwerfen?"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void KVXEntryWidget::dataChangedHandler(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    auto *model = qobject_cast<KVXSqlTableModel *>(sender());
    if (model && model->tableName() == QLatin1String("entry")
        && (topLeft.row() > m_currentRow || bottomRight.row() < m_currentRow)) {
        updateGui();
        return;
    }
    m_dirty = true;
    updateGui();
}

void KVXEntryWidget::entryModelReset()
{
    // Whoever re-read the all-reports model (a store, a lock, a dialog that
    // stores its edits), the report shown stays the one the editor holds by
    // id: its row, the mapper's row and the list's current row follow it.
    if (!m_document || !m_mapper || m_currentId < 0)
        return;
    const int row = m_document->modelEntryAll()->rowById(m_currentId);
    // A report that went is left to the operation that removed it.
    if (row < 0)
        return;
    const bool moved = row != m_currentRow;
    m_currentRow = row;
    m_mapper->setCurrentRow(row);
    // actionSubmit tells the others itself once everything is stored.
    if (m_storing)
        return;
    if (moved)
        emit currentRowChanged(row);
    selectInListLater();
}

void KVXEntryWidget::selectInListLater()
{
    // The list lost its current row with the re-read. It is told the row the
    // editor holds once the caller is done, not the row of this moment: the
    // caller may still move the editor, and a stale row would move it back.
    if (m_listSyncPending)
        return;
    m_listSyncPending = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            m_listSyncPending = false;
            if (m_document && m_currentRow >= 0)
                WjEventsController::instance()->post(SelectEntryRow, m_currentRow);
        },
        Qt::QueuedConnection);
}

void KVXEntryWidget::rowsChangedHandler()
{
    // A row removed from a sub-table changes no cell, yet it is an edit of the
    // report that a switch would otherwise drop unnoticed.
    m_dirty = true;
    updateGui();
}

void KVXEntryWidget::on_pushButtonRevert_clicked()
{
    if (KVXMessage::question(this, tr("Änderungen verwerfen"),
                             tr("Möchten Sie die Änderungen tatsächlich verwerfen?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::No)
        actionRevert();
}

void KVXEntryWidget::on_pushButtonFinish_clicked()
{
    if (!m_document || !m_mapper || m_currentRow < 0)
        return;
    if (!actionAskForSubmit())
        return;
    KVXSqlTableModel *all = m_document->modelEntryAll();
    // Finishing a finished report again would change nothing: it is refused
    // quietly rather than asked about.
    if (all->fieldData(m_currentRow, QStringLiteral("locked")).toBool())
        return;
    if (KVXMessage::question(this, tr("Bericht abschließen"),
                             tr("Wenn Sie den Bericht abschließen, können Sie keine Änderungen "
                                "mehr daran vornehmen. Fortsetzen?"),
                             QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::No)
        return;
    const int id = m_currentId;
    const KVXError locked = m_document->setEntryLocked(m_currentRow, true);
    if (locked.isError()) {
        KVXMessage::showError(this, locked);
        actionRevert();
        return;
    }
    // The lock is stored; the suffix change re-selected the model.
    const int row = all->rowById(id);
    m_dirty = false;
    if (row != m_currentRow)
        gotoAndSelect(row);
    else {
        m_mapper->setCurrentRow(m_currentRow);
        updateGui();
    }
}

// Switching reports

bool KVXEntryWidget::hasPrevious() const
{
    return m_currentRow >= 0 && m_currentRow > 0;
}

bool KVXEntryWidget::hasNext() const
{
    if (!m_document || m_currentRow < 0)
        return false;
    return m_currentRow < rowCountAll() - 1;
}

void KVXEntryWidget::actionGoto(int row, int tab)
{
    // Showing another report is no edit: the flag ends as it was.
    KVXDocumentModified::Guard keptModified;
    if (!mayLeaveReport()) {
        keptModified.release();
        if (row != m_currentRow && m_currentRow >= 0)
            WjEventsController::instance()->post(SelectEntryRow, m_currentRow);
        return;
    }
    if (m_document && m_currentRow >= 0) {
        const int id = idOfRow(m_currentRow);
        disconnect(m_document->modelEntryAll(), nullptr, this, nullptr);
        for (KVXSqlTableModel *model : subTableModels(id))
            disconnect(model, nullptr, this, nullptr);
        actionRevert();
    }

    const int count = rowCountAll();
    m_currentRow = (m_document && row >= -1 && row < count) ? row : -1;
    m_currentId = idOfRow(m_currentRow);

    if (m_currentRow < 0) {
        for (KVXTableView *view : subTableViews())
            view->setModel(nullptr);
    } else {
        if (m_mapper)
            m_mapper->setCurrentRow(m_currentRow);
        const int id = m_currentId;
        QList<KVXSqlTableModel *> models;
        for (const SubTable &table : subTables()) {
            KVXTableView *view = table.view;
            KVXSqlTableModel *model = m_document->modelOfSection(*table.section, id);
            models << model;
            view->setModel(model);
            view->hideAllColumns();
            for (const KVXReportSections::ShownColumn &column : table.section->shown)
                view->setFieldHidden(QLatin1String(column.field), false);
            const int timeWidth = ui->entrydataEnvTime->width();
            view->setTextsKeptWhole(true);
            for (const KVXReportSections::ShownColumn &column : table.section->shown) {
                view->setFieldWidth(QLatin1String(column.field),
                                    column.fixedWidth ? KVXTableView::Fixed : KVXTableView::Percent,
                                    column.width);
                if (isTimeColumn(column.field))
                    view->setFieldNeed(QLatin1String(column.field), timeWidth);
            }
            view->adjustColumnWidths();
            view->setSortingEnabled(false);
        }
        connect(m_document->modelEntryAll(), &QAbstractItemModel::dataChanged, this,
                &KVXEntryWidget::dataChangedHandler);
        connect(m_document->modelEntryAll(), &QAbstractItemModel::modelReset, this,
                &KVXEntryWidget::entryModelReset);
        for (KVXSqlTableModel *model : models) {
            connect(model, &QAbstractItemModel::dataChanged, this,
                    &KVXEntryWidget::dataChangedHandler);
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    &KVXEntryWidget::rowsChangedHandler);
        }
        for (int i = 0; i < models.size(); ++i)
            connect(
                models.at(i), QOverload<const QModelIndex &>::of(&KVXSqlTableModel::setItemFocus),
                subTables().at(i).view, &QAbstractItemView::setCurrentIndex, Qt::UniqueConnection);
        if (tab >= 1 && tab <= 7)
            ui->tabWidget->setCurrentIndex(tab - 1);
    }
    m_dirty = false;
    m_submitFailed = false;
    updateGui();
    emit currentRowChanged(m_currentRow);
}

void KVXEntryWidget::gotoAndSelect(int row)
{
    actionGoto(row, -1);
    WjEventsController::instance()->post(SelectEntryRow, row);
}

void KVXEntryWidget::actionToFirst()
{
    if (rowCountAll() == 0) {
        actionToInvalid();
        return;
    }
    gotoAndSelect(0);
}

void KVXEntryWidget::actionToLast()
{
    const int count = rowCountAll();
    if (count == 0) {
        actionToInvalid();
        return;
    }
    gotoAndSelect(count - 1);
}

void KVXEntryWidget::actionToNext()
{
    const int count = rowCountAll();
    if (count == 0) {
        actionToInvalid();
        return;
    }
    gotoAndSelect(m_currentRow < 0 ? 0 : qMin(m_currentRow + 1, count - 1));
}

void KVXEntryWidget::actionToPrevious()
{
    const int count = rowCountAll();
    if (count == 0) {
        actionToInvalid();
        return;
    }
    gotoAndSelect(m_currentRow < 0 ? 0 : qMax(m_currentRow - 1, 0));
}

void KVXEntryWidget::actionToInvalid()
{
    actionGoto(-1, -1);
}

int KVXEntryWidget::rowOfNumberText(const QString &numberText, bool last)
{
    int found = -1;
    const int count = rowCountAll();
    for (int row = 0; row < count; ++row) {
        if (m_document->entryNumberText(row) == numberText) {
            found = row;
            if (!last)
                break;
        }
    }
    return found;
}

bool KVXEntryWidget::actionGotoNumber(const QString &number)
{
    if (!m_document)
        return false;
    const int row = rowOfNumberText(number, true);
    if (row < 0)
        return false;
    gotoAndSelect(row);
    return true;
}

bool KVXEntryWidget::actionGotoDate(const QDate &date)
{
    if (!m_document)
        return false;
    KVXSqlTableModel *all = m_document->modelEntryAll();
    const int count = rowCountAll();
    for (int row = 0; row < count; ++row) {
        QDate stored = all->fieldData(row, QStringLiteral("inspection_date")).toDate();
        if (stored == date) {
            gotoAndSelect(row);
            return true;
        }
    }
    return false;
}
