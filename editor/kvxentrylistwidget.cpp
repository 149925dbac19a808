#include "editor/kvxentrylistwidget.h"

#include "core/kvxtextwidth.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "platform/qtpiemenu.h"
#include "ui_kvxentrylistwidget.h"
#include "widgets/kvxtableview.h"

#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

namespace {
enum PieItem { PieDisplay = 0, PiePrint, PiePdf, PieCopy, PieDelete, PieMail };

// Replacing the model gives the view a new selection model; the old one is
// the view's child and shared with no other view here, so it goes.
void setViewModel(KVXTableView *view, QAbstractItemModel *model)
{
    QItemSelectionModel *old = view->selectionModel();
    view->setModel(model);
    if (old && old != view->selectionModel())
        old->deleteLater();
}
} // namespace

KVXEntryListWidget::KVXEntryListWidget(QWidget *parent)
    : QWidget(parent)
{
    m_pieMenu = new QtPieMenu(QString(), this, nullptr, 10, 75);
    m_ui = new Ui::KVXEntryListWidgetClass;
    m_ui->setupUi(this);

    KVXTableView *view = m_ui->tableViewEntriesAll;
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setBigviewButtonVisible(false);
    view->setAddButtonVisible(false);
    view->setDeleteButtonVisible(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSortingEnabled(true);
    // Every row change shows another report: Tab must leave the list, not walk it.
    view->setTabKeyNavigation(false);
    connect(view, &KVXTableView::right_mouse_btn_signal, this,
            &KVXEntryListWidget::display_piemenu);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);

    const char *const icons[] = { ":/KVXMainWindow/Resources/icon-baubericht-anzeigen.png",
                                  ":/KVXMainWindow/Resources/icon-datei-drucken-aktuellen.png",
                                  ":/KVXMainWindow/Resources/icon-datei-pdf.png",
                                  ":/KVXMainWindow/Resources/icon-baubericht-kopieren.png",
                                  ":/KVXMainWindow/Resources/icon-baubericht-loeschen.png",
                                  ":/KVXMainWindow/Resources/icon-baubericht-senden-email.png" };
    using Target = void (KVXEntryListWidget::*)();
    static const Target targets[]
        = { &KVXEntryListWidget::slotEntryDisplay, &KVXEntryListWidget::slotEntryPrint,
            &KVXEntryListWidget::slotEntryPdf,     &KVXEntryListWidget::slotEntryCopy,
            &KVXEntryListWidget::slotEntryDelete,  &KVXEntryListWidget::slotEntryMail };
    for (int i = 0; i < 6; ++i)
        m_pieMenu->insertItem(QIcon(QString::fromLatin1(icons[i])), nullptr, nullptr, -1);
    // Typed targets: a renamed slot fails to build instead of leaving an item
    // that does nothing.
    connect(m_pieMenu, &QtPieMenu::activated, this, [this](int index) {
        if (index >= 0 && index < 6)
            (this->*targets[index])();
    });
    m_pieMenu->hide();

    WjEventsController::instance()->subscribe(this, TableCurrentRowChanged);
}

KVXEntryListWidget::~KVXEntryListWidget()
{
    WjEventsController::instance()->unsubscribe(this);
    delete m_ui;
}

KVXTableView *KVXEntryListWidget::tableView() const
{
    return m_ui->tableViewEntriesAll;
}

QVariant KVXEntryListWidget::idOfRow(int row) const
{
    return m_model ? m_model->fieldData(row, QStringLiteral("id")) : QVariant();
}

bool KVXEntryListWidget::isRowLocked(int row) const
{
    // A row beyond the model gives an empty record, which reads as unlocked.
    return m_model && m_model->storedValue(row, QStringLiteral("locked")).toBool();
}

void KVXEntryListWidget::emitDateOfRow(int row)
{
    if (!m_model)
        return;
    const QDate date
        = QDate::fromString(m_model->fieldData(row, QStringLiteral("inspection_date")).toString(),
                            QStringLiteral("yyyy-MM-dd"));
    if (date.isValid())
        emit dateSelected(date);
}

void KVXEntryListWidget::bindSelectionModel()
{
    QItemSelectionModel *selection = m_ui->tableViewEntriesAll->selectionModel();
    if (!selection)
        return;
    m_viewCurrentRow = NoRow;
    m_viewPreviousRow = NoRow;
    connect(selection, &QItemSelectionModel::currentChanged, this,
            &KVXEntryListWidget::noteViewCurrentChanged);
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            &KVXEntryListWidget::rowChanged);
}

