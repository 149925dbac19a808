/*
 * Asks which reports, companies and dates a printed list covers and how it is sorted, then runs
 * the printout. One form serves several list kinds: listKind picks the wording, the visible parts
 * and the class that prints. The first show reads the companies and then the stored choices, in
 * that order, since the choices tick entries of the company list. Printing turns the widgets'
 * state into options, stores the choices for next time and hands the options on. The dialog stays
 * open when the company filter is on and no company is ticked.
 */
#include "lists/cwjmangellistedialog.h"

#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxprintoutreader.h"
#include "lists/cwjprintoutequipment.h"
#include "lists/cwjtablelists.h"
#include "printout/cwjprintouttimerecording.h"
#include "printout/cwjreaderror.h"
#include "widgets/kvxdateedit.h"

#include <QBitArray>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariant>

namespace {

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setMidLineWidth(0);
    line->setEnabled(false);
    return line;
}

// Tells the two kinds that have printout classes of their own from those that go through
// CWjTableLists::run(). The constructor uses it to offer the extra company list and to leave out
// sorting by company, and firma_changed() to keep the company filter and the rows without a
// company apart.
bool isReportStyle(CWjTableLists::Kind kind)
{
    return kind == CWjTableLists::Workforce || kind == CWjTableLists::Equipment;
}
} // namespace

