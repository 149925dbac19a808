/*
 * Lets the user view, add, remove, sort and edit the photos of one category in one report. The
 * dialog stays disabled until slotDocumentOpened() supplies a document and
 * slot_entryWidget_currentRowChanged() binds a report's model, which the table shows through a
 * proxy sorted by "pos". Table rows are therefore mapped to source rows before the model is read.
 * Edits wait in the model until a submit, which resets the table, so sizes, current row and
 * preview are handled around it. m_shownImageId decides whether a picked row loads its picture;
 * m_editorImageId names the picture the editor may open.
 */
#include "images/kvximagemanagerwidget.h"

#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxlog.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjfiledialogs.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvxfotoconfigdialog.h"
#include "images/kvximageeditorwidget.h"
#include "images/kvxsketchsizedialog.h"
#include "platform/kvxfilestate.h"
#include "ui_kvximagemanagerwidget.h"
#include "widgets/kvxtableview.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QSortFilterProxyModel>

#include <libexif/exif-data.h>

#include <algorithm>

namespace {
const QString PosField = QStringLiteral("pos");
const QString ImageIdField = QStringLiteral("photo_image_id");

bool appendPhoto(KVXDocument *document, KVXPhotoCategory category, int reportId, const QDate &date,
                 const QString &caption, int imageId)
{
    const KVXResult<int> appended
        = document->appendEntryPhoto(category, reportId, date, caption, imageId);
    KVXMessage::showError(nullptr, appended.error());
    return appended.isOk();
}

// The widget uses the returned model but does not delete it; on a change of report or document it
// just forgets the pointer.
KVXSqlTableModel *categoryModel(KVXDocument *document, KVXPhotoCategory category, int reportId)
{
    const int section = KVXReportSections::indexOfPhotoCategory(category);
    return document->modelOfSection(section, reportId);
}
} // namespace

KVXImageManagerWidget::KVXImageManagerWidget(KVXPhotoCategory category, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , ui(new Ui::KVXImageManagerWidgetClass)
    , m_category(category)
{
    ui->setupUi(this);
    // The buttons' texts need their room; the dialog may not shrink below it.
    layout()->setSizeConstraint(QLayout::SetMinimumSize);
    ui->graphicsViewImage->setBackgroundBrush(QBrush(Qt::lightGray));
    ui->graphicsViewImage->setScene(&m_scene);

    KVXTableView *table = ui->tableViewImages;
    table->setBigviewButtonVisible(false);
    table->setAddButtonVisible(false);
    table->setDeleteButtonVisible(false);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    // Both ways out run actionSave(), so rejecting the dialog keeps the buffered edits as
    // accepting it does.
    connect(this, &QDialog::accepted, this, &KVXImageManagerWidget::actionSave);
    connect(this, &QDialog::rejected, this, &KVXImageManagerWidget::actionSave);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            &KVXImageManagerWidget::saveResizedSizes);

    // The label is a child of the view, not an item of the scene, so m_scene.clear() leaves it
    // alone. No layout manages it; placeHint() has to size it.
    hintLabel = new QLabel(tr("Die Reihenfolge der Bilder\nlässt sich per Drag & Drop ändern,\n"
                              "indem Sie den Eintrag in der Liste\nmit der Maus anklicken\n und "
                              "an die gewünschte Stelle ziehen."),
                           ui->graphicsViewImage);
    hintLabel->setAlignment(Qt::AlignCenter);
    placeHint();
    // Stays disabled until a report is bound.
    setEnabled(false);
}

KVXImageManagerWidget::~KVXImageManagerWidget()
{
    m_scene.clear();
    // Frees only the struct of pointers; the widgets are children of the dialog and go with its
    // base class.
    delete ui;
}

// Takes effect at the next showEvent(), which opens on this row and then sets the value back to
// -1.
void KVXImageManagerWidget::setSelectedRow(int row)
{
    m_selectedRow = row;
}

bool KVXImageManagerWidget::hintShown() const
{
    // isHidden() tells the label's own state; isVisible() would also be false whenever the dialog
    // itself is not on screen.
    return !hintLabel->isHidden();
}

bool KVXImageManagerWidget::isBound() const
{
    return m_document && m_model && m_proxyModel && m_reportId;
}

