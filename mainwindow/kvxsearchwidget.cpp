/*
 * Runs a text search over the open document's reports and shows the hits as a tree of two levels:
 * a report with its total, below it the report's sections with their counts. The search button and
 * Return both lead through runSearch to searchReports, which fetches the hits from the document
 * once; searchCategory then turns one count at a time into a child item. Both read m_hits, m_icon
 * and m_categoryTexts, so these must be filled before the first section is handled. Items carry
 * their report's entry id, which a double-click passes on by signal. The widget is enabled only
 * between slotDocumentOpened and slotDocumentClosed.
 */
#include "mainwindow/kvxsearchwidget.h"

#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "ui_kvxsearchwidget.h"

#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidgetItem>

namespace {

const char IconPath[] = ":/KVXMainWindow/Resources/icon-einstellungen-suchen.png";

// The texts of the result groups in the order of the tree; translated where
// the items are made.
const char *const CategoryTexts[] = {
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Bautenstand"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Anwesende"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Störungen"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Vermerke"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Bauablauf"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Baustoffe"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Planlieferung"),
    QT_TRANSLATE_NOOP("KVXSearchWidget", "Geräte und Maschinen"),
};
// A text's position is its section's index in the hit counts as well. The assertion catches a
// missing or surplus text but not two in the wrong order, so a new section needs its text at the
// position of its KVXReportSections value.
static_assert(sizeof(CategoryTexts) / sizeof(*CategoryTexts) == KVXReportSections::SearchGroupCount,
              "one text per result group");

} // namespace

KVXSearchWidget::KVXSearchWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KVXSearchWidgetClass)
{
    // setupUi also connects the slots named on_<object>_<signal> by name. Renaming such a slot or
    // its form object breaks the connection without a compile error.
    m_ui->setupUi(this);
    // The dock is no dialog: no default button takes Return from the field.
    connect(m_ui->lineEditSearchText, &QLineEdit::returnPressed, this,
            &KVXSearchWidget::on_pushButtonSearch_clicked);
    // Stays disabled until slotDocumentOpened supplies the document that a search needs.
    setEnabled(false);
}

KVXSearchWidget::~KVXSearchWidget()
{
    // Frees the struct of pointers only; the form's widgets are children of this widget and go
    // with it.
    delete m_ui;
}

void KVXSearchWidget::focusSearchText()
{
    m_ui->lineEditSearchText->selectAll();
    m_ui->lineEditSearchText->setFocus(Qt::OtherFocusReason);
}

void KVXSearchWidget::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    setEnabled(true);
    QTreeWidget *tree = m_ui->treeWidgetResult;
    // The labels are set before the widths, as the count column is also measured by its header
    // section.
    tree->setHeaderLabels({ tr("Ergebnis"), tr("Anzahl") });
    // A category below its report, with its icon, and the count whole.
    const int icon = tree->iconSize().isValid()
        ? tree->iconSize().width()
        : tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    // Example with an indentation of 20: a report text of 130 gives 150, a section text of 140
    // lies one level deeper and gives 2 * 20 + 140 = 180. The widest wins, and 170 is the least
    // the column gets, so it becomes 180 here.
    int result = tree->indentation()
        + KVXTextWidth::cell(tree,
                             tr("Bericht %1").arg(QStringLiteral("000"))
                                 + KVXDocument::tr(" (Entwurf)"),
                             icon);
    for (const char *text : CategoryTexts)
        result = qMax(result, 2 * tree->indentation() + KVXTextWidth::cell(tree, tr(text), icon));
    result = qMax(170, result);
    const int count = qMax(KVXTextWidth::section(tree->header(), 1),
                           KVXTextWidth::cell(tree, QStringLiteral("0000")));
    tree->setColumnWidth(0, result);
    tree->setColumnWidth(1, count);
    // Both columns, the vertical scroll bar and the frame on either side have to fit, so that a
    // long result list does not push the counts out of view.
    tree->setMinimumWidth(result + count + tree->verticalScrollBar()->sizeHint().width()
                          + 2 * tree->frameWidth());
    // The form's own minimum is a floor only.
    setMinimumWidth(qMax(minimumWidth(), layout()->totalMinimumSize().width()));
    m_ui->treeWidgetResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The items hold entry ids of the document being closed, so they are removed together with the
// pointer to it.
void KVXSearchWidget::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    m_ui->treeWidgetResult->clear();
    setEnabled(false);
    m_document = nullptr;
}

void KVXSearchWidget::on_pushButtonSearch_clicked()
{
    // Cleared before the test, so after the warning no results of an earlier text remain. Only a
    // truly empty text is refused; a single space counts as one.
    m_ui->treeWidgetResult->clear();
    if (m_ui->lineEditSearchText->text().isEmpty()) {
        KVXMessage::warning(this, tr("Hinweis"), tr("Sie haben keinen Suchbegriff eingegeben!"),
                            QMessageBox::Ok);
        return;
    }
    runSearch();
}

QString KVXSearchWidget::openHint()
{
    return tr("Ein Doppelklick zeigt diesen Bericht mit den Fundstellen in der Druck-Ansicht.");
}

void KVXSearchWidget::on_treeWidgetResult_itemClicked(QTreeWidgetItem *item, int column)
{
    // A single click only selects: nothing else would tell the user how a
    // hit opens.
    if (!item || column == -1)
        return;
    QTreeWidget *tree = m_ui->treeWidgetResult;
    // The rectangle is in viewport coordinates, hence the mapping through the viewport. Passed to
    // showText as well, it makes the tip vanish once the mouse leaves the item.
    const QRect rect = tree->visualItemRect(item);
    QToolTip::showText(tree->viewport()->mapToGlobal(rect.bottomLeft()), openHint(),
                       tree->viewport(), rect);
    emit hint(openHint());
}