CWjMangelListeDialog::CWjMangelListeDialog(QWidget *parent, int entryId, CWjTableLists::Kind kind,
                                           bool pdfOutput)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , pdf(pdfOutput)
    , currentEntryId(entryId)
    , listKind(kind)
{
    // Filling the dialog's fields is no change of the document.
    const KVXDocumentModified::Guard keptModified;
    const bool reportStyle = isReportStyle(listKind);

    selectionBox = new QGroupBox(this);
    companyBox = new QGroupBox(tr("Firmen"), this);
    cancelButton = new QPushButton(tr("&Abbrechen"), this);
    printButton = new QPushButton(tr("&Drucken"), this);
    checkAllButton = new QPushButton(tr("Alle wählen"), companyBox);
    uncheckAllButton = new QPushButton(tr("Auswahl aufheben"), companyBox);
    invertButton = new QPushButton(tr("Auswahl umkehren"), companyBox);
    allReportsRadio = new QRadioButton(selectionBox);
    currentReportRadio = new QRadioButton(selectionBox);
    onlyCompanyCheck = new QCheckBox(selectionBox);
    withoutCompanyCheck = new QCheckBox(selectionBox);
    dateFilterCheck = new QCheckBox(tr("Nach &Datum"), selectionBox);
    fromLabel = new QLabel(tr("von"), selectionBox);
    toLabel = new QLabel(tr("bis"), selectionBox);
    fromDateEdit = new KVXDateEdit(selectionBox);
    toDateEdit = new KVXDateEdit(selectionBox);
    sortByDateRadio = new QRadioButton(tr("Nach Datum"), this);
    ascendingRadio = new QRadioButton(tr("Aufsteigend"), this);
    descendingRadio = new QRadioButton(tr("Absteigend"), this);
    sortByCompanyRadio = new QRadioButton(tr("Nach Firmenname"), this);
    companyList = new QListWidget(companyBox);
    companyListOutputCheck
        = new QCheckBox(tr("&Zusätzliche Firmenliste mit Gesamtstundenanzahl"), this);
    // Writes to the boxes, radio buttons and check boxes, so it needs them created first.
    setKindTexts();

    currentReportRadio->setChecked(true);
    sortByDateRadio->setChecked(true);
    ascendingRadio->setChecked(true);
    // Called by hand because the check box starts unticked and its signal is connected only at the
    // end; it disables the company list and its three buttons.
    firma_changed(Qt::Unchecked);

    auto *selectionLayout = new QVBoxLayout(selectionBox);
    selectionLayout->addWidget(currentReportRadio);
    selectionLayout->addWidget(allReportsRadio);
    selectionLayout->addWidget(separator(selectionBox));
    selectionLayout->addWidget(onlyCompanyCheck);
    selectionLayout->addWidget(withoutCompanyCheck);
    selectionLayout->addWidget(separator(selectionBox));
    selectionLayout->addWidget(dateFilterCheck);
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(fromLabel);
    dateRow->addWidget(fromDateEdit);
    dateRow->addStretch();
    dateRow->addWidget(toLabel);
    dateRow->addWidget(toDateEdit);
    selectionLayout->addLayout(dateRow);
    fromDateEdit->setMinimumWidth(75);
    toDateEdit->setMinimumWidth(75);

    auto *reportGroup = new QButtonGroup(this);
    reportGroup->addButton(allReportsRadio, 0);
    reportGroup->addButton(currentReportRadio, 1);
    setFieldDate(fromDateEdit, QDate::currentDate());
    setFieldDate(toDateEdit, QDate::currentDate());
    // Matches the unticked date filter; dateFilterChanged() enables the fields once the box is
    // ticked.
    fromDateEdit->setEnabled(false);
    toDateEdit->setEnabled(false);
    dateFilterCheck->setChecked(false);

    auto *sortBox = new QGroupBox(tr("Sortierung"), this);
    auto *sortLayout = new QGridLayout(sortBox);
    sortLayout->setColumnMinimumWidth(0, 10);
    // Adding the radio buttons to the layout makes them children of the same box, where Qt would
    // treat them as one exclusive set. Separate groups let a direction and a sort key be chosen
    // side by side.
    auto *orderGroup = new QButtonGroup(this);
    orderGroup->addButton(ascendingRadio);
    orderGroup->addButton(descendingRadio);
    if (!reportStyle) {
        sortLayout->addWidget(sortByDateRadio, 0, 1);
        sortLayout->addWidget(sortByCompanyRadio, 1, 1);
        sortLayout->addWidget(separator(sortBox), 2, 1);
        sortLayout->addWidget(ascendingRadio, 3, 1);
        sortLayout->addWidget(descendingRadio, 4, 1);
        auto *byGroup = new QButtonGroup(this);
        byGroup->addButton(sortByDateRadio);
        byGroup->addButton(sortByCompanyRadio);
    } else {
        sortLayout->addWidget(ascendingRadio, 0, 1);
        sortLayout->addWidget(descendingRadio, 1, 1);
        // Hidden but still there, because loading, saving and printing read or set these buttons
        // for each kind.
        sortByDateRadio->hide();
        sortByCompanyRadio->hide();
    }

    auto *leftColumn = new QVBoxLayout;
    leftColumn->addWidget(selectionBox);
    leftColumn->addWidget(sortBox);
    if (reportStyle) {
        auto *outputBox = new QGroupBox(tr("Ausgabe"), this);
        auto *outputLayout = new QGridLayout(outputBox);
        outputLayout->setColumnMinimumWidth(0, 10);
        outputLayout->addWidget(companyListOutputCheck, 0, 1);
        companyListOutputCheck->setChecked(true);
        // companyListOutput mirrors the check box for the printout call. It is set directly here
        // because companyListOutputChanged() is not connected yet.
        companyListOutput = Qt::Checked;
        leftColumn->addWidget(outputBox);
    } else {
        companyListOutputCheck->hide();
        companyListOutput = 0;
    }

    auto *companyLayout = new QVBoxLayout(companyBox);
    companyLayout->addWidget(companyList);
    auto *listButtons = new QHBoxLayout;
    listButtons->setSpacing(0);
    listButtons->addStretch();
    listButtons->addWidget(checkAllButton);
    listButtons->addWidget(uncheckAllButton);
    listButtons->addWidget(invertButton);
    listButtons->addStretch();
    companyLayout->addLayout(listButtons);
    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(companyBox);

    auto *columns = new QHBoxLayout;
    columns->addLayout(leftColumn);
    columns->addLayout(rightColumn);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    printButton->setIcon(QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-ok.png")));
    cancelButton->setIcon(
        QIcon(QStringLiteral(":/KVXMainWindow/Resources/icon-allgemein-cancel.png")));
    buttonRow->addWidget(printButton);
    buttonRow->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttonRow);

    // Connected last, so that setting up the form runs no slot.
    connect(onlyCompanyCheck, &QCheckBox::stateChanged, this, &CWjMangelListeDialog::firma_changed);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(checkAllButton, &QPushButton::clicked, this, &CWjMangelListeDialog::check_clicked);
    connect(uncheckAllButton, &QPushButton::clicked, this, &CWjMangelListeDialog::uncheck_clicked);
    connect(invertButton, &QPushButton::clicked, this, &CWjMangelListeDialog::reverse_clicked);
    connect(printButton, &QPushButton::clicked, this, &CWjMangelListeDialog::print_clicked);
    connect(dateFilterCheck, &QCheckBox::stateChanged, this,
            &CWjMangelListeDialog::dateFilterChanged);
    // For the other kinds the box is hidden and its value goes into no printout.
    if (reportStyle)
        connect(companyListOutputCheck, &QCheckBox::stateChanged, this,
                &CWjMangelListeDialog::companyListOutputChanged);
}