// Having no model counts as success, so callers may call this unbound.
bool KVXImageManagerWidget::submitModel()
{
    // A submit selects the rows anew and resets the table; nothing buffered,
    // nothing to reset.
    if (!m_model || !m_model->isDirty())
        return true;
    return m_model->submitAll();
}

// --- binding ----------------------------------------------------------------

void KVXImageManagerWidget::slot_entryWidget_currentRowChanged(int row)
{
    if (!m_document)
        return;
    hintLabel->hide();
    clearPreview();

    KVXTableView *table = ui->tableViewImages;
    if (m_model) {
        // The old model is not deleted here, so its connections would stay and fire for a report
        // no longer shown. This call also removes the lambda, whose context is this; the table is
        // another receiver and needs its own call.
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(m_model, QOverload<int, int>::of(&KVXSqlTableModel::setItemFocus), table,
                   &KVXTableView::slotSetItemFocus);
    }
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    // The id 0 stands for "no report": a negative row, a missing report model and an id that does
    // not convert to a number all end in the unbinding branch below.
    const int reportId
        = row < 0 || !reports ? 0 : reports->fieldData(row, QStringLiteral("id")).toInt();
    KVXSqlTableModel *model = reportId ? categoryModel(m_document, m_category, reportId) : nullptr;
    // The table still uses the old proxy, so it is deleted only after setModel() has given the
    // table another model or none.
    QSortFilterProxyModel *oldProxy = m_proxyModel;
    if (!model) {
        m_model = nullptr;
        m_proxyModel = nullptr;
        m_reportId = 0;
        table->setModel(nullptr);
        delete oldProxy;
        setEnabled(false);
        ui->pushButtonStartPhotoEditor->setEnabled(false);
        return;
    }
    m_reportId = reportId;
    m_model = model;
    // Edits are buffered until submitAll(); submitModel() and revertAll() depend on this strategy.
    m_model->setEditStrategy(KVXSqlTableModel::OnManualSubmit);
    m_proxyModel = new QSortFilterProxyModel(this);
    m_proxyModel->setSourceModel(m_model);
    // A changed "pos" moves its row at once, so a row number of the table and one of the model may
    // differ.
    m_proxyModel->setDynamicSortFilter(true);
    m_proxyModel->sort(m_model->fieldIndex(PosField), Qt::AscendingOrder);
    table->setModel(m_proxyModel);
    delete oldProxy;

    table->hideAllColumns();
    // Not every category has a "company_id" column. Either set of percentages below adds up to
    // 100: 20 + 30 + 20 + 30 with it, 30 + 30 + 40 without.
    const bool withCompany = m_model->fieldIndex(QStringLiteral("company_id")) >= 0;
    for (const char *field : { "caption", "comment", "date", "company_id" }) {
        const int column = m_model->fieldIndex(QString::fromLatin1(field));
        if (column >= 0)
            table->setColumnHidden(column, false);
    }
    if (withCompany) {
        table->setFieldWidth(QStringLiteral("caption"), KVXTableView::Percent, 20);
        table->setFieldWidth(QStringLiteral("comment"), KVXTableView::Percent, 30);
        table->setFieldWidth(QStringLiteral("date"), KVXTableView::Percent, 20);
        table->setFieldWidth(QStringLiteral("company_id"), KVXTableView::Percent, 30);
    } else {
        table->setFieldWidth(QStringLiteral("caption"), KVXTableView::Percent, 30);
        table->setFieldWidth(QStringLiteral("comment"), KVXTableView::Percent, 30);
        table->setFieldWidth(QStringLiteral("date"), KVXTableView::Percent, 40);
    }
    table->adjustColumnWidths();

    markDocumentModified();
    setEnabled(true);

    connect(m_model, &KVXSqlTableModel::update_header, this, &KVXImageManagerWidget::update_header);
    // Must follow setModel(), which gives the table a new selection model; a connection made
    // earlier would hang on the old one.
    connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &KVXImageManagerWidget::rowChanged);
    connect(m_model, QOverload<int, int>::of(&KVXSqlTableModel::setItemFocus), table,
            &KVXTableView::slotSetItemFocus, Qt::UniqueConnection);
    connect(m_model, QOverload<int, int>::of(&KVXSqlTableModel::setItemFocus), this,
            &KVXImageManagerWidget::slotScroll2Row);
    connect(m_model, &KVXSqlTableModel::reselectRows, this,
            &KVXImageManagerWidget::slotReselectRows);
    // A drop has already written the new order to the working copy.
    connect(m_model, &KVXSqlTableModel::reselectRows, this, [] { markDocumentModified(); });

    applySizes();
    ui->pushButtonStartPhotoEditor->setEnabled(true);
}