void KVXEntryListWidget::releaseSelectionModel()
{
    if (QItemSelectionModel *selection = m_ui->tableViewEntriesAll->selectionModel())
        disconnect(selection, nullptr, this, nullptr);
}

void KVXEntryListWidget::noteViewCurrentChanged(const QModelIndex &current,
                                                const QModelIndex &previous)
{
    // The view selects a row posted to it with the model's signals blocked
    // and announces no change then.
    if (m_model && m_model->signalsBlocked()) {
        m_viewCurrentRow = NoRow;
        m_viewPreviousRow = NoRow;
        return;
    }
    m_viewCurrentRow = current.row();
    m_viewPreviousRow = previous.row();
}

void KVXEntryListWidget::slotDocumentOpened(KVXDocument *document)
{
    if (!document)
        return;
    KVXTableView *view = m_ui->tableViewEntriesAll;
    releaseSelectionModel();
    m_model = document->modelEntryAll();
    if (!m_model) {
        setViewModel(view, nullptr);
        return;
    }

    const int rows = m_model->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row)
        document->updateDraftSuffix(row);
    m_model->submit();

    setViewModel(view, m_model);
    view->hideAllColumns();
    view->setFieldHidden(QStringLiteral("number"), false);
    view->setFieldHidden(QStringLiteral("inspection_date"), false);
    view->setFieldHidden(QStringLiteral("locked"), true);
    view->setFieldWidth(QStringLiteral("number"), KVXTableView::Percent, 50);
    view->setFieldWidth(QStringLiteral("inspection_date"), KVXTableView::Percent, 50);
    // A draft's number and a date as the list shows them, whole; the list is
    // never narrower than both at their even share.
    const int numberNeed
        = qMax(KVXTextWidth::section(view->horizontalHeader(), view->fieldIndex("number")),
               KVXTextWidth::cell(view, QStringLiteral("000") + KVXDocument::tr(" (Entwurf)")));
    const int dateNeed
        = qMax(KVXTextWidth::section(view->horizontalHeader(), view->fieldIndex("inspection_date")),
               KVXTextWidth::cell(view, QStringLiteral("00.00.00")));
    view->setTextsKeptWhole(true);
    view->setFieldNeed(QStringLiteral("number"), numberNeed);
    view->setFieldNeed(QStringLiteral("inspection_date"), dateNeed);
    const int rowHeader = qMax(view->verticalHeader()->sizeHint().width(),
                               KVXTextWidth::cell(view, QStringLiteral("000")));
    view->setMinimumWidth(2 * qMax(numberNeed, dateNeed) + rowHeader
                          + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth()
                          + 5);
    view->adjustColumnWidths();
    view->horizontalHeader()->setStretchLastSection(true);

    const int numberColumn = view->fieldIndex("number");
    QHeaderView *header = view->horizontalHeader();
    // A header that already shows this indicator (the previous document's)
    // would not announce it again, and the new model would stay unsorted.
    if (header->sortIndicatorSection() == numberColumn
        && header->sortIndicatorOrder() == Qt::DescendingOrder)
        view->sortByColumn(numberColumn);
    else
        view->setSortIndicator(numberColumn, Qt::DescendingOrder);
    view->repaint();

    // Made after the first sort, so opening asks nobody to store anything.
    connect(view, &KVXTableView::beforeSorting, document, &KVXDocument::checkForSubmit,
            Qt::UniqueConnection);
    bindSelectionModel();
}

void KVXEntryListWidget::slotDocumentClosed(KVXDocument *document)
{
    KVXTableView *view = m_ui->tableViewEntriesAll;
    releaseSelectionModel();
    if (document)
        disconnect(view, &KVXTableView::beforeSorting, document, &KVXDocument::checkForSubmit);
    setViewModel(view, nullptr);
    m_model = nullptr;
}

void KVXEntryListWidget::slot_entryWidget_currentRowChanged(int row)
{
    m_editorRow = row;
    // The calendar shows the editor's report also where no switch of this
    // list led there: a new report, an opened document, a store that moved it.
    if (row >= 0)
        emitDateOfRow(row);
}