// Puts the wording for the list kind on the form. The texts stand in a static table that is built
// once, so QT_TR_NOOP only marks them for translation and tr() looks them up at each call, in the
// language then set.
void CWjMangelListeDialog::setKindTexts()
{
    struct Texts
    {
        const char *window, *selection, *all, *current, *only, *without;
    };
    // The rows follow the numbers of CWjTableLists::Kind, as do the arrays in fileName() and
    // print_clicked(). A new or moved kind needs the same change in all three, or a list gets
    // another one's wording.
    static const Texts texts[] = {
        { QT_TR_NOOP("Mängelliste drucken"), QT_TR_NOOP("Auswahl der Mängel"),
          QT_TR_NOOP("&Mängel aller Bauberichte"), QT_TR_NOOP("Mängel aus aktuellem &Baubericht"),
          QT_TR_NOOP("Nur Mängel der &Firma"), QT_TR_NOOP("Mängel &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der Behinderungen drucken"), QT_TR_NOOP("Auswahl der Behinderungen"),
          QT_TR_NOOP("&Behinderungen aller Bauberichte"),
          QT_TR_NOOP("Behinderungen aus &aktuellem Baubericht"),
          QT_TR_NOOP("Nur Behinderungen der &Firma"),
          QT_TR_NOOP("Behinderungen &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der Verzüge drucken"), QT_TR_NOOP("Auswahl der Verzüge"),
          QT_TR_NOOP("&Verzüge aller Bauberichte"), QT_TR_NOOP("Verzüge aus aktuellem &Baubericht"),
          QT_TR_NOOP("Nur Verzüge der &Firma"), QT_TR_NOOP("Verzüge &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der Weisungen drucken"), QT_TR_NOOP("Auswahl der Weisungen"),
          QT_TR_NOOP("&Weisungen aller Bauberichte"),
          QT_TR_NOOP("Weisungen aus aktuellem &Baubericht"), QT_TR_NOOP("Nur Weisungen der &Firma"),
          QT_TR_NOOP("Weisungen &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der Zusatzleistungen drucken"),
          QT_TR_NOOP("Auswahl der Zusatzleistungen"),
          QT_TR_NOOP("&Zusatzleistungen aller Bauberichte"),
          QT_TR_NOOP("Zusatzleistungen aus aktuellem &Baubericht"),
          QT_TR_NOOP("Nur Zusatzleistungen der &Firma"),
          QT_TR_NOOP("Zusatzleistungen &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der Baustoffe drucken"), QT_TR_NOOP("Auswahl der Baustoffe"),
          QT_TR_NOOP("&Baustoffe aller Bauberichte"),
          QT_TR_NOOP("Baustoffe aus &aktuellem Baubericht"), QT_TR_NOOP("Nur Baustoffe der &Firma"),
          QT_TR_NOOP("Baustoffe &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der wichtigen Baumaßnahmen drucken"),
          QT_TR_NOOP("Auswahl der Baumaßnahmen"), QT_TR_NOOP("&Baumaßnahmen aller Bauberichte"),
          QT_TR_NOOP("Baumaßnahmen aus &aktuellem Baubericht"),
          QT_TR_NOOP("Nur Baumaßnahmen der &Firma"),
          QT_TR_NOOP("Baumaßnahmen &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Liste der Pläne und Dokumente drucken"),
          QT_TR_NOOP("Auswahl der Pläne und Dokumente"),
          QT_TR_NOOP("&Pläne und Dokumente aller Bauberichte"),
          QT_TR_NOOP("Pläne und Dokumente aus aktuellem &Baubericht"),
          QT_TR_NOOP("Nur Pläne und Dokumente der &Firma"),
          QT_TR_NOOP("Pläne und Dokumente &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Baubesetzung und Stundenlisten"), QT_TR_NOOP("Auswahl der Baubesetzung"),
          QT_TR_NOOP("&Baubesetzung aller Bauberichte"),
          QT_TR_NOOP("Baubesetzung aus aktuellem &Baubericht"),
          QT_TR_NOOP("Nur Baubesetzung der &Firma"),
          QT_TR_NOOP("Auch Baubesetzung &ohne Firmenzuordnung") },
        { QT_TR_NOOP("Geräteeinsatz"), QT_TR_NOOP("Auswahl der Geräte und Maschinen"),
          QT_TR_NOOP("&Geräte und Maschinen aller Bauberichte"),
          QT_TR_NOOP("Geräte und Maschinen aus aktuellem &Baubericht"),
          QT_TR_NOOP("Nur Geräte und Maschinen der &Firma"),
          QT_TR_NOOP("Auch Geräte und Maschinen &ohne Firmenzuordnung") },
    };
    // qBound keeps the index inside the table: a kind below 0 takes the first row, one above
    // Equipment takes the row of Equipment.
    const Texts &t = texts[qBound<int>(0, listKind, CWjTableLists::Equipment)];
    setWindowTitle(tr(t.window));
    selectionBox->setTitle(tr(t.selection));
    allReportsRadio->setText(tr(t.all));
    currentReportRadio->setText(tr(t.current));
    onlyCompanyCheck->setText(tr(t.only));
    withoutCompanyCheck->setText(tr(t.without));
    if (listKind == CWjTableLists::Equipment)
        companyListOutputCheck->setText(tr("&Zusätzliche Firmenliste mit Gesamtleistungszeiten"));
}