// Only remembers the document and drops what belonged to the one before. The dialog stays disabled
// until slot_entryWidget_currentRowChanged() names a report. The table lets go of the proxy before
// the proxy is deleted.
void KVXImageManagerWidget::slotDocumentOpened(KVXDocument *document)
{
    m_document = document;
    m_model = nullptr;
    m_reportId = 0;
    m_shownImageId = 0;
    ui->tableViewImages->setModel(nullptr);
    delete m_proxyModel;
    m_proxyModel = nullptr;
    setEnabled(false);
    clearPreview();
}

void KVXImageManagerWidget::slotDocumentClosed(KVXDocument *document)
{
    Q_UNUSED(document)
    clearPreview();
    ui->tableViewImages->setModel(nullptr);
    setEnabled(false);
    // Without a document slot_entryWidget_currentRowChanged() returns at once, and with the
    // pointers below reset isBound() is false, which stops the slots that would write.
    m_document = nullptr;
    m_model = nullptr;
    delete m_proxyModel;
    m_proxyModel = nullptr;
    m_reportId = 0;
    m_shownImageId = 0;
}

// --- rows -------------------------------------------------------------------

QList<int> KVXImageManagerWidget::selectedModelRows() const
{
    QList<int> rows;
    QItemSelectionModel *selection = ui->tableViewImages->selectionModel();
    if (!selection || !m_proxyModel)
        return rows;
    // The selection holds one index for each selected cell, so a row turns up once per column and
    // is taken once. Rows 3 and 1 selected over several columns give 1, 3.
    for (const QModelIndex &index : selection->selectedIndexes()) {
        const QModelIndex source = m_proxyModel->mapToSource(index);
        if (source.isValid() && !rows.contains(source.row()))
            rows.append(source.row());
    }
    // Ascending order lets the caller remove from the end without shifting the rows still to go.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Gives the row of the source model, not of the table, and -1 without a current row.
int KVXImageManagerWidget::currentModelRow() const
{
    const QModelIndex current = ui->tableViewImages->currentIndex();
    if (!current.isValid() || !m_proxyModel)
        return -1;
    return m_proxyModel->mapToSource(current).row();
}

// The current row, looked up again after a submit has reset the table, goes
// to the middle of the table.
void KVXImageManagerWidget::scrollToCurrentCentre()
{
    const QModelIndex current = ui->tableViewImages->currentIndex();
    if (current.isValid())
        ui->tableViewImages->scrollTo(current, QAbstractItemView::PositionAtCenter);
}

// --- preview ----------------------------------------------------------------

void KVXImageManagerWidget::clearPreview()
{
    // m_shownImageId is left as it is: a caller that wants the same picture loaded again on the
    // next pick must also set it to 0.
    hintLabel->hide();
    m_scene.clear();
    m_pixmap = QPixmap();
    m_editorImageId = -1;
    ui->pushButtonStartPhotoEditor->setEnabled(false);
}

void KVXImageManagerWidget::fitPicture()
{
    if (m_pixmap.isNull())
        return;
    // Scales to the scene rect, so callers set that to the picture's rect first.
    ui->graphicsViewImage->fitInView(m_scene.sceneRect(), Qt::KeepAspectRatio);
}

void KVXImageManagerWidget::placeHint()
{
    hintLabel->resize(ui->graphicsViewImage->size());
    hintLabel->move(0, 0);
}

void KVXImageManagerWidget::showPicture(int imageId, bool clearFirst)
{
    if (clearFirst)
        clearPreview();
    // Recorded even when the picture cannot be loaded, so further clicks on that photo do not try
    // again. m_editorImageId follows only after a successful load, which keeps the editor closed
    // for a missing picture.
    m_shownImageId = imageId;
    m_pixmap = m_document ? m_document->imagePixmap(imageId) : QPixmap();
    if (m_pixmap.isNull())
        return;
    m_editorImageId = imageId;
    m_scene.addPixmap(m_pixmap);
    m_scene.setSceneRect(m_pixmap.rect());
    fitPicture();
}

void KVXImageManagerWidget::rowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!current.isValid() || !m_model)
        return;
    // The index may belong to the proxy or to the model itself; an index of another model is
    // ignored, since its row number would name the wrong photo.
    int row = -1;
    if (m_proxyModel && current.model() == m_proxyModel)
        row = m_proxyModel->mapToSource(current).row();
    else if (current.model() == m_model)
        row = current.row();
    else
        return;
    hintLabel->hide();
    const int id = m_model->fieldData(row, ImageIdField).toInt();
    // Moving between photos that share one picture does not load it again.
    if (id != m_shownImageId)
        showPicture(id, true);
    ui->pushButtonStartPhotoEditor->setEnabled(!m_pixmap.isNull());
}

