/*
 * Edits a document's project data: texts, ticks, three addresses, two company lists and the
 * formats in which companies are written out. The form is filled from project row 1 by
 * actionRevert() and stored by actionSubmit(), which the dialog's rejected and accepted signals
 * call. The company lists work directly on the document's models, and removed companies are
 * remembered until their removal is in the file. Format changes take effect program-wide at once,
 * but reach the settings only with OK and are read back on cancel. slotDocumentOpened() has to
 * come before any editing, since the form is disabled without a document.
 */
#include "mainwindow/kvxprojectdatawidget.h"

#include "core/companyoutputformat.h"
#include "core/cwjsettings.h"
#include "core/kvxchangedflag.h"
#include "core/kvxdialogedits.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/allcompanymodel.h"
#include "document/kvxdocument.h"
#include "document/kvxprojecttablemodel.h"
#include "document/kvxsqltablemodel.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "mainwindow/kvxwindowplacement.h"
#include "ui_kvxprojectdatawidget.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanytableview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPair>
#include <QScrollBar>
#include <QVector>

namespace {

// The two roles are declared in separate classes and nothing else ties them together. If only one
// is changed, the build stops here, instead of the pickers silently failing to find names.
static_assert(AllCompanyModel::NamesRole == CWjCompanyComboBox::NamesRole,
              "the address pickers find a company by the names its model gives");

const QString GeometryKey = QStringLiteral("Geometries/ProjectData/Geometry");
// A firm's name is what a company list is read by: it may take half the list.
const int CompanyValuesLimitDivisor = 2;

// Share of the list's width for a column without a stored width. With eleven company columns the
// shares add up to 100: ten at 9 and the firm's name at 10.
int defaultPercent(int field)
{
    return companyFieldNames().at(field) == QLatin1String("company") ? 10 : 9;
}

// Changes which rows a company list shows. Changing the filter first stores pending edits; if that
// fails, the filter stays as it was and the failure is only logged. A missing model is skipped, so
// this may be called without a document.
void setCompanyRows(KVXSqlTableModel *model, KVXSqlTableModel::CompanyRows rows)
{
    if (model && !model->showCompanyRows(rows))
        qWarning("KVXProjectDataWidget: company list kept unfiltered, its edits could not be "
                 "stored: %s",
                 qPrintable(model->lastErrorText()));
}

} // namespace