QDate CWjMangelListeDialog::fieldDate(KVXDateEdit *field) const
{
    return field->date();
}

void CWjMangelListeDialog::setFieldDate(KVXDateEdit *field, const QDate &date)
{
    const KVXDocumentModified::Guard keptModified;
    field->setDate(date);
}

void CWjMangelListeDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Once per opening: showing again must not add the companies twice nor
    // undo what the user has chosen since.
    if (m_filled)
        return;
    // Set before reading, so a failed read shows its message once and is not repeated at the next
    // show.
    m_filled = true;
    read_data();
    loadSettings();
}

void CWjMangelListeDialog::read_data()
{
    KVXPrintRows rows;
    // An error is reported, yet whatever rows came back are still listed.
    showReadError(KVXPrintoutReader::listTwoCompanyRows(rows));
    for (const KVXPrintRow &row : qAsConst(rows)) {
        const int id = row.id();
        const QString type = row.value(QStringLiteral("type")).toString().simplified();
        const QString company = row.value(QStringLiteral("company")).toString().simplified();
        const QString text = joinInBrackets(type, company, false);
        // simplified() strips a field of blanks down to nothing, and a company without any text to
        // show gets no entry.
        if (text.isEmpty())
            continue;
        auto *item = new QListWidgetItem(text, companyList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so the flag alone would not
        // do.
        item->setCheckState(Qt::Unchecked);
        // The id travels with the entry; checkCompanies() and selectedCompanyIds() read it back,
        // so neither depends on the text or the position.
        item->setData(Qt::UserRole, id);
    }
}

// A choice that readValue() does not deliver leaves its widget as it is.
void CWjMangelListeDialog::loadSettings()
{
    const KVXDocumentModified::Guard keptModified;
    CWjSettings settings;
    QVariant value;
    if (settings.readValue(WjKey::ListPrintCurrentReport, value)) {
        // Both buttons are set because the checked button of an exclusive group ignores
        // setChecked(false). With false stored, the first line changes nothing and the second
        // moves the check to the button for all reports.
        currentReportRadio->setChecked(value.toBool());
        allReportsRadio->setChecked(!value.toBool());
    }
    if (settings.readValue(WjKey::ListPrintSelectedCompany, value)) {
        // Ticking the box runs firma_changed(), which enables the company list and, for the
        // report-style kinds, disables the box for rows without a company. It must therefore come
        // before that box is restored below.
        onlyCompanyCheck->setCheckState(value.toBool() ? Qt::Checked : Qt::Unchecked);
        // Read even when the company filter is off, so the earlier ticks are there again as soon
        // as the user switches it on.
        if (settings.readValue(WjKey::ListPrintCompanies, value))
            checkCompanies(toIdList(value.toStringList()));
    }
    if (settings.readValue(WjKey::ListPrintAnonymous, value)) {
        // A disabled box stays unticked whatever is stored. For Workforce with both choices stored
        // as true, the company filter wins.
        const bool on = value.toBool() && withoutCompanyCheck->isEnabled();
        withoutCompanyCheck->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    if (settings.readValue(WjKey::ListPrintSortByDate, value)) {
        sortByDateRadio->setChecked(value.toBool());
        sortByCompanyRadio->setChecked(!value.toBool());
    }
    if (settings.readValue(WjKey::ListPrintSortAscending, value)) {
        ascendingRadio->setChecked(value.toBool());
        descendingRadio->setChecked(!value.toBool());
    }
    // Ticking the box runs dateFilterChanged(), which enables the two date fields.
    if (settings.readValue(WjKey::ListPrintDateFilter, value))
        dateFilterCheck->setChecked(value.toBool());
    // A stored value that is no valid date leaves the field at today's date.
    if (settings.readValue(WjKey::ListPrintFromDate, value) && value.toDate().isValid())
        setFieldDate(fromDateEdit, value.toDate());
    if (settings.readValue(WjKey::ListPrintToDate, value) && value.toDate().isValid())
        setFieldDate(toDateEdit, value.toDate());
    // Also read for kinds that hide the box, so saveSettings() writes the stored value back
    // unchanged.
    if (settings.readValue(WjKey::ListPrintCompanyOutput, value)) {
        companyListOutputCheck->setChecked(value.toBool());
        companyListOutput = value.toBool() ? Qt::Checked : 0;
    }
}

// Stores the choices under keys that the list kinds share, so a choice made for one kind comes up
// for the others too.
void CWjMangelListeDialog::saveSettings(const QList<int> &companyIds)
{
    CWjSettings settings;
    settings.writeValue(WjKey::ListPrintCurrentReport, currentReportRadio->isChecked());
    const bool only = onlyCompanyCheck->checkState() == Qt::Checked;
    settings.writeValue(WjKey::ListPrintSelectedCompany, only);
    // Without the filter the ids are empty, and writing them would wipe the companies kept from an
    // earlier printout.
    if (only)
        settings.writeValue(WjKey::ListPrintCompanies, toStringList(companyIds));
    settings.writeValue(WjKey::ListPrintAnonymous,
                        withoutCompanyCheck->checkState() == Qt::Checked);
    settings.writeValue(WjKey::ListPrintSortByDate, sortByDateRadio->isChecked());
    settings.writeValue(WjKey::ListPrintSortAscending, ascendingRadio->isChecked());
    settings.writeValue(WjKey::ListPrintDateFilter, dateFilterCheck->isChecked());
    settings.writeValue(WjKey::ListPrintFromDate, fieldDate(fromDateEdit));
    settings.writeValue(WjKey::ListPrintToDate, fieldDate(toDateEdit));
    settings.writeValue(WjKey::ListPrintCompanyOutput, companyListOutputCheck->isChecked());
}

// Sets each entry, so one that is not among the ids loses its tick. Ids without an entry in the
// list are passed over.
void CWjMangelListeDialog::checkCompanies(const QList<int> &ids)
{
    for (int i = 0; i < companyList->count(); ++i) {
        QListWidgetItem *item = companyList->item(i);
        item->setCheckState(ids.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked
                                                                           : Qt::Unchecked);
    }
}

QStringList CWjMangelListeDialog::toStringList(const QList<int> &ids)
{
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts;
}

QList<int> CWjMangelListeDialog::toIdList(const QStringList &texts)
{
    // The stored list may come from another PC's settings file: only numbers
    // count.
    QList<int> ids;
    for (const QString &text : texts) {
        bool ok = false;
        // The texts "12", " 7 " and "abc" give 12 and 7. Without ok, toInt() would turn "abc" into
        // the id 0.
        const int id = text.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

// Runs when the company filter changes and once from the constructor. The company list with its
// buttons is usable only while the filter is on.
void CWjMangelListeDialog::firma_changed(int state)
{
    const bool on = state == Qt::Checked;
    companyList->setEnabled(on);
    checkAllButton->setEnabled(on);
    uncheckAllButton->setEnabled(on);
    invertButton->setEnabled(on);
    // For these kinds the two filters exclude each other, so switching the company filter on
    // unticks the other box. Switching it off enables that box again but does not bring its tick
    // back.
    if (isReportStyle(listKind)) {
        withoutCompanyCheck->setEnabled(!on);
        if (on)
            withoutCompanyCheck->setCheckState(Qt::Unchecked);
    }
}

void CWjMangelListeDialog::dateFilterChanged(int state)
{
    fromDateEdit->setEnabled(state == Qt::Checked);
    toDateEdit->setEnabled(state == Qt::Checked);
}

void CWjMangelListeDialog::companyListOutputChanged(int state)
{
    // The state is passed to the printout as it comes: 2 for ticked, 0 for unticked.
    companyListOutput = state;
}

void CWjMangelListeDialog::check_clicked()
{
    for (int i = 0; i < companyList->count(); ++i)
        companyList->item(i)->setCheckState(Qt::Checked);
}

void CWjMangelListeDialog::uncheck_clicked()
{
    for (int i = 0; i < companyList->count(); ++i)
        companyList->item(i)->setCheckState(Qt::Unchecked);
}

void CWjMangelListeDialog::reverse_clicked()
{
    for (int i = 0; i < companyList->count(); ++i) {
        QListWidgetItem *item = companyList->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// Collects the ids of the ticked companies and of those the same-name look-up adds, replacing what
// the list held. Returns false when no company is ticked.
bool CWjMangelListeDialog::selectedCompanyIds(QList<int> &ids)
{
    ids.clear();
    for (int i = 0; i < companyList->count(); ++i) {
        const QListWidgetItem *item = companyList->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const int id = item->data(Qt::UserRole).toInt();
        const int before = ids.size();
        // A failed look-up still keeps the company itself: the list then
        // shows its own rows, which is what the user picked.
        (void)KVXPrintoutReader::sameNameCompanyIds(id, ids);
        // An unchanged size means the look-up added nothing, so the ticked id goes in itself. If
        // the list grows from 3 to 5, the look-up's result stands and nothing more is added.
        if (ids.size() == before)
            ids << id;
    }
    // Each ticked entry has added at least one id, so an empty list means that none was ticked.
    return !ids.isEmpty();
}

QString CWjMangelListeDialog::fileName() const
{
    static const char *const suffixes[] = {
        QT_TR_NOOP(" Mängelliste.pdf"),      QT_TR_NOOP(" Behinderungen.pdf"),
        QT_TR_NOOP(" Verzüge.pdf"),          QT_TR_NOOP(" Weisungen.pdf"),
        QT_TR_NOOP(" Zusatzleistungen.pdf"), QT_TR_NOOP(" Baustoffe.pdf"),
        QT_TR_NOOP(" Baumaßnahmen.pdf"),     QT_TR_NOOP(" Pläne_Dokumente.pdf"),
        QT_TR_NOOP(" Baubesetzung.pdf"),     QT_TR_NOOP(" Geräteeinsatz.pdf"),
    };
    // The name ends in .pdf whether or not a PDF is wanted; the printout gets it along with the
    // pdf flag.
    return projectName + QStringLiteral(" - ")
        + tr(suffixes[qBound<int>(0, listKind, CWjTableLists::Equipment)]);
}

// Gathers the options, stores them and prints. The steps are ordered so that a missing company
// stops the run before anything is stored.
void CWjMangelListeDialog::print_clicked()
{
    static const char *const titles[] = {
        QT_TR_NOOP("Mängelliste drucken"),
        QT_TR_NOOP("Liste der Behinderungen drucken"),
        QT_TR_NOOP("Liste der Verzüge drucken"),
        QT_TR_NOOP("Liste der Weisungen drucken"),
        QT_TR_NOOP("Liste der Zusatzleistungen drucken"),
        QT_TR_NOOP("Liste der Baustoffe drucken"),
        QT_TR_NOOP("Liste der wichtigen Baumaßnahmen drucken"),
        QT_TR_NOOP("Liste der Pläne und Dokumente drucken"),
        QT_TR_NOOP("Baubesetzung drucken"),
        QT_TR_NOOP("Geräteeinsatz drucken"),
    };
    CWjTableLists::Options options;
    // In scope, bit 0 stands for the current report, bit 1 for rows without a company and bit 2
    // for the ticked companies. With the current report and two companies chosen, bits 0 and 2 are
    // set and bit 1 follows its box.
    options.scope.setBit(0, currentReportRadio->isChecked());
    options.scope.setBit(1, withoutCompanyCheck->checkState() == Qt::Checked);
    if (onlyCompanyCheck->checkState() == Qt::Checked) {
        options.scope.setBit(2);
        if (!selectedCompanyIds(options.companyIds)) {
            KVXMessage::information(nullptr,
                                    tr(titles[qBound<int>(0, listKind, CWjTableLists::Equipment)]),
                                    tr("Sie haben keine Firma gewählt!"));
            return;
        }
    }
    // The dates go into the options only with the filter on, so a date left in a disabled field
    // does not limit the list.
    if (dateFilterCheck->isChecked()) {
        options.dateFilter = true;
        options.fromDate = fieldDate(fromDateEdit);
        options.toDate = fieldDate(toDateEdit);
    }
    // In sort, bit 0 asks for sorting by date and bit 1 for ascending order.
    options.sort.setBit(0, sortByDateRadio->isChecked());
    options.sort.setBit(1, ascendingRadio->isChecked());
    // Stored before printing, so the choices are kept even when nothing gets printed. The ids
    // include those the look-up added, so entries with these ids are ticked too at the next
    // opening.
    saveSettings(options.companyIds);

    const QString file = fileName();
    if (listKind == CWjTableLists::Workforce) {
        CWjPrintoutTimeRecording printout(this, currentEntryId, QList<int>());
        m_lastPrintResult
            = printout.print(pdf, options.scope, options.sort, options.dateFilter, options.fromDate,
                             options.toDate, options.companyIds, companyListOutput, file);
        // Returning without accept() keeps the dialog open, so the user can change the choice and
        // try again. Equipment below does the same.
        if (m_lastPrintResult == KVXReportListPrintout::PrintResult::NothingPrinted)
            return;
    } else if (listKind == CWjTableLists::Equipment) {
        CWjPrintoutEquipment printout(this, currentEntryId, QList<int>());
        m_lastPrintResult
            = printout.print(pdf, options.scope, options.sort, options.dateFilter, options.fromDate,
                             options.toDate, options.companyIds, companyListOutput, file);
        if (m_lastPrintResult == KVXReportListPrintout::PrintResult::NothingPrinted)
            return;
    } else {
        // This branch leaves m_lastPrintResult untouched, and the dialog closes once the call
        // returns.
        CWjTableLists::run(listKind, this, currentEntryId, options, pdf, file);
    }
    accept();
}