void KVXImageManagerWidget::on_tableViewImages_clicked(const QModelIndex &index)
{
    if (!index.isValid() || !m_model || !m_proxyModel)
        return;
    hintLabel->hide();
    const QModelIndex source = m_proxyModel->mapToSource(index);
    if (!source.isValid())
        return;
    const int id = m_model->fieldData(source.row(), ImageIdField).toInt();
    if (id != m_shownImageId)
        showPicture(id, true);
    // A click on the row that was already current shows its picture here,
    // not through rowChanged: the editor button follows the picture shown.
    ui->pushButtonStartPhotoEditor->setEnabled(!m_pixmap.isNull());
}

void KVXImageManagerWidget::slotScroll2Row(int row, int column)
{
    Q_UNUSED(column)
    submitModel();
    // Set after the submit, because the submit resets the table and would lose the row. The
    // preview is cleared last, since this call can load a picture through rowChanged().
    ui->tableViewImages->setCurrentRow(row);
    scrollToCurrentCentre();
    clearPreview();
}

void KVXImageManagerWidget::slotReselectRows(int first, int count)
{
    if (!m_document || !m_model || !m_proxyModel)
        return;
    QItemSelectionModel *selection = ui->tableViewImages->selectionModel();
    // first and count are rows of the model: 2 and 3 select the rows 2, 3 and 4, and the preview
    // shows row 2. Select adds to the existing selection instead of replacing it.
    for (int row = first; row < first + count; ++row) {
        const QModelIndex index = m_proxyModel->mapFromSource(m_model->index(row, 0));
        if (index.isValid())
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    hintLabel->hide();
    if (first < 0 || first >= m_model->rowCount())
        return;
    const int id = m_model->fieldData(first, ImageIdField).toInt();
    // Loads without comparing m_shownImageId. showEvent() needs that: slotScroll2Row() has just
    // emptied the preview, while the id may still name this very picture.
    m_shownImageId = id;
    m_pixmap = m_document->imagePixmap(id);
    if (!m_pixmap.isNull()) {
        m_editorImageId = id;
        m_scene.addPixmap(m_pixmap);
        m_scene.setSceneRect(m_pixmap.rect());
        fitPicture();
        ui->pushButtonStartPhotoEditor->setEnabled(true);
    }
}

// --- showing, sizes -----------------------------------------------------------

void KVXImageManagerWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    restoreSizes();
    clearPreview();
    if (m_selectedRow == -1) {
        placeHint();
        hintLabel->show();
        // Lets the first pick load its picture even if it is the one shown last time.
        m_shownImageId = 0;
        ui->pushButtonStartPhotoEditor->setEnabled(false);
    } else {
        hintLabel->hide();
        // The order matters: slotScroll2Row() submits and clears the preview, slotReselectRows()
        // then selects the row and fills the preview again.
        slotScroll2Row(m_selectedRow, 1);
        slotReselectRows(m_selectedRow, 1);
        ui->tableViewImages->slotSetItemFocus(m_selectedRow, 1);
        ui->pushButtonStartPhotoEditor->setEnabled(!m_pixmap.isNull());
        // The preselection holds for one showing; the next one starts with the hint unless
        // setSelectedRow() is called again.
        m_selectedRow = -1;
    }
    fitColumnsToWidth();
}

void KVXImageManagerWidget::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    fitColumnsToWidth();
}