void KVXEntryListWidget::rowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (!current.isValid())
        return;
    if (!m_userChoosing) {
        // Not the user's choice: the editor stays where it is, and so does
        // the list.
        if (current.row() != m_editorRow)
            followEditorLater();
        return;
    }
    if (!previous.isValid())
        return;
    m_currentRow = current.row();
    m_previousRow = previous.row();
    m_rowChangePending = true;
    if (m_currentRow == m_previousRow)
        return;

    WjEventsController *bus = WjEventsController::instance();
    bus->post(SaveColumnWidths, idOfRow(m_previousRow));
    bus->post(GotoEntryRow, m_currentRow);
    m_rowChangePending = false;
    emitDateOfRow(m_currentRow);
    bus->post(RestoreColumnWidths, idOfRow(m_currentRow));
}

bool KVXEntryListWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress: {
        // What the view does with this event is the user's choice; the
        // flag goes once the event is handled, before anything it queued.
        const bool before = m_userChoosing;
        m_userChoosing = true;
        if (!before)
            QMetaObject::invokeMethod(
                this, [this] { m_userChoosing = false; }, Qt::QueuedConnection);
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void KVXEntryListWidget::followEditorLater()
{
    if (m_followPending)
        return;
    m_followPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followPending = false;
            KVXTableView *view = m_ui->tableViewEntriesAll;
            QItemSelectionModel *selection = view->selectionModel();
            if (!m_model || !selection || m_editorRow < 0
                || m_editorRow >= m_model->rowCount(QModelIndex(), true)
                || view->currentIndex().row() == m_editorRow)
                return;
            const QModelIndex index = m_model->index(m_editorRow, view->fieldIndex("number"));
            selection->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            view->scrollTo(index);
        },
        Qt::QueuedConnection);
}

void KVXEntryListWidget::on_tableViewEntriesAll_clicked(const QModelIndex &index)
{
    // Only the first selection in a list without a current row: rowChanged
    // saw no previous row then and left the switch to this click.
    if (!m_rowChangePending || m_currentRow < 0 || m_previousRow != -1)
        return;
    WjEventsController *bus = WjEventsController::instance();
    bus->post(SaveColumnWidths, idOfRow(m_previousRow));
    bus->post(GotoEntryRow, index.row());
    m_rowChangePending = false;
    emitDateOfRow(m_currentRow);
    bus->post(RestoreColumnWidths, idOfRow(m_currentRow));
}

void KVXEntryListWidget::display_piemenu(const QModelIndex &index)
{
    m_pieRow = index.row();
    m_pieMenu->setItemEnabled(!isRowLocked(m_pieRow), PieDelete);
    m_pieMenu->popup(QCursor::pos());
}

void KVXEntryListWidget::slotEntryDisplay()
{
    if (m_pieRow != -1)
        emit doEntryAllDisplay(m_pieRow);
    m_pieRow = -1;
}

void KVXEntryListWidget::slotEntryPrint()
{
    if (m_pieRow != -1)
        emit doEntryAllPrint(m_pieRow);
    m_pieRow = -1;
}

void KVXEntryListWidget::slotEntryPdf()
{
    if (m_pieRow != -1)
        emit doEntryAllPdf(m_pieRow);
    m_pieRow = -1;
}

void KVXEntryListWidget::slotEntryCopy()
{
    if (m_pieRow != -1)
        emit doEntryAllCopy(m_pieRow);
    m_pieRow = -1;
}

void KVXEntryListWidget::slotEntryDelete()
{
    if (m_pieRow != -1)
        emit doEntryAllDelete(m_pieRow);
    m_pieRow = -1;
}

void KVXEntryListWidget::slotEntryMail()
{
    if (m_pieRow != -1)
        emit doEntryAllMail(m_pieRow);
    m_pieRow = -1;
}

void KVXEntryListWidget::customEvent(QEvent *event)
{
    if (int(event->type()) != TableCurrentRowChanged) {
        QWidget::customEvent(event);
        return;
    }
    const auto *busEvent = static_cast<const WjEvent *>(event);
    if (busEvent->count() < 2)
        return;
    const int current = busEvent->at(0).toInt();
    const int previous = busEvent->at(1).toInt();
    // Another table view's change: its rows are not rows of this list.
    if (!m_model || current != m_viewCurrentRow || previous != m_viewPreviousRow)
        return;
    // One event per change: an equal one from elsewhere later is not ours.
    m_viewCurrentRow = NoRow;
    m_viewPreviousRow = NoRow;
    m_currentRow = current;
    m_previousRow = previous;
    m_rowChangePending = true;
    if (isRowLocked(m_currentRow))
        emit rowChangedToLockedEntry();
    else
        emit rowChangedToUnlockedEntry();
}