KVXProjectDataWidget::KVXProjectDataWidget(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , m_ui(new Ui::KVXProjectDataWidgetClass)
{
    // Besides building the form, setupUi() connects the slots named after an object and its
    // signal, such as on_pushButtonOk_clicked(). Those connections do not appear below, and
    // renaming such a widget or slot would break them.
    m_ui->setupUi(this);
    // The company picker unfolds its list when shown in a cell. Here it is
    // shown with the form, and its list would take the keys meant for the
    // project's name, the field that has them: folded, it picks by letters.
    // A tick leaves the keyboard on its box: the letters typed on at once
    // are meant for the address it has just opened.
    for (CWjCompanyComboBox *picker : addressPickers()) {
        picker->setOpensOnShow(false);
        addressTick(picker)->installEventFilter(this);
    }
    setEnabled(false);
    // Widths read from a settings file reach the lists when they next show.
    KVXChangedFlag *widthsImported = KVXExchangeSettingsDialog::companyColumnWidthsImported();
    // Only notes that new widths have arrived; showEvent() applies them. A change to false is
    // ignored, so clearing the shared flag here sets nothing off again.
    connect(widthsImported, &KVXChangedFlag::changed, this, [this, widthsImported](bool imported) {
        if (!imported)
            return;
        m_storedWidthsImported = true;
        widthsImported->clear();
    });
    // The header and footer fields show the texts of a new document whole.
    const QList<QLineEdit *> pageTexts { m_ui->lineEditHeadlineLeft,  m_ui->lineEditHeadlineCenter,
                                         m_ui->lineEditHeadlineRight, m_ui->lineEditFooterLeft,
                                         m_ui->lineEditFooterCenter,  m_ui->lineEditFooterRight };
    // All six fields get the same width, that of the widest text, measured with the first field.
    int pageTextWidth = 0;
    for (const QString &text :
         { KVXDocument::tr("Neues Werkjournal"), KVXDocument::tr("Tarnholm"),
           KVXDocument::tr("Werkjournal"), KVXDocument::tr("www.tarnholm.example") })
        pageTextWidth = qMax(pageTextWidth, KVXTextWidth::lineEdit(pageTexts.first(), text));
    for (QLineEdit *edit : pageTexts)
        edit->setMinimumWidth(pageTextWidth);
    m_ui->tableViewCompanies1->setSortingEnabled(true);
    m_ui->tableViewCompanies2->setSortingEnabled(true);

    const QIcon ok(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png"));
    m_ui->pbPrint->setIcon(ok);
    m_ui->pushButtonOk->setIcon(ok);
    m_ui->pushButtonCancel->setIcon(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")));
    const QIcon defaults(
        QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-standardeinstellungen.png"));
    m_ui->pbFormat2Defaults->setIcon(defaults);
    m_ui->pbFormat1Defaults->setIcon(defaults);

    CWjSettings settings;
    QVariant geometry;
    // Without a stored geometry the dialog keeps the size from the form.
    if (settings.readValue(GeometryKey, geometry))
        restoreGeometry(geometry.toByteArray());

    // accept() and reject() thus do the storing and the undoing by themselves, before exec()
    // returns. The window's close button uses neither, see closeEvent().
    connect(this, &QDialog::accepted, this, &KVXProjectDataWidget::actionSubmit);
    connect(this, &QDialog::rejected, this, &KVXProjectDataWidget::actionRevert);
    connect(m_ui->pbPrint, &QPushButton::clicked, this, &KVXProjectDataWidget::sl_printProjectData);
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this,
            &KVXProjectDataWidget::slot_tabChanged);

    // The output formats: this first read gives the program-wide values
    // their values for the run.
    readCompanyOutputFormat2Settings();
    readCompanyOutputFormat1Settings();
    // The position in this list is the field's id: 0 is the empty choice, 4 the firm. The boxes
    // hand their index on unchanged, and the sample texts in initFormatExampleTexts() follow the
    // same order, so all of them have to be changed together.
    const QStringList fields { tr("- leer -"), tr("Typ") + QLatin1Char('/') + tr("Gewerk"),
                               tr("Vorname"),  tr("Nachname"),
                               tr("Firma"),    tr("Straße"),
                               tr("PLZ"),      tr("Stadt"),
                               tr("Telefon"),  tr("Fax"),
                               tr("Handy"),    tr("E-Mail") };
    for (QComboBox *box : { m_ui->cbxFormat2Field1, m_ui->cbxFormat2Field2, m_ui->cbxFormat2Field3,
                            m_ui->cbxFormat2Field4, m_ui->cbxFormat1Field1, m_ui->cbxFormat1Field2,
                            m_ui->cbxFormat1Field3 })
        box->addItems(fields);
    syncFormatWidgets();

    // The boxes are connected only after they were filled and set. Adding entries to an empty box
    // selects entry 0, and a slot connected by then would store that over the values just read.
    const auto selector = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_ui->cbxFormat2Field1, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx1);
    connect(m_ui->cbxFormat2Field2, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx2);
    connect(m_ui->cbxFormat2Field3, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx3);
    connect(m_ui->cbxFormat2Field4, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx4);
    connect(m_ui->chbxFormat2Field3InBrackets, &QCheckBox::stateChanged, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat2Field3InBrackets);
    connect(m_ui->chbxFormat2Field4InBrackets, &QCheckBox::stateChanged, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat2Field4InBrackets);
    connect(m_ui->cbxFormat1Field1, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat1FieldIdx1);
    connect(m_ui->cbxFormat1Field2, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat1FieldIdx2);
    connect(m_ui->cbxFormat1Field3, selector, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat1FieldIdx3);
    connect(m_ui->chbxFormat1Field2InBrackets, &QCheckBox::stateChanged, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat1Field2InBrackets);
    connect(m_ui->chbxFormat1Field3InBrackets, &QCheckBox::stateChanged, this,
            &KVXProjectDataWidget::slot_updateCompanyOutputFormat1Field3InBrackets);
    updateFormat2Example();
    updateFormat1Example();
}

KVXProjectDataWidget::~KVXProjectDataWidget()
{
    delete m_ui;
}

// 0 and 1 open the first two pages; any other value opens the third.
void KVXProjectDataWidget::setCurrentTab(int tab)
{
    m_ui->tabWidget->setCurrentIndex(tab == 0 ? 0 : tab == 1 ? 1 : 2);
}

// --- document ---------------------------------------------------------------

void KVXProjectDataWidget::slotDocumentOpened(KVXDocument *document)
{
    // Binds the form to the document. The views get their models first, then the list of all
    // companies is built for the address boxes, and only then does actionRevert() fill the fields,
    // because it looks up the addresses in that list. The form is enabled last.
    m_document = document;
    bindCompanyList(m_ui->tableViewCompanies1, document->modelCompany1(),
                    WjKey::Company1ColumnWidths);
    bindCompanyList(m_ui->tableViewCompanies2, document->modelCompany2(),
                    WjKey::Company2ColumnWidths);
    m_modelCompany1 = document->modelCompany1();
    m_modelCompany2 = document->modelCompany2();
    // Made anew for each document and deleted in slotDocumentClosed().
    m_allCompanyModel = new AllCompanyModel(this);
    // A company added to a list is offered before OK stores it.
    m_allCompanyModel->followLists({ m_modelCompany1, m_modelCompany2 });
    for (QComboBox *box : addressBoxes()) {
        box->setModel(m_allCompanyModel);
        box->setModelColumn(1);
    }
    actionRevert();
    setEnabled(true);
}

void KVXProjectDataWidget::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    m_document = nullptr;
    // The ids belong to the document being closed and must not be applied to the next one.
    m_removedCompanyIds.clear();
    m_modelCompany1 = nullptr;
    m_modelCompany2 = nullptr;
    setEnabled(false);
    // The models are taken out of the views, so that the lists hold nothing of the closed
    // document.
    m_ui->tableViewCompanies1->setModel(nullptr);
    m_ui->tableViewCompanies2->setModel(nullptr);
    for (QLineEdit *edit :
         { m_ui->lineEditProjectname, m_ui->lineEditProjectNumber, m_ui->lineEditHeadlineLeft,
           m_ui->lineEditHeadlineCenter, m_ui->lineEditHeadlineRight, m_ui->lineEditFooterLeft,
           m_ui->lineEditFooterCenter, m_ui->lineEditFooterRight })
        edit->setText(QString());
    m_ui->te_projectaddress->setPlainText(QString());
    m_ui->te_projectdescription->setPlainText(QString());
    // Only the ticks whose names begin with "cb_" are cleared. The bracket ticks of the output
    // formats are left out: clearing them would run their slots and change the program-wide
    // formats.
    for (QCheckBox *box : findChildren<QCheckBox *>()) {
        if (box->objectName().startsWith(QLatin1String("cb_")))
            box->setChecked(false);
    }
    delete m_allCompanyModel;
    m_allCompanyModel = nullptr;
}

// Prepares one company list: hides the technical columns, sets the column widths and works out the
// least width at which every title can be read. A null model only empties the view.
void KVXProjectDataWidget::bindCompanyList(KVXCompanyTableView *view, KVXSqlTableModel *model,
                                           const QString &key)
{
    view->setModel(model);
    if (!model)
        return;
    view->setFieldHidden(QStringLiteral("id"), true);
    view->setFieldHidden(QStringLiteral("category"), true);
    // The dialog asks itself, with the reports that name the company.
    view->setConfirmDelete(false);
    // With defaults, so that columns without a stored width get their share too.
    applyStoredWidths(view, key, true);
    // Every title and the kinds of a new document's first rows whole: the
    // list is at least as wide as all of them together.
    int typeNeed = 0;
    for (const QString &type : KVXDocument::fixedCompanyTypes())
        typeNeed = qMax(typeNeed, KVXTextWidth::cell(view, type));
    view->setTextsKeptWhole(true);
    view->setContentsLimitDivisor(CompanyValuesLimitDivisor);
    view->setScrollsForWholeValues(true);
    view->setFieldNeed(QStringLiteral("type"), typeNeed);
    // Adds up the titles of the visible columns. The type column counts with the wider of its
    // title and its longest fixed kind: a title of 60 and a kind of 90 add 30 more, while a title
    // of 100 adds nothing.
    int needed = 0;
    for (int column = 0; column < view->horizontalHeader()->count(); ++column) {
        if (!view->isColumnHidden(column))
            needed += KVXTextWidth::section(view->horizontalHeader(), column);
    }
    needed += qMax(
        0, typeNeed - KVXTextWidth::section(view->horizontalHeader(), view->fieldIndex("type")));
    // Leaves room for row numbers of three digits, even while the list is still short.
    const int rowHeader = qMax(view->verticalHeader()->sizeHint().width(),
                               KVXTextWidth::cell(view, QStringLiteral("000")));
    view->setMinimumWidth(needed + rowHeader + view->verticalScrollBar()->sizeHint().width()
                          + 2 * view->frameWidth() + 5);
    view->adjustColumnWidths();
    // 0 stands for "not fitted yet", so fitCompanyColumns() fits the list the next time it is
    // visible.
    view->setProperty("kvxFittedWidth", 0);
    view->setSortingEnabled(true);
}

// Sets the column widths from the settings and tells whether any were stored. If none were and
// withDefaults is false, the view is not touched. With 120, 80 and 80 stored, the first three
// columns become fixed at these widths and the others share by percent; a stored but empty list
// gives every column its share.
bool KVXProjectDataWidget::applyStoredWidths(KVXCompanyTableView *view, const QString &key,
                                             bool withDefaults)
{
    CWjSettings settings;
    QVariant stored;
    const bool present = settings.readValue(key, stored);
    const QList<int> widths = present ? stringListToIntList(stored.toStringList()) : QList<int>();
    if (!present && !withDefaults)
        return false;
    // The company columns shown in the lists, in table order.
    for (int field = 0; field < companyFieldNames().size(); ++field) {
        const QString &name = companyFieldNames().at(field);
        // A shorter stored list leaves its missing columns to the default
        // share of the width.
        if (field < widths.size())
            view->setFieldWidth(name, KVXTableView::Fixed, widths.at(field));
        else
            view->setFieldWidth(name, KVXTableView::Percent, defaultPercent(field));
    }
    return present;
}

void KVXProjectDataWidget::saveGeometrySettings()
{
    CWjSettings settings;
    settings.writeValue(GeometryKey, saveGeometry());
    const QPair<KVXCompanyTableView *, QString> lists[]
        = { { m_ui->tableViewCompanies1, WjKey::Company1ColumnWidths },
            { m_ui->tableViewCompanies2, WjKey::Company2ColumnWidths } };
    for (const auto &list : lists) {
        QHeaderView *header = list.first->horizontalHeader();
        QList<int> widths;
        if (list.first->model()) {
            // Starts at section 2, so that the first stored width belongs to the first name in
            // companyFieldNames(), as applyStoredWidths() reads it back. The sections before that
            // are not stored.
            for (int section = 2; section < header->count(); ++section)
                widths << header->sectionSize(section);
        }
        settings.writeValue(list.second, intListToStringList(widths));
    }
}

// --- filters ----------------------------------------------------------------

void KVXProjectDataWidget::setLiveFilters()
{
    // The filter for working in the dialog: exec() sets it on opening, and sl_printProjectData()
    // sets it again after storing.
    setCompanyRows(m_modelCompany1, KVXSqlTableModel::CompanyRows::Listed);
    setCompanyRows(m_modelCompany2, KVXSqlTableModel::CompanyRows::Listed);
}

void KVXProjectDataWidget::setNormalFilters()
{
    // The filter for the time outside the dialog, which lets the frozen copies through as well.
    // Loading, storing and closing all put it back, since the document's models are shared with
    // the rest of the program.
    setCompanyRows(m_modelCompany1, KVXSqlTableModel::CompanyRows::WithFrozenCopies);
    setCompanyRows(m_modelCompany2, KVXSqlTableModel::CompanyRows::WithFrozenCopies);
}

// --- load and store ---------------------------------------------------------

namespace {

// Ties a line edit to its column in the project row. Through the table below, loading, storing and
// the search for unsaved edits cover the same fields, so a new field needs just one more entry.
struct TextField
{
    QLineEdit *Ui::KVXProjectDataWidgetClass::*edit;
    const char *column;
};

const TextField TextFields[] = {
    { &Ui::KVXProjectDataWidgetClass::lineEditProjectname, "name" },
    { &Ui::KVXProjectDataWidgetClass::lineEditProjectNumber, "projectnumber" },
    { &Ui::KVXProjectDataWidgetClass::lineEditHeadlineLeft, "headline_left" },
    { &Ui::KVXProjectDataWidgetClass::lineEditHeadlineCenter, "headline_center" },
    { &Ui::KVXProjectDataWidgetClass::lineEditHeadlineRight, "headline_right" },
    { &Ui::KVXProjectDataWidgetClass::lineEditFooterLeft, "footer_left" },
    { &Ui::KVXProjectDataWidgetClass::lineEditFooterCenter, "footer_center" },
    { &Ui::KVXProjectDataWidgetClass::lineEditFooterRight, "footer_right" },
};

// The same for ticks. They are loaded and stored through the table, while changes to them are
// found with checkBoxSnapshot().
struct CheckField
{
    QCheckBox *Ui::KVXProjectDataWidgetClass::*box;
    const char *column;
};

const CheckField CheckFields[] = {
    { &Ui::KVXProjectDataWidgetClass::checkBoxEmptyCategories, "display_empty_categories" },
    { &Ui::KVXProjectDataWidgetClass::cb_projectname, "show_projectname" },
    { &Ui::KVXProjectDataWidgetClass::cb_projectnumber, "show_projectnumber" },
    { &Ui::KVXProjectDataWidgetClass::cb_headleft, "show_headleft" },
    { &Ui::KVXProjectDataWidgetClass::cb_headcenter, "show_headcenter" },
    { &Ui::KVXProjectDataWidgetClass::cb_headright, "show_headright" },
    { &Ui::KVXProjectDataWidgetClass::cb_footleft, "show_footerleft" },
    { &Ui::KVXProjectDataWidgetClass::cb_footcenter, "show_footercenter" },
    { &Ui::KVXProjectDataWidgetClass::cb_footright, "show_footerright" },
    { &Ui::KVXProjectDataWidgetClass::cb_projectaddress, "show_projectaddress" },
    { &Ui::KVXProjectDataWidgetClass::cb_projectdescription, "show_projectdescription" },
    { &Ui::KVXProjectDataWidgetClass::cb_address1, "show_address1" },
    { &Ui::KVXProjectDataWidgetClass::cb_address2, "show_address2" },
    { &Ui::KVXProjectDataWidgetClass::cb_address3, "show_address3" },
};

// Uses a function where the tables above use a member pointer: the boxes are declared as
// CWjCompanyComboBox, and C++ does not convert a pointer to such a member into one to a QComboBox
// member, although the box itself converts.
struct AddressField
{
    QComboBox *(*box)(Ui::KVXProjectDataWidgetClass *form);
    const char *column;
};

const AddressField AddressFields[] = {
    { [](Ui::KVXProjectDataWidgetClass *form) -> QComboBox * { return form->combo_address1; },
      "address1" },
    { [](Ui::KVXProjectDataWidgetClass *form) -> QComboBox * { return form->combo_address2; },
      "address2" },
    { [](Ui::KVXProjectDataWidgetClass *form) -> QComboBox * { return form->combo_address3; },
      "address3" },
};

} // namespace

// The order is that of address1 to address3, the same as in addressPickers() and AddressFields.
// Callers match entries by position, so the three have to stay in step.
QList<QComboBox *> KVXProjectDataWidget::addressBoxes() const
{
    return { m_ui->combo_address1, m_ui->combo_address2, m_ui->combo_address3 };
}

QList<CWjCompanyComboBox *> KVXProjectDataWidget::addressPickers() const
{
    return { m_ui->combo_address1, m_ui->combo_address2, m_ui->combo_address3 };
}

// Any box other than the first two is taken for the third, so only address boxes may be passed.
QCheckBox *KVXProjectDataWidget::addressTick(const QComboBox *box) const
{
    return box == m_ui->combo_address1 ? m_ui->cb_address1
        : box == m_ui->combo_address2  ? m_ui->cb_address2
                                       : m_ui->cb_address3;
}

// Sends a letter typed on a ticked address box on to its company picker: after ticking, typing "M"
// moves the focus to the picker and starts its search with "M". Keys with Ctrl or Alt, blanks and
// unprintable keys keep their usual meaning, and so does every key while the tick is off or the
// picker disabled.
bool KVXProjectDataWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    const bool letter = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace();
    for (CWjCompanyComboBox *picker : addressPickers()) {
        QCheckBox *tick = addressTick(picker);
        if (watched != tick || !letter || !tick->isChecked() || !picker->isEnabled())
            continue;
        // Space on the box still takes the tick away; a letter is the start
        // of the company's name.
        picker->setFocus(Qt::OtherFocusReason);
        // A copy is sent, as the original belongs to the tick box. Returning true then keeps the
        // box from handling the letter as well.
        QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(),
                            key->count());
        QCoreApplication::sendEvent(picker, &forwarded);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Gives, for each address, whether it is ticked and which company it names. actionRevert() and
// actionSubmit() keep the result in m_addressesHeld, the state against which
// addressesNameCompanies() compares.
QList<QPair<bool, int>> KVXProjectDataWidget::addressesShown() const
{
    QList<QPair<bool, int>> shown;
    for (QComboBox *box : addressBoxes()) {
        const int id = m_allCompanyModel ? m_allCompanyModel->idForRow(box->currentIndex()) : 0;
        shown.append({ addressTick(box)->isChecked(), id });
    }
    return shown;
}

// Stops OK when an address is ticked but names no company. The page with the address is opened
// before the message, so that the focus set afterwards lands on a visible box. Only the first such
// address is reported.
bool KVXProjectDataWidget::addressesNameCompanies()
{
    const QList<QPair<bool, int>> shown = addressesShown();
    const QList<CWjCompanyComboBox *> pickers = addressPickers();
    for (int i = 0; i < pickers.size(); ++i) {
        CWjCompanyComboBox *picker = pickers.at(i);
        QCheckBox *tick = addressTick(picker);
        if (!tick->isChecked() || picker->currentIndex() >= 0)
            continue;
        // An address that is still as it was loaded or last stored is let through. A document that
        // came with a ticked but empty address can thus be closed with OK without touching it.
        if (i < m_addressesHeld.size() && m_addressesHeld.at(i) == shown.at(i))
            continue;
        m_ui->tabWidget->setCurrentWidget(m_ui->tab_projectdata);
        // The ampersand in a tick's text marks its shortcut key and would look out of place in the
        // message.
        KVXMessage::warning(this, tr("Projektdaten"),
                            tr("„%1“ ist angehakt, nennt aber keine Firma.\n\nBitte wählen Sie "
                               "eine Firma oder nehmen Sie den Haken heraus.")
                                .arg(tick->text().remove(QLatin1Char('&'))));
        picker->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// Fills the whole form from the document and drops what is pending. It serves both to load a newly
// opened document and to undo after a cancel, so it has to work with models missing.
void KVXProjectDataWidget::actionRevert()
{
    if (m_modelCompany1)
        m_modelCompany1->revertAll();
    if (m_modelCompany2)
        m_modelCompany2->revertAll();
    // A removal that a sorting header already stored cannot come back.
    clearRemovedCompanies();
    // Companies whose removal was only pending are back in their lists by now, so their ids must
    // not be cleared from the drafts later.
    m_removedCompanyIds.clear();
    KVXSqlTableModel *project = m_document ? m_document->modelKvx() : nullptr;
    if (project) {
        const auto value = [project](const char *column) {
            return project->dataById(1, QString::fromLatin1(column), Qt::EditRole);
        };
        // Of a text longer than a field holds, only its start is shown and
        // it cannot be edited there: an edit would store the start alone.
        auto *texts = qobject_cast<KVXProjectTableModel *>(project);
        // A project model of another class counts as holding its texts whole, which leaves the
        // fields editable.
        const auto onlyStart = [texts](const char *column) {
            return texts && !texts->isWholeById(1, QString::fromLatin1(column));
        };
        const QString partShown = tr("Der gespeicherte Text ist länger, als das Feld anzeigen "
                                     "kann. Es zeigt nur den Anfang und kann hier nicht "
                                     "bearbeitet werden; der Text bleibt vollständig gespeichert.");
        for (const TextField &field : TextFields) {
            QLineEdit *edit = m_ui->*field.edit;
            edit->setText(value(field.column).toString());
            edit->setReadOnly(onlyStart(field.column));
            edit->setToolTip(edit->isReadOnly() ? partShown : QString());
        }
        // Loaded as the plain text it is stored as: a text that looks like
        // markup must come back as typed.
        m_ui->te_projectaddress->setPlainText(value("projectaddress").toString());
        m_ui->te_projectdescription->setPlainText(value("projectdescription").toString());
        m_ui->te_projectaddress->setReadOnly(onlyStart("projectaddress"));
        m_ui->te_projectdescription->setReadOnly(onlyStart("projectdescription"));
        for (const CheckField &field : CheckFields)
            (m_ui->*field.box)->setChecked(value(field.column).toBool());
        for (const AddressField &field : AddressFields) {
            // A company that is not in the list gives row -1, which leaves the box empty.
            const int row
                = m_allCompanyModel ? m_allCompanyModel->rowForId(value(field.column).toInt()) : -1;
            field.box(m_ui)->setCurrentIndex(row);
        }
    }
    // The state to compare with is taken only after all widgets are set. Taken earlier, the loaded
    // values themselves would look like changes by the user.
    m_checkBoxSnapshot = checkBoxSnapshot();
    m_addressesHeld = addressesShown();

    setNormalFilters();
    for (KVXCompanyTableView *view : { m_ui->tableViewCompanies1, m_ui->tableViewCompanies2 }) {
        QHeaderView *header = view->horizontalHeader();
        // Setting the indicator would make the view sort its model at once. The signals are held
        // back so that the loop below can decide which models may be sorted.
        const bool wasBlocked = header->blockSignals(true);
        header->setSortIndicator(0, Qt::AscendingOrder);
        header->blockSignals(wasBlocked);
    }
    for (KVXSqlTableModel *model : { m_modelCompany1, m_modelCompany2 }) {
        // A model that still holds edits after the revert is left alone, since sorting can store
        // them.
        if (model && !model->isDirty())
            model->sort(0, Qt::AscendingOrder);
    }
    WjGlobals::setCompanyListSort(1, QStringLiteral("id"), 0);
    WjGlobals::setCompanyListSort(2, QStringLiteral("id"), 0);
}

// Stores the form in a fixed order: the company lists first, then the project row, then the list
// behind the address boxes. A failure does not stop the later steps; the messages are collected
// and shown together at the end.
void KVXProjectDataWidget::actionSubmit()
{
    QStringList failures;
    for (KVXSqlTableModel *model : { m_modelCompany1, m_modelCompany2 }) {
        if (model && !model->submitAll())
            failures << model->lastErrorText();
    }
    KVXSqlTableModel *project = m_document ? m_document->modelKvx() : nullptr;
    if (project) {
        // Nothing is written where the form shows what was read (an empty
        // text for none, no company for -1): OK on an untouched form then
        // commits nothing, and a new document stays one that holds no work.
        // Where anything changed, every field is written as before.
        const auto stored = [project](const char *column) {
            return project->dataById(1, QString::fromLatin1(column), Qt::EditRole);
        };
        // The values are collected first and written afterwards, because whether to write at all
        // is known only when every field has been compared.
        QVector<QPair<const char *, QVariant>> values;
        bool changed = false;
        const auto storeText = [&](const char *column, const QString &text) {
            values.append({ column, text });
            changed = changed || text != stored(column).toString();
        };
        for (const TextField &field : TextFields)
            storeText(field.column, (m_ui->*field.edit)->text());
        storeText("projectaddress", m_ui->te_projectaddress->toPlainText());
        storeText("projectdescription", m_ui->te_projectdescription->toPlainText());
        for (const CheckField &field : CheckFields) {
            const bool checked = (m_ui->*field.box)->checkState() == Qt::Checked;
            values.append({ field.column, checked });
            changed = changed || checked != stored(field.column).toBool();
        }
        for (const AddressField &field : AddressFields) {
            const int row = field.box(m_ui)->currentIndex();
            const int id = m_allCompanyModel ? m_allCompanyModel->idForRow(row) : 0;
            const int was = stored(field.column).toInt();
            // Tells whether the stored id names no known company. With -1 stored and the box empty
            // (id 0), nothing counts as changed; with a known company 7 stored, emptying the box
            // does.
            const bool wasNone = !m_allCompanyModel || m_allCompanyModel->rowForId(was) < 0;
            values.append({ field.column, id });
            changed = changed || (id != was && !(id == 0 && wasNone));
        }
        // A document that holds changes already (the company lists of this
        // dialog among them) gets every field written, as OK always did.
        if (changed || KVXDocumentModified::isModified()) {
            for (const auto &value : qAsConst(values))
                project->setDataById(1, QString::fromLatin1(value.first), value.second,
                                     Qt::EditRole);
        }
        // Runs even if nothing was written above, so that edits already waiting in the project
        // model go out too.
        if (!project->submitAll())
            failures << project->lastErrorText();
    }
    // The address choices show what the company lists now hold, each still
    // on the company it names: a re-read model would put a box on its first
    // row, and the next OK would store that.
    if (m_allCompanyModel) {
        // The boxes are remembered by company and not by row. If company 12 stood in row 3 and the
        // refreshed list has it in row 5, the box is set to row 5; a box without a company goes to
        // -1.
        QList<int> chosen;
        for (QComboBox *box : addressBoxes())
            chosen << m_allCompanyModel->idForRow(box->currentIndex());
        if (!m_allCompanyModel->refresh())
            failures << m_allCompanyModel->lastErrorText();
        for (int i = 0; i < chosen.size(); ++i)
            addressBoxes().at(i)->setCurrentIndex(
                chosen.at(i) > 0 ? m_allCompanyModel->rowForId(chosen.at(i)) : -1);
    }
    if (!failures.isEmpty()) {
        KVXMessage::warning(this, tr("Projektdaten"),
                            tr("Die Projektdaten konnten nicht vollständig gespeichert werden.")
                                + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')));
    }
    if (checkBoxSnapshot() != m_checkBoxSnapshot)
        markDocumentModified();
    // What was just stored becomes the new state for addressesNameCompanies(), which matters when
    // the dialog stays open after printing.
    m_addressesHeld = addressesShown();
    setNormalFilters();
    clearRemovedCompanies();
}

// Looks for edits without changing anything: unsaved rows in the company lists, changed ticks and
// changed texts. Without a project model only the first two are looked at.
bool KVXProjectDataWidget::holdsEdits() const
{
    for (KVXSqlTableModel *model : { m_modelCompany1, m_modelCompany2 }) {
        if (model && model->isDirty())
            return true;
    }
    if (checkBoxSnapshot() != m_checkBoxSnapshot)
        return true;
    KVXSqlTableModel *project = m_document ? m_document->modelKvx() : nullptr;
    if (!project)
        return false;
    const auto stored = [project](const char *column) {
        return project->dataById(1, QString::fromLatin1(column), Qt::EditRole).toString();
    };
    for (const TextField &field : TextFields) {
        const QLineEdit *edit = m_ui->*field.edit;
        // A read-only field shows just the start of a longer text. It would differ from the stored
        // one without anybody having typed, so it is skipped.
        if (!edit->isReadOnly() && edit->text() != stored(field.column))
            return true;
    }
    return m_ui->te_projectaddress->toPlainText() != stored("projectaddress")
        || m_ui->te_projectdescription->toPlainText() != stored("projectdescription");
}

// Called through the KVXDialogEdits entry made in exec(), when the dialog is to end without its
// own buttons. Returns whether there was anything to store.
bool KVXProjectDataWidget::keepAtEnd()
{
    // The cell or field being edited commits as it loses the keyboard.
    m_ui->pushButtonOk->setFocus(Qt::OtherFocusReason);
    const bool typed = holdsEdits();
    if (!typed)
        return false;
    actionSubmit();
    // actionSubmit() marks the document only for changed ticks; texts and lists are marked here.
    markDocumentModified();
    return true;
}

// Packs the state of every tick box in the dialog into one number, one bit each in the order of
// the children: ticked, empty, ticked gives binary 101, that is 5. Two snapshots can be compared
// only while the set of boxes stays the same, and 64 boxes fit.
quint64 KVXProjectDataWidget::checkBoxSnapshot() const
{
    quint64 snapshot = 0;
    for (const QCheckBox *box : findChildren<QCheckBox *>()) {
        snapshot <<= 1;
        if (box->isChecked())
            snapshot |= 1;
    }
    return snapshot;
}

// --- opening and ending -----------------------------------------------------

int KVXProjectDataWidget::exec()
{
    // The filter is changed before the counters are read, so that rows stored by the change itself
    // do not count as written while the dialog was open.
    setLiveFilters();
    // "Abbrechen" puts the flag back; "OK" and closing the window leave it.
    m_keptModified.emplace();
    // Both marks are for cancelling: the count of written rows shows whether anything reached the
    // file meanwhile, and the id mark lets unused company ids be given back.
    m_writtenRowsAtOpening = m_document ? m_document->writtenRowCount() : 0;
    m_companyIdMark = m_document ? m_document->companyIdMark() : KVXDocument::CompanyIdMark();
    // Announces the open dialog under its title for as long as this object lives, that is until
    // exec() returns.
    const KVXDialogEdits::Open open(this, windowTitle(), [this] { return keepAtEnd(); });
    QDialog::exec();
    m_keptModified->release();
    m_keptModified.reset();
    return result();
}

void KVXProjectDataWidget::showEvent(QShowEvent *event)
{
    if (m_storedWidthsImported) {
        // Applied without defaults: a list for which no widths are stored keeps the ones it has.
        if (applyStoredWidths(m_ui->tableViewCompanies1, WjKey::Company1ColumnWidths, false))
            m_ui->tableViewCompanies1->adjustColumnWidths();
        if (applyStoredWidths(m_ui->tableViewCompanies2, WjKey::Company2ColumnWidths, false))
            m_ui->tableViewCompanies2->adjustColumnWidths();
        m_storedWidthsImported = false;
    }
    // The form's own minimum is a floor only: what the fields and lists need
    // with this font wins, and a stored smaller size too gives way.
    setMinimumSize(minimumSize().expandedTo(layout()->totalMinimumSize()));
    // The company lists are as wide as their titles at the minimum; the
    // dialog grows by what their values (a long firm name) need beyond that,
    // as far as the screen allows.
    const QRect area = KVXWindowPlacement::availableArea(this);
    int valuesNeed = 0;
    // Takes the extra width the values need over the bare columns, from whichever list needs more.
    // Columns of 700 that grow to 900 with their contents ask for 200 beyond the minimum width.
    for (const KVXCompanyTableView *view : { m_ui->tableViewCompanies1, m_ui->tableViewCompanies2 })
        valuesNeed = qMax(valuesNeed,
                          view->columnsWidthForContents(companyValueLimit(area))
                              - view->columnsWidthForContents(0));
    const QSize before = size();
    // expandedTo() only ever enlarges, so a dialog the user has made bigger keeps its size.
    resize(size()
               .expandedTo(minimumSize())
               .expandedTo(QSize(minimumWidth() + valuesNeed, minimumHeight())));
    // Grown about its centre, where it was placed, then kept on the screen.
    move(pos() - QPoint((width() - before.width()) / 2, (height() - before.height()) / 2));
    KVXWindowPlacement::fitInto(this, area);
    QDialog::showEvent(event);
    // The formats are program-wide, so the widgets are set to the current values each time the
    // dialog is shown.
    syncFormatWidgets();
    fitCompanyColumns();
}

// A screen 1920 wide allows a value 960. Without a known screen area the limit is 0, and the
// dialog then asks for no extra width.
int KVXProjectDataWidget::companyValueLimit(const QRect &area) const
{
    // As the lists themselves cut a value: at a share of their width, which
    // is at most that share of the screen.
    return area.isEmpty() ? 0 : area.width() / CompanyValuesLimitDivisor;
}

void KVXProjectDataWidget::fitCompanyColumns()
{
    // The lists lie on a page that may be hidden; a hidden page takes its
    // size only when shown, so each list is fitted at the first width it
    // is shown with.
    layout()->activate();
    for (KVXCompanyTableView *view : { m_ui->tableViewCompanies1, m_ui->tableViewCompanies2 }) {
        if (!view->isVisible() || !view->model())
            continue;
        const int width = view->viewport()->width();
        // Each list is fitted once per width. Columns the user has dragged therefore survive a
        // change of page, as long as the list keeps its size.
        if (view->property("kvxFittedWidth").toInt() == width)
            continue;
        view->setProperty("kvxFittedWidth", width);
        view->adjustColumnWidths();
    }
}

// The address check comes first, since everything after it already writes. Formats and geometry go
// to the settings here; the document's data follows in actionSubmit(), which accept() sets off.
void KVXProjectDataWidget::on_pushButtonOk_clicked()
{
    if (!addressesNameCompanies())
        return;
    writeCompanyOutputFormat2Settings();
    writeCompanyOutputFormat1Settings();
    saveGeometrySettings();
    accept();
}

void KVXProjectDataWidget::on_pushButtonCancel_clicked()
{
    // Format changes took effect while the dialog was open, so the values are read from the
    // settings again and the widgets set to match.
    readCompanyOutputFormat2Settings();
    readCompanyOutputFormat1Settings();
    syncFormatWidgets();
    // Companies added and dropped again drew their ids from the counter in
    // the file; put back, they leave nothing to save.
    for (KVXSqlTableModel *model : { m_modelCompany1, m_modelCompany2 }) {
        if (model)
            model->revertAll();
    }
    // The lists were reverted just before, so no added row still uses an id that is given back
    // here. Giving ids back also changes the file; the count is taken anew so that this does not
    // pass for work stored while the dialog was open.
    if (m_document && m_document->returnCompanyIdDraws(m_companyIdMark))
        m_writtenRowsAtOpening = m_document->writtenRowCount();
    const bool storedWhileOpen
        = m_document && m_document->writtenRowCount() != m_writtenRowsAtOpening;
    // Tells the kept flag whether rows went to the file in the meantime, for instance through
    // sorting a list with pending edits. Such rows are not undone by the cancel.
    if (m_keptModified)
        m_keptModified->restore(storedWhileOpen);
    saveGeometrySettings();
    // Last, because it runs actionRevert() and ends exec().
    reject();
}

void KVXProjectDataWidget::keyPressEvent(QKeyEvent *event)
{
    // Escape takes the way of "Abbrechen": the output formats read back, the
    // modified flag as it was, the geometry stored.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        on_pushButtonCancel_clicked();
        return;
    }
    // Other keys go to the base class. Its own handling of Escape would only call reject() and
    // skip the steps named above.
    QDialog::keyPressEvent(event);
}

// Replaces QDialog's own handling, which would reject the dialog and, through actionRevert(),
// throw away what was typed.
void KVXProjectDataWidget::closeEvent(QCloseEvent *event)
{
    // Neither accept nor reject: what was typed stays in the fields, and
    // what the company lists changed stays in the document (written before
    // the filter change, which would drop it).
    setNormalFilters();
    clearRemovedCompanies();
    saveGeometrySettings();
    event->accept();
}

void KVXProjectDataWidget::sl_printProjectData()
{
    // The form is stored first, so that the printout shows what was just typed. As actionSubmit()
    // ends with the normal filter, the one for the open dialog has to be set again.
    actionSubmit();
    setLiveFilters();
    if (m_ui->tabWidget->currentWidget() == m_ui->tab_projectdata)
        emit si_printProjectdata();
    else if (m_ui->tabWidget->currentWidget() == m_ui->tab_companylist)
        emit si_printCompanyList();
}

void KVXProjectDataWidget::slot_tabChanged(int index)
{
    // The third page has nothing to print. The lists are fitted here too, since a list on a hidden
    // page gets its real width only when its page is opened.
    m_ui->pbPrint->setEnabled(index != 2);
    if (isVisible())
        fitCompanyColumns();
}

void KVXProjectDataWidget::on_lineEditHeadlineLeft_editingFinished()
{
    // A header that already equals the project name needs no reminder.
    if (m_ui->lineEditHeadlineLeft->text() != m_ui->lineEditProjectname->text())
        KVXMessage::information(
            this, tr("Projektname"),
            tr("Bitte denken Sie daran, den Projektnamen in der Kopfzeile zu platzieren "
               "(empfohlen)!"),
            QMessageBox::Ok);
}

void KVXProjectDataWidget::on_lineEditProjectname_editingFinished() { }

void KVXProjectDataWidget::slot_rehighlight()
{
    m_ui->te_projectdescription->slot_rehighlight();
}

// --- company lists ----------------------------------------------------------

void KVXProjectDataWidget::on_tableViewCompanies1_signalButtonAddClicked()
{
    if (!m_document)
        return;
    // The new row counts as a change right away, although OK has not stored the list yet.
    KVXMessage::showError(this, m_document->appendCompany1(QString()).error());
    markDocumentModified();
}

void KVXProjectDataWidget::on_tableViewCompanies2_signalButtonAddClicked()
{
    if (!m_document)
        return;
    KVXMessage::showError(this, m_document->appendCompany2().error());
    markDocumentModified();
}

void KVXProjectDataWidget::on_tableViewCompanies1_signalButtonDeleteClicked()
{
    QItemSelectionModel *selection = m_ui->tableViewCompanies1->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) {
        markDocumentModified();
        return;
    }
    // With several cells selected, only the row of the first one is removed.
    removeCompany(m_modelCompany1, selected.first().row());
}

void KVXProjectDataWidget::on_tableViewCompanies2_signalButtonDeleteClicked()
{
    QItemSelectionModel *selection = m_ui->tableViewCompanies2->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty())
        return;
    removeCompany(m_modelCompany2, selected.first().row());
}

// Removes a company after asking, naming in the question how many draft reports would lose it.
// Address boxes that name the company are emptied, and its id is remembered for
// clearRemovedCompanies(). "No" is the default button.
void KVXProjectDataWidget::removeCompany(KVXSqlTableModel *model, int row)
{
    // Without a model, or for a row without an id, this is 0. No draft is then looked up and no id
    // is remembered.
    const int id = model ? model->fieldData(row, QStringLiteral("id")).toInt() : 0;
    const int drafts = m_document && id > 0 ? m_document->draftReportsNamingCompany(id) : 0;
    QString text = tr("Soll der gewählte Eintrag tatsächlich entfernt werden?");
    if (drafts == 1)
        text += tr("\n\nEr wird in einem Berichtsentwurf genannt und dort ebenfalls entfernt. "
                   "Abgeschlossene Berichte behalten ihn.");
    else if (drafts > 1)
        text += tr("\n\nEr wird in %1 Berichtsentwürfen genannt und dort ebenfalls entfernt. "
                   "Abgeschlossene Berichte behalten ihn.")
                    .arg(drafts);
    if (KVXMessage::question(this, tr("Eintrag entfernen"), text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    if (!model)
        return;
    // Noted before the removal: a box whose company goes moves on to a
    // neighbour, which it must not keep.
    QList<QComboBox *> naming;
    for (QComboBox *box : addressBoxes()) {
        if (id > 0 && m_allCompanyModel && m_allCompanyModel->idForRow(box->currentIndex()) == id)
            naming << box;
    }
    model->removeRows(row, 1);
    markDocumentModified();
    // Set only after the removal, when the boxes have already moved to another row; -1 then leaves
    // them naming no company.
    for (QComboBox *box : qAsConst(naming))
        box->setCurrentIndex(-1);
    if (id <= 0)
        return;
    // The reports let go of the company once its removal is in the file;
    // until then "Abbrechen" can still bring it back with every report that
    // names it.
    m_removedCompanyIds << id;
}

// Takes the remembered companies out of the draft reports and is called wherever the lists may
// just have been stored or reverted. Ids that cannot be cleared yet stay for the next call: with 7
// and 9 waiting and only 7 gone from the file, 9 is kept.
void KVXProjectDataWidget::clearRemovedCompanies()
{
    if (!m_document) {
        m_removedCompanyIds.clear();
        return;
    }
    QList<int> kept;
    for (int id : qAsConst(m_removedCompanyIds)) {
        // False while the company is still in the file: its removal waits
        // for the next store of the list, or is undone by a revert.
        if (!m_document->clearRemovedCompanyFromDrafts(id))
            kept << id;
    }
    m_removedCompanyIds = kept;
}

// --- output formats ---------------------------------------------------------

namespace {

// The settings hold a field by its name, such as "lastname"; the program works with its number.
// The fallback is a name too and takes the same way.
int readField(CWjSettings &settings, const QString &key, const char *fallback)
{
    return companyFieldId(settings.value(key, QString::fromLatin1(fallback)).toString());
}

bool readFlag(CWjSettings &settings, const QString &key)
{
    return settings.value(key, false).toBool();
}

} // namespace

// Loads the four fields and two bracket flags into the program-wide values, but does not touch the
// widgets; syncFormatWidgets() has to follow wherever they are to show the result. Missing entries
// fall back to empty, last name, firm and type.
void KVXProjectDataWidget::readCompanyOutputFormat2Settings()
{
    CWjSettings settings;
    settings.beginGroup(WjKey::CompanyOutputFormats);
    setCompanyOutputFormat2FieldIdx1(readField(settings, WjKey::Format2Field1, "empty"));
    setCompanyOutputFormat2FieldIdx2(readField(settings, WjKey::Format2Field2, "lastname"));
    setCompanyOutputFormat2FieldIdx3(readField(settings, WjKey::Format2Field3, "company"));
    setCompanyOutputFormat2FieldIdx4(readField(settings, WjKey::Format2Field4, "type"));
    setCompanyOutputFormat2Field3InBrackets(readFlag(settings, WjKey::Format2Field3InBrackets));
    setCompanyOutputFormat2Field4InBrackets(readFlag(settings, WjKey::Format2Field4InBrackets));
}

void KVXProjectDataWidget::readCompanyOutputFormat1Settings()
{
    CWjSettings settings;
    settings.beginGroup(WjKey::CompanyOutputFormats);
    setCompanyOutputFormat1FieldIdx1(readField(settings, WjKey::Format1Field1, "empty"));
    setCompanyOutputFormat1FieldIdx2(readField(settings, WjKey::Format1Field2, "company"));
    setCompanyOutputFormat1FieldIdx3(readField(settings, WjKey::Format1Field3, "type"));
    setCompanyOutputFormat1Field2InBrackets(readFlag(settings, WjKey::Format1Field2InBrackets));
    setCompanyOutputFormat1Field3InBrackets(readFlag(settings, WjKey::Format1Field3InBrackets));
}

// Writes what the program-wide values hold, which the slots have kept in step with the widgets.
// Fields are stored by name, so a stored choice does not depend on the numbering.
void KVXProjectDataWidget::writeCompanyOutputFormat2Settings()
{
    CWjSettings settings;
    settings.beginGroup(WjKey::CompanyOutputFormats);
    settings.setValue(WjKey::Format2Field1, companyFieldName(companyOutputFormat2FieldIdx1()));
    settings.setValue(WjKey::Format2Field2, companyFieldName(companyOutputFormat2FieldIdx2()));
    settings.setValue(WjKey::Format2Field3, companyFieldName(companyOutputFormat2FieldIdx3()));
    settings.setValue(WjKey::Format2Field4, companyFieldName(companyOutputFormat2FieldIdx4()));
    settings.setValue(WjKey::Format2Field3InBrackets, companyOutputFormat2Field3InBrackets());
    settings.setValue(WjKey::Format2Field4InBrackets, companyOutputFormat2Field4InBrackets());
}

void KVXProjectDataWidget::writeCompanyOutputFormat1Settings()
{
    CWjSettings settings;
    settings.beginGroup(WjKey::CompanyOutputFormats);
    settings.setValue(WjKey::Format1Field1, companyFieldName(companyOutputFormat1FieldIdx1()));
    settings.setValue(WjKey::Format1Field2, companyFieldName(companyOutputFormat1FieldIdx2()));
    settings.setValue(WjKey::Format1Field3, companyFieldName(companyOutputFormat1FieldIdx3()));
    settings.setValue(WjKey::Format1Field2InBrackets, companyOutputFormat1Field2InBrackets());
    settings.setValue(WjKey::Format1Field3InBrackets, companyOutputFormat1Field3InBrackets());
}

void KVXProjectDataWidget::syncFormatWidgets()
{
    // Setting a widget runs its slot, which stores the very value it shows.
    m_ui->cbxFormat2Field1->setCurrentIndex(companyOutputFormat2FieldIdx1());
    m_ui->cbxFormat2Field2->setCurrentIndex(companyOutputFormat2FieldIdx2());
    m_ui->cbxFormat2Field3->setCurrentIndex(companyOutputFormat2FieldIdx3());
    m_ui->cbxFormat2Field4->setCurrentIndex(companyOutputFormat2FieldIdx4());
    // Both flags are read before either box is set, as setting a box runs a slot that writes to
    // these values.
    const bool f2b3 = companyOutputFormat2Field3InBrackets();
    const bool f2b4 = companyOutputFormat2Field4InBrackets();
    m_ui->chbxFormat2Field3InBrackets->setChecked(f2b3);
    m_ui->chbxFormat2Field4InBrackets->setChecked(f2b4);
    m_ui->cbxFormat1Field1->setCurrentIndex(companyOutputFormat1FieldIdx1());
    m_ui->cbxFormat1Field2->setCurrentIndex(companyOutputFormat1FieldIdx2());
    m_ui->cbxFormat1Field3->setCurrentIndex(companyOutputFormat1FieldIdx3());
    const bool f1b2 = companyOutputFormat1Field2InBrackets();
    const bool f1b3 = companyOutputFormat1Field3InBrackets();
    m_ui->chbxFormat1Field2InBrackets->setChecked(f1b2);
    m_ui->chbxFormat1Field3InBrackets->setChecked(f1b3);
    // A widget that already shows its value sends no signal, so the examples are refreshed here in
    // any case.
    updateFormat2Example();
    updateFormat1Example();
}

// Fills the sample company once; the texts are shared program-wide, and later calls find them
// there. Their order is that of the field ids, with the empty field at 0 and the firm at 4, twelve
// entries in all.
void KVXProjectDataWidget::initFormatExampleTexts()
{
    QStringList &texts = WjGlobals::companySampleFields();
    if (!texts.isEmpty())
        return;
    texts << QString() << tr("Architekt") << tr("Erika") << tr("Mustermann") << tr("Musterbau GmbH")
          << tr("Lindenweg 7") << QStringLiteral("12345") << tr("Musterstadt")
          << tr("Tel. 01234 56789") << tr("Fax 01234 56788") << tr("Mobil 0151 2345678")
          << tr("info@musterbau.example");
}

namespace {

// The preview separates positions by two blanks.
CompanyFieldReader sampleReader()
{
    // Looks up a column by name and id: "company" leads to position 4 and so to "Musterbau GmbH".
    // A position beyond the list gives an empty text.
    return [](const QString &column) {
        return WjGlobals::companySampleFields().value(companyFieldId(column));
    };
}

} // namespace

void KVXProjectDataWidget::updateFormat2Example()
{
    // The samples have to exist before the reader is used. The text is put together from the
    // current program-wide format, so every setter has to run before this call.
    initFormatExampleTexts();
    m_ui->ldtFormat2Example->setText(
        companyOutputFormat2ForRow(sampleReader(), QStringLiteral("  ")));
}

void KVXProjectDataWidget::updateFormat1Example()
{
    initFormatExampleTexts();
    m_ui->ldtFormat1Example->setText(
        companyOutputFormat1ForRow(sampleReader(), QStringLiteral("  ")));
}

// Each of the slots from here on writes one value of the output formats straight to the
// program-wide setting and redraws the matching example. The index of the box is the field id
// itself.
void KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx1(int index)
{
    setCompanyOutputFormat2FieldIdx1(index);
    updateFormat2Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx2(int index)
{
    setCompanyOutputFormat2FieldIdx2(index);
    updateFormat2Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx3(int index)
{
    setCompanyOutputFormat2FieldIdx3(index);
    updateFormat2Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat2FieldIdx4(int index)
{
    setCompanyOutputFormat2FieldIdx4(index);
    updateFormat2Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat2Field3InBrackets(int state)
{
    // Anything but an empty box counts as set.
    setCompanyOutputFormat2Field3InBrackets(state != Qt::Unchecked);
    updateFormat2Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat2Field4InBrackets(int state)
{
    setCompanyOutputFormat2Field4InBrackets(state != Qt::Unchecked);
    updateFormat2Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat1FieldIdx1(int index)
{
    setCompanyOutputFormat1FieldIdx1(index);
    updateFormat1Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat1FieldIdx2(int index)
{
    setCompanyOutputFormat1FieldIdx2(index);
    updateFormat1Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat1FieldIdx3(int index)
{
    setCompanyOutputFormat1FieldIdx3(index);
    updateFormat1Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat1Field2InBrackets(int state)
{
    setCompanyOutputFormat1Field2InBrackets(state != Qt::Unchecked);
    updateFormat1Example();
}

void KVXProjectDataWidget::slot_updateCompanyOutputFormat1Field3InBrackets(int state)
{
    setCompanyOutputFormat1Field3InBrackets(state != Qt::Unchecked);
    updateFormat1Example();
}

// Resets only the program-wide values and the widgets; the settings change with OK, so cancelling
// still brings the former format back.
void KVXProjectDataWidget::on_pbFormat2Defaults_clicked()
{
    setCompanyOutputFormat2FieldIdx1(CompanyFieldEmpty);
    setCompanyOutputFormat2FieldIdx2(CompanyFieldLastname);
    setCompanyOutputFormat2FieldIdx3(CompanyFieldCompany);
    setCompanyOutputFormat2FieldIdx4(CompanyFieldType);
    // The values are set before the boxes. The slot of each changed box then stores the value
    // already in place, and the example never mixes old and new fields.
    m_ui->cbxFormat2Field1->setCurrentIndex(companyOutputFormat2FieldIdx1());
    m_ui->cbxFormat2Field2->setCurrentIndex(companyOutputFormat2FieldIdx2());
    m_ui->cbxFormat2Field3->setCurrentIndex(companyOutputFormat2FieldIdx3());
    m_ui->cbxFormat2Field4->setCurrentIndex(companyOutputFormat2FieldIdx4());
    // The bracket flags are not set directly: changing the tick runs its slot, which stores the
    // flag. A tick that is already right needs no change, as widget and value are kept in step.
    m_ui->chbxFormat2Field3InBrackets->setChecked(false);
    m_ui->chbxFormat2Field4InBrackets->setChecked(true);
    updateFormat2Example();
}

// Works like the reset above, for the shorter format: an empty first field, the firm, and the type
// in brackets.
void KVXProjectDataWidget::on_pbFormat1Defaults_clicked()
{
    setCompanyOutputFormat1FieldIdx1(CompanyFieldEmpty);
    setCompanyOutputFormat1FieldIdx2(CompanyFieldCompany);
    setCompanyOutputFormat1FieldIdx3(CompanyFieldType);
    m_ui->cbxFormat1Field1->setCurrentIndex(companyOutputFormat1FieldIdx1());
    m_ui->cbxFormat1Field2->setCurrentIndex(companyOutputFormat1FieldIdx2());
    m_ui->cbxFormat1Field3->setCurrentIndex(companyOutputFormat1FieldIdx3());
    m_ui->chbxFormat1Field2InBrackets->setChecked(false);
    m_ui->chbxFormat1Field3InBrackets->setChecked(true);
    updateFormat1Example();
}