void KVXImageManagerWidget::captureSizes()
{
    const QAbstractItemModel *model = ui->tableViewImages->model();
    if (!model)
        return;
    // A table without columns keeps the remembered widths, and one without rows keeps the
    // remembered heights, so an empty report does not wipe them.
    if (model->columnCount() > 0) {
        m_columnWidths.clear();
        for (int column = 0; column < model->columnCount(); ++column)
            m_columnWidths.append(ui->tableViewImages->columnWidth(column));
    }
    if (model->rowCount() > 0) {
        m_rowHeights.clear();
        for (int row = 0; row < model->rowCount(); ++row)
            m_rowHeights.append(ui->tableViewImages->rowHeight(row));
    }
}

void KVXImageManagerWidget::applySizes()
{
    KVXTableView *table = ui->tableViewImages;
    const QAbstractItemModel *model = table->model();
    if (!model)
        return;
    // Setting a width re-captures the widths through sectionResized: work on copies.
    const QList<int> widths = m_columnWidths;
    const QList<int> heights = m_rowHeights;
    // Only the part common to the table and the list is set: five remembered widths on a table of
    // three columns apply the first three.
    for (int column = 0; column < qMin(model->columnCount(), widths.size()); ++column) {
        // A shown column never gets the width 0 of a list taken while it was hidden.
        if (widths.at(column) > 0 || table->isColumnHidden(column))
            table->setColumnWidth(column, widths.at(column));
    }
    for (int row = 0; row < qMin(model->rowCount(), heights.size()); ++row) {
        if (heights.at(row) > 0)
            table->setRowHeight(row, heights.at(row));
    }
}

void KVXImageManagerWidget::saveResizedSizes(int logicalIndex, int oldSize, int newSize)
{
    Q_UNUSED(logicalIndex)
    Q_UNUSED(oldSize)
    Q_UNUSED(newSize)
    if (isBound())
        captureSizes();
}

void KVXImageManagerWidget::update_header()
{
    if (!isBound())
        return;
    // The submit resets the table, so the sizes are taken before it and put back after it.
    captureSizes();
    submitModel();
    applySizes();
}

void KVXImageManagerWidget::saveSizes()
{
    captureSizes();
    CWjSettings settings;
    settings.writeValue(WjKey::ImageManagerColumns, intListToStringList(m_columnWidths));
    settings.writeValue(WjKey::ImageManagerRows, intListToStringList(m_rowHeights));
}

void KVXImageManagerWidget::restoreSizes()
{
    CWjSettings settings;
    QVariant value;
    // A key that cannot be read leaves the list in memory unchanged.
    if (settings.readValue(WjKey::ImageManagerColumns, value))
        m_columnWidths = stringListToIntList(value.toStringList());
    if (settings.readValue(WjKey::ImageManagerRows, value))
        m_rowHeights = stringListToIntList(value.toStringList());
    applySizes();
}

// Scales the first m widths in proportion so that together they fill free; later entries stay as
// they are. 100, 200, 100 with free 800 have the sum 400 and become 200, 400, 200. Each width is
// rounded by itself, so the new sum can miss free slightly: three times 100 with free 200 gives
// three times 67, which is 201. A width of 0 stays 0.
QList<int> KVXImageManagerWidget::scaledWidths(const QList<int> &widths, int m, int free)
{
    m = qMin(m, widths.size());
    qint64 old = 0;
    for (int i = 0; i < m; ++i)
        old += widths.at(i);
    QList<int> scaled = widths;
    // Nothing to share out, and dividing by the sum would fail.
    if (old == 0)
        return scaled;
    for (int i = 0; i < m; ++i)
        scaled[i] = int(double(widths.at(i)) * free / double(old) + 0.5);
    return scaled;
}

void KVXImageManagerWidget::fitColumnsToWidth()
{
    KVXTableView *table = ui->tableViewImages;
    if (table->model()) {
        // A stretched last column would take the leftover space itself and be captured with that
        // width.
        table->horizontalHeader()->setStretchLastSection(false);
        if (m_columnWidths.isEmpty())
            captureSizes();
        const int m = qMin(table->model()->columnCount(), m_columnWidths.size());
        int old = 0;
        for (int i = 0; i < m; ++i)
            old += m_columnWidths.at(i);
        if (old > 0) {
            // The room left for columns: the table without its scroll bar, its row header and 2
            // more pixels.
            const int free = table->width()
                - (table->verticalScrollBar()->width() + table->verticalHeader()->width() + 2);
            // Computed in full before the first setColumnWidth(), because each resize can
            // overwrite m_columnWidths through saveResizedSizes().
            const QList<int> widths = scaledWidths(m_columnWidths, m, free);
            int sum = 0;
            for (int i = 0; i < m; ++i) {
                table->setColumnWidth(i, widths.at(i));
                sum += widths.at(i);
            }
            captureSizes();
            qCDebug(kvxDiagnostics)
                << "column widths: old" << old << "new" << sum << "table" << free;
        }
    }
    // The hint and the picture share the view, so whichever is in use is fitted to its current
    // size.
    if (m_pixmap.isNull())
        placeHint();
    else
        fitPicture();
}