void KVXSearchWidget::on_treeWidgetResult_itemDoubleClicked(QTreeWidgetItem *item, int column)
{
    if (!item || column == -1)
        return;
    // The id sits in column 0 whichever column was hit. Report and section items both carry it, so
    // either opens the report.
    emit entryClicked(item->data(0, Qt::UserRole).toInt(), m_ui->lineEditSearchText->text(),
                      m_ui->checkBoxCaseSensitivity->isChecked(),
                      m_ui->checkBoxWholeWord->isChecked());
}

// The form's state is read once: nothing can change it while a search runs.
KVXSearchOptions KVXSearchWidget::currentOptions() const
{
    KVXSearchOptions options;
    options.text = m_ui->lineEditSearchText->text();
    options.caseSensitive = m_ui->checkBoxCaseSensitivity->isChecked();
    options.wholeWord = m_ui->checkBoxWholeWord->isChecked();
    options.sampleText = tr("Probekörper");
    return options;
}

void KVXSearchWidget::runSearch()
{
    if (!m_document || !m_document->modelEntryAll())
        return;
    searchReports(m_document->modelEntryAll());
    // The tree has its own copies of ids, texts and counts by now; the hits are needed only while
    // it is built.
    m_hits.clear();
}

void KVXSearchWidget::searchReports(KVXAllEntryTableModel *model)
{
    // From here on a row is an index into m_hits, not a row of the model.
    m_hits = m_document->searchReports(currentOptions());
    // One icon for every item: each load of the resource would unpack it anew.
    m_icon = QIcon(QString::fromLatin1(IconPath));
    // Emptied first because the texts are appended; each must stay at its section's index.
    m_categoryTexts.clear();
    for (const char *text : CategoryTexts)
        m_categoryTexts << tr(text);
    // The items join the tree together at the end: one by one, each would
    // make the view follow.
    QList<QTreeWidgetItem *> found;
    for (int row = 0; row < m_hits.size(); ++row) {
        // Made without a parent, so this function owns the item until the tree takes it below or
        // it is deleted.
        auto *item = new QTreeWidgetItem;
        item->setIcon(0, m_icon);
        item->setText(0, tr("Bericht %1").arg(m_hits.at(row).number));
        item->setData(0, Qt::UserRole, m_hits.at(row).entryId);
        item->setToolTip(0, openHint());
        item->setToolTip(1, openHint());
        // Each call adds a child only for a count above zero and returns the count. Counts of 2,
        // 0, 1, 0, 0, 0, 0 and 3 give three children and a total of 6. The order of the calls is
        // the order of the children.
        int total = searchProgress(model, row, item);
        total += searchAttendance(model, row, item);
        total += searchDisruptions(model, row, item);
        total += searchRemarks(model, row, item);
        total += searchWorkflow(model, row, item);
        total += searchMaterials(model, row, item);
        total += searchDeliveries(model, row, item);
        total += searchEquipment(model, row, item);
        // No child means no hit in any section, so the report is left out of the results.
        if (item->childCount() > 0) {
            item->setText(1, QString::number(total));
            found << item;
        } else {
            delete item;
        }
    }
    m_ui->treeWidgetResult->addTopLevelItems(found);
}

// This and the seven methods after it differ only in the section index they hand to
// searchCategory; the counting is already done in m_hits.
int KVXSearchWidget::searchProgress(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchProgress, row, item);
}

int KVXSearchWidget::searchAttendance(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchAttendance, row, item);
}

int KVXSearchWidget::searchDisruptions(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchDisruptions, row, item);
}

int KVXSearchWidget::searchRemarks(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchRemarks, row, item);
}

int KVXSearchWidget::searchWorkflow(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchWorkflow, row, item);
}

int KVXSearchWidget::searchMaterials(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchMaterials, row, item);
}

int KVXSearchWidget::searchDeliveries(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchDeliveries, row, item);
}

int KVXSearchWidget::searchEquipment(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item)
{
    Q_UNUSED(model)
    return searchCategory(KVXReportSections::SearchEquipment, row, item);
}

// The one index selects both the count and the text. Works only while searchReports runs, since
// m_hits is emptied afterwards.
int KVXSearchWidget::searchCategory(int index, int row, QTreeWidgetItem *item)
{
    const KVXSearchHits &hits = m_hits.at(row);
    const int count = hits.counts.at(index);
    if (count > 0) {
        // The constructor appends the child to the report's item, which then owns it.
        auto *child = new QTreeWidgetItem(item);
        child->setIcon(0, m_icon);
        child->setText(0, m_categoryTexts.at(index));
        child->setText(1, QString::number(count));
        child->setData(0, Qt::UserRole, hits.entryId);
        child->setToolTip(0, openHint());
        child->setToolTip(1, openHint());
    }
    return count;
}

// The value and company tests are the document's search's, with the form's
// options.
bool KVXSearchWidget::valueMatches(const QVariant &value)
{
    // Builds a search for each call, so the form's present options apply.
    return KVXReportSearch(m_document, currentOptions()).valueMatches(value);
}

bool KVXSearchWidget::companyMatches(const QVariant &companyId)
{
    // Without a document no company matches, and no search is built.
    return m_document && KVXReportSearch(m_document, currentOptions()).companyMatches(companyId);
}
