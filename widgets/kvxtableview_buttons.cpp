// The add, remove and enlarge buttons beside the table.

#include "widgets/kvxtableview.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxmessage.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview_p.h"
#include "widgets/kvxtableviewdialog.h"
#include "widgets/kvxtypednameoffers.h"

#include <QApplication>
#include <QPointer>
#include <QToolButton>

void KVXTableView::setAddButtonVisible(bool visible)
{
    m_addButton->setVisible(visible);
}

void KVXTableView::setDeleteButtonVisible(bool visible)
{
    m_deleteButton->setVisible(visible);
}

void KVXTableView::setBigviewButtonVisible(bool visible)
{
    m_bigviewButton->setVisible(visible);
}

void KVXTableView::slotButtonAddClicked()
{
    markDocumentModified();
    // The owner adds the row; which one it is, the model tells as it comes.
    QAbstractItemModel *viewModel = model();
    int added = -1;
    QMetaObject::Connection watch;
    if (viewModel)
        watch = connect(viewModel, &QAbstractItemModel::rowsInserted, this,
                        [this, &added](const QModelIndex &parent, int, int last) {
                            if (parent == rootIndex())
                                added = last;
                        });
    emit signalButtonAddClicked();
    disconnect(watch);
    // What is typed after the click belongs in the new row: a current cell
    // left on another row would take it and overwrite that row's text.
    if (added >= 0 && model() == viewModel)
        enterNewRow(added);
}

void KVXTableView::commitOpenEdit()
{
    if (state() != EditingState)
        return;
    // The editor is the viewport's child that holds the keyboard (a
    // picker's unfolded list is the picker's).
    QWidget *editor = nullptr;
    for (QWidget *w = QApplication::focusWidget(); w && !editor; w = w->parentWidget()) {
        if (w->parentWidget() == viewport())
            editor = w;
    }
    if (!editor) {
        // The window does not hold the keyboard: the editor shown over a cell.
        const QList<QWidget *> children
            = viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            const QPoint centre = child->geometry().center();
            if (!editor && child->isVisible() && indexAt(centre).isValid())
                editor = child;
        }
    }
    if (!editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void KVXTableView::slotButtonDeleteClicked()
{
    // The cell being edited ends before the question: a name typed into a
    // picker of the row is known as the row's, and goes with it.
    commitOpenEdit();
    if (!m_confirmDelete) {
        emit signalButtonDeleteClicked();
        return;
    }
    const QModelIndexList selected
        = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (selected.isEmpty()) {
        emit signalButtonDeleteClicked();
        return;
    }
    const int row = selected.first().row();
    // A name typed into the row is not offered while its removal is asked,
    // nor at all for a row removed.
    KVXTypedNameOffers::RemovalAsked asked(model(), row);
    const QPointer<KVXTableView> self = this;
    if (KVXMessage::question(this, tr("Eintrag entfernen"),
                             tr("Soll der gewählte Eintrag tatsächlich entfernt werden?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes
        || !self)
        return;
    const QModelIndex chosen = asked.standing(model());
    if (!chosen.isValid())
        return;
    asked.removing();
    KVXSqlTableModel *sql = sqlModel();
    const QModelIndex source = toSource(chosen);
    if (sql && source.isValid() && sql->tableName() == KVXTableViewTables::Workforce
        && sql->headerData(source.row(), Qt::Vertical).toString() == QLatin1String("*")) {
        // A workforce row that never reached the file leaves the buffer at
        // once, so its time records go now; a stored row takes them along
        // when its removal is stored (see the model).
        sql->removeTimeRecords(sql->fieldData(source.row(), QStringLiteral("id")).toInt(),
                               sql->fieldData(source.row(), QStringLiteral("entry_id")).toInt());
    }
    model()->removeRows(chosen.row(), 1);
    markDocumentModified();
    emit signalButtonDeleteClicked();
}

void KVXTableView::slotButtonBigviewClicked()
{
    KVXTableViewDialog dialog(this);
    KVXTableView *big = dialog.tableView();
    big->setConfirmDelete(false);
    big->setBigviewButtonVisible(false);
    connect(big, &KVXTableView::signalButtonAddClicked, this, &KVXTableView::slotButtonAddClicked);
    connect(big, &KVXTableView::signalButtonDeleteClicked, this,
            &KVXTableView::slotButtonDeleteClicked);
    if (model()) {
        big->setModel(model());
        for (int column = 0; column < model()->columnCount(); ++column)
            big->setColumnHidden(column, isColumnHidden(column));
    }
    big->setWidthRules(m_widthRules);
    // The enlarged table lays its columns out by the same rules, titles and
    // values kept whole as here.
    big->m_textsKeptWhole = m_textsKeptWhole;
    big->m_fieldNeeds = m_fieldNeeds;
    big->setDragEnabled(dragEnabled());
    big->setAcceptDrops(acceptDrops());
    big->setDropIndicatorShown(showDropIndicator());
    big->setEditTriggers(editTriggers());
    big->setSelectionMode(selectionMode());
    big->setSelectionBehavior(selectionBehavior());
    big->m_keyStartsRow = m_keyStartsRow;
    if (model())
        big->setSelectionModel(selectionModel());
    dialog.setWindowTitle(toolTip());
    dialog.exec();
}