// --- closing ------------------------------------------------------------------

void KVXImageManagerWidget::on_pushButtonOk_clicked()
{
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // Comes before accept(), whose signal runs actionSave(): the submit there can reset the table
    // and with it the sizes to be saved.
    saveSizes();
    accept();
    markDocumentModified();
}

void KVXImageManagerWidget::reject()
{
    // Emits rejected(), which runs actionSave(). Unlike OK, this way out does not write the column
    // and row sizes to the settings.
    QDialog::reject();
}

void KVXImageManagerWidget::closeEvent(QCloseEvent *event)
{
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // QDialog::closeEvent(), which would call reject(), is not called here, so actionSave() does
    // not run through it and the edits are submitted directly.
    if (isBound())
        submitModel();
    event->accept();
}

void KVXImageManagerWidget::actionSave()
{
    if (!isBound())
        return;
    m_shownImageId = 0;
    clearPreview();
    submitModel();
    m_model->setSort(m_model->fieldIndex(PosField), Qt::AscendingOrder);
    // From here on the pictures added so far count as kept; actionRevert() no longer deletes them.
    m_createdImageIds.clear();
}

void KVXImageManagerWidget::actionRevert()
{
    if (!isBound())
        return;
    m_shownImageId = 0;
    clearPreview();
    m_model->revertAll();
    // One box for all pictures that could not go: each says the same.
    KVXError notDeleted;
    // The loop goes on after a failure, so one picture that cannot be deleted does not keep the
    // others; only the first error is remembered.
    for (int id : qAsConst(m_createdImageIds)) {
        const KVXError deleted = m_document->deleteImage(id);
        if (notDeleted.isOk())
            notDeleted = deleted;
    }
    m_createdImageIds.clear();
    KVXMessage::showError(this, notDeleted);
}

// --- adding -------------------------------------------------------------------

QDateTime KVXImageManagerWidget::captureDateTime(const QString &path)
{
    // libexif opens the file itself: it needs the name in the file system's
    // encoding, or a folder like "Mängel" loses every date.
    ExifData *data = exif_data_new_from_file(QFile::encodeName(path).constData());
    // The invalid date tells addFiles() to use the file's modification date instead. A missing
    // entry or a text in another form ends the same way.
    if (!data)
        return QDateTime();
    QDateTime dateTime;
    ExifEntry *entry
        = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_DATE_TIME_ORIGINAL);
    if (entry) {
        // Room for the 19 characters of the date format below and the closing zero.
        char buffer[32] = {};
        exif_entry_get_value(entry, buffer, sizeof buffer);
        dateTime = QDateTime::fromString(QString::fromLatin1(buffer),
                                         QStringLiteral("yyyy:MM:dd hh:mm:ss"));
    }
    // The entry belongs to data, so this must wait until its text has been copied into the buffer.
    exif_data_free(data);
    return dateTime;
}

int KVXImageManagerWidget::addFiles(const QStringList &paths)
{
    if (!isBound())
        return 0;
    QStringList refused;
    int added = 0;
    // The callback holds references to refused and added, and both are read right after the call,
    // so each result has to arrive before createImages() returns. index leads back to the file in
    // paths.
    m_document->createImages(paths, [&](int index, const KVXResult<int> &stored) {
        if (stored.isError()) {
            refused << stored.error().userText();
            return;
        }
        const int id = stored.value();
        const QString &path = paths.at(index);
        const QDateTime taken = captureDateTime(path);
        const QDate date
            = taken.isValid() ? taken.date() : KVXFileState::at(path).modifiedAt().date();
        const QString caption = QFileInfo(path).fileName();
        // The picture is stored before its row, which needs the id. Each row is submitted by
        // itself, so a failure costs this one file and the remaining ones are still added.
        if (!appendPhoto(m_document, m_category, m_reportId, date, caption, id)
            || !m_model->submitAll()) {
            m_model->revertAll();
            // The file is named as not added below; a picture that could not
            // be taken back only takes room in the file.
            (void)m_document->deleteImage(id);
            refused << tr("Das Bild %1 konnte dem Bericht nicht hinzugefügt werden.").arg(caption);
            return;
        }
        // Remembered so that actionRevert() can delete the picture; actionSave() empties the list.
        m_createdImageIds.append(id);
        ++added;
    });
    if (added > 0)
        markDocumentModified();
    if (!refused.isEmpty()) {
        KVXMessage::warning(this, tr("Bilder hinzufügen"),
                            tr("Diese Dateien wurden nicht hinzugefügt:\n\n%1")
                                .arg(refused.join(QLatin1Char('\n'))));
    }
    return added;
}

void KVXImageManagerWidget::afterAdding(int added)
{
    if (!isBound())
        return;
    // Fetched first, so that the count covers the whole report and not just the rows loaded so
    // far.
    m_model->fetchAll();
    const int rows = m_model->rowCount();
    submitModel();
    scrollToCurrentCentre();
    clearPreview();
    // New photos stand at the end, so this is the first of them: 10 rows with 3 added give row 7,
    // counted from 0. It follows clearPreview(), so the picture that rowChanged() loads stays
    // visible.
    if (added > 0)
        ui->tableViewImages->setCurrentRow(rows - added);
}

void KVXImageManagerWidget::on_toolButtonAddImages_clicked()
{
    const QStringList paths
        = getOpenFileNames(this, tr("Fotos auswählen"), QString(),
                           tr("Fotos (*.png *.jpg  *.jpeg *.bmp *.gif *.tif *.tiff)"), nullptr,
                           QFileDialog::Options(), FileDialogImageAdd);
    const KVXMessage::Busy cursor(this, KVXMessage::BusyNotice::Lazily);
    const int added = addFiles(paths);
    markDocumentModified();
    afterAdding(added);
}

void KVXImageManagerWidget::on_toolButtonAddFolder_clicked()
{
    const QString folder = getExistingDirectory(
        this, tr("Fotos-Ordner wählen"), QFileDialog::ShowDirsOnly, FileDialogImageAddDirectory);
    // A null folder means the user cancelled.
    if (folder.isNull())
        return;
    const KVXMessage::Busy cursor(this, KVXMessage::BusyNotice::Lazily);
    QDir dir(folder);
    // QDir compares these patterns without regard to case, so "A.JPG" is found too. Subfolders are
    // not searched.
    dir.setNameFilters({ QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                         QStringLiteral("*.bmp"), QStringLiteral("*.gif"), QStringLiteral("*.tif"),
                         QStringLiteral("*.tiff") });
    // Hidden files are no photos of the user's: a camera card's "._IMG_0001.JPG"
    // beside each photo is another system's bookkeeping, not a picture.
    dir.setFilter(QDir::Files | QDir::Readable | QDir::NoDotAndDotDot);
    QStringList names = dir.entryList();
    // Fixes the order in which the photos are appended. It goes by character code: "B.png" comes
    // before "a.png", and "10.jpg" before "2.jpg".
    names.sort(Qt::CaseSensitive);
    QStringList paths;
    for (const QString &name : qAsConst(names))
        paths << dir.filePath(name);
    afterAdding(addFiles(paths));
}

// --- removing -----------------------------------------------------------------

bool KVXImageManagerWidget::removeModelRow(int row)
{
    const int id = m_model->fieldData(row, ImageIdField).toInt();
    // Counted before the row goes; -1 (the count failed) keeps the picture,
    // which other photos may still show.
    const int uses = m_document->imageUseCount(id);
    if (!m_model->removeRow(row) || !m_model->submitAll()) {
        m_model->revertAll();
        return false;
    }
    // The picture goes only if this row was its last use: a count of 2 means another photo still
    // needs it. It goes after the row, so a failed submit leaves the row and its picture together.
    if (id > 0 && (uses == 0 || uses == 1))
        KVXMessage::showError(this, m_document->deleteImage(id));
    return true;
}

// Closes gaps so that "pos" runs from 1 to the number of rows in the model's order: 1, 3, 4
// becomes 1, 2, 3. Rows already right are not written, so a gapless list adds nothing to submit.
void KVXImageManagerWidget::renumberPositions()
{
    m_model->fetchAll();
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (m_model->fieldData(row, PosField).toInt() != row + 1)
            m_model->setFieldData(row, PosField, row + 1);
    }
    submitModel();
}

void KVXImageManagerWidget::on_toolButtonRemoveImages_clicked()
{
    if (!isBound())
        return;
    // Read before anything is removed, since each removal submits and can reset both selection and
    // current row.
    const int current = currentModelRow();
    const QList<int> rows = selectedModelRows();
    const int count = rows.size();
    if (count == 0)
        return;
    const QString text = count == 1
        ? tr("Sie haben 1 Bild zum Löschen ausgewählt.\nSoll dieses Bild tatsächlich gelöscht "
             "werden?")
        : tr("Sie haben %1 Bilder zum Löschen ausgewählt.\nSollen diese Bilder tatsächlich "
             "gelöscht werden?")
              .arg(count);
    if (KVXMessage::question(nullptr, tr("Bild löschen"), text,
                             QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort)
        != QMessageBox::Ok)
        return;
    const KVXMessage::Busy busy(this);
    // From the last row up, because a removal shifts the rows after it: with 2 and 5 selected,
    // removing 5 first leaves 2 valid.
    for (int i = rows.size() - 1; i >= 0; --i)
        removeModelRow(rows.at(i));
    markDocumentModified();
    m_model->fetchAll();
    const int remaining = m_model->rowCount();
    // The photo before the removed ones stays in view; never a row outside the table.
    const int next = remaining == 0 ? -1 : qBound(0, current - count, remaining - 1);
    renumberPositions();
    if (next >= 0) {
        ui->tableViewImages->setCurrentRow(next);
        if (next > 0)
            scrollToCurrentCentre();
    }
    clearPreview();
    m_shownImageId = 0;
    if (next >= 0)
        ui->tableViewImages->setCurrentRow(next);
}

void KVXImageManagerWidget::on_toolButtonRemoveAll_clicked()
{
    if (KVXMessage::question(nullptr, tr("Alle Bilder löschen"),
                             tr("Sollen tatsächlich ALLE Bilder gelöscht werden?"),
                             QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Abort)
        != QMessageBox::Ok)
        return;
    if (!isBound())
        return;
    // Pending edits go first, because removeModelRow() reverts the whole model when a row cannot
    // be removed.
    submitModel();
    markDocumentModified();
    m_model->fetchAll();
    const int rows = m_model->rowCount();
    const KVXMessage::Busy busy(this);
    // Counts down so that the remaining row numbers stay valid; a row that fails stays, and the
    // loop goes on.
    for (int row = rows - 1; row >= 0; --row)
        removeModelRow(row);
    m_shownImageId = 0;
    clearPreview();
    submitModel();
}

// --- editing, settings ----------------------------------------------------------

void KVXImageManagerWidget::on_pushButtonStartPhotoEditor_clicked()
{
    // The id -1 would open the editor in sketch mode, so without a loaded picture nothing is
    // opened.
    if (m_pixmap.isNull() || m_editorImageId == -1)
        return;
    KVXImageEditorWidget editor(m_document, m_editorImageId, 0, m_pixmap.copy(), 0, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Kept aside because clearPreview() sets m_editorImageId to -1.
    const int id = m_editorImageId;
    clearPreview();
    m_editorImageId = id;
    // Read again from the document, because the editor worked on a copy and m_pixmap still held
    // the picture from before.
    m_pixmap = m_document->imagePixmap(id);
    if (m_pixmap.isNull())
        return;
    m_scene.addPixmap(m_pixmap);
    m_scene.setSceneRect(m_pixmap.rect());
    fitPicture();
    ui->pushButtonStartPhotoEditor->setEnabled(true);
}

void KVXImageManagerWidget::on_pushButtonEinstellungen_clicked()
{
    KVXFotoConfigDialog dialog(this);
    dialog.exec();
}

void KVXImageManagerWidget::on_pushButtonSketchSize_clicked()
{
    KVXSketchSizeDialog dialog(this);
    dialog.exec();
}
