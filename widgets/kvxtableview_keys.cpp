// The keys: where Tab goes in and out of a table, the cell a typed key opens,
// and the late edit after a click on the selected row.

#include "widgets/kvxtableview.h"

#include "document/kvxsqltablemodel.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimerEvent>
#include <QToolButton>

namespace {
// A character typed as text, no shortcut.
bool isTypedKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

bool KVXTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // A click on a cell of the selected row opens its editor only after the
    // double-click time, as a double click may follow. Qt's own wait refuses
    // every key typed meanwhile and then opens the editor empty, so a user
    // who types at once lost the first keys. The wait here is the view's
    // own, and a key, or any other way into a cell, ends it.
    if (trigger == SelectedClicked) {
        const bool afterDoubleClick = m_afterDoubleClick;
        m_afterDoubleClick = false;
        // The delegate still sees the release (a check box toggles on it).
        if (QTableView::edit(index, NoEditTriggers, event))
            return true;
        const Qt::ItemFlags flags = index.isValid() ? model()->flags(index) : Qt::NoItemFlags;
        if (afterDoubleClick || m_delayedEdit.isActive() || !(editTriggers() & SelectedClicked)
            || state() == EditingState || !(flags & Qt::ItemIsEditable)
            || !(flags & Qt::ItemIsEnabled) || !selectionModel()
            || !selectionModel()->isSelected(index))
            return false;
        m_delayedEditIndex = index;
        m_delayedEdit.start(QApplication::doubleClickInterval(), this);
        return true;
    }
    // The release that ends a double click is no click of its own.
    m_afterDoubleClick = trigger == DoubleClicked;
    if (trigger != NoEditTriggers)
        m_delayedEdit.stop();
    if (trigger != AnyKeyPressed && trigger != EditKeyPressed)
        return QTableView::edit(index, trigger, event);
    // A cell opened by a typed key keeps its picker folded.
    const CWjCompanyComboBox::OpenedByKeys byKeys;
    return QTableView::edit(index, trigger, event);
}

void KVXTableView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_delayedEdit.timerId()) {
        QTableView::timerEvent(event);
        return;
    }
    m_delayedEdit.stop();
    const QModelIndex current = currentIndex();
    if (current.isValid() && current == m_delayedEditIndex && state() != EditingState)
        QTableView::edit(current, AllEditTriggers, nullptr);
}

bool KVXTableView::focusNextPrevChild(bool next)
{
    // Tab on one of the table's own buttons goes on to the next field. The
    // item view would take it as a move of its current cell and keep the
    // focus on the button, a trap for the keyboard.
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == m_addButton || focus == m_deleteButton || focus == m_bigviewButton))
        return QWidget::focusNextPrevChild(next);
    // The focus of an editor being closed stays with the table, on its cell.
    if (m_closingEditor) {
        setFocus();
        return true;
    }
    // Past the table's last cell Tab goes on to the form's next field.
    if (tabKeyNavigation() && model() && state() != EditingState
        && model()->rowCount(rootIndex()) > 0 && !nextTabStop(currentIndex(), next).isValid()) {
        leaveTable(next);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

bool KVXTableView::isTabStop(const QModelIndex &index) const
{
    if (!index.isValid() || !model() || isColumnHidden(index.column()) || isRowHidden(index.row()))
        return false;
    const Qt::ItemFlags flags = model()->flags(index);
    if (!(flags & Qt::ItemIsEditable) || !(flags & Qt::ItemIsEnabled))
        return false;
    // A crew's persons and hours are stops too: Return there opens the
    // time recording that writes them.
    if (isTimeRecordingCell(index))
        return true;
    const auto *delegate = qobject_cast<const KVXItemDelegate *>(itemDelegate());
    if (!delegate || !sqlModel())
        return true;
    const int type = delegate->columnType(toSource(index).column());
    const KVXItemDelegate::Family family = KVXItemDelegate::family(type);
    if (family == KVXItemDelegate::NoEditorFamily || type == KVXItemDelegate::DecimalReadOnly
        || type == KVXItemDelegate::DocumentFileReadOnly)
        return false;
    // A finished report's typed cells open no editor.
    if (!delegate->isEditable() && family != KVXItemDelegate::NoFamily
        && family != KVXItemDelegate::CheckBoxFamily)
        return false;
    return true;
}

bool KVXTableView::takesTypedKeys(const QModelIndex &index) const
{
    if (!isTabStop(index) || isTimeRecordingCell(index))
        return false;
    const auto *delegate = qobject_cast<const KVXItemDelegate *>(itemDelegate());
    const int type = delegate && sqlModel() ? delegate->columnType(toSource(index).column()) : 0;
    switch (KVXItemDelegate::family(type)) {
    // A picker picks the entry its typed letters begin.
    case KVXItemDelegate::CompanyFamily:
    case KVXItemDelegate::TextFamily:
    case KVXItemDelegate::LineFamily:
    case KVXItemDelegate::CountFamily:
    case KVXItemDelegate::MinutesFamily:
    case KVXItemDelegate::DurationFamily:
    case KVXItemDelegate::DecimalFamily:
        return true;
    case KVXItemDelegate::NoFamily:
        return type == 0 && index.data(Qt::EditRole).userType() == QMetaType::QString;
    default:
        return false;
    }
}

QModelIndex KVXTableView::keyedCell(int row, bool first) const
{
    if (!model())
        return QModelIndex();
    const QHeaderView *header = horizontalHeader();
    const int columns = header->count();
    for (int step = 0; step < columns; ++step) {
        const int visual = first ? step : columns - 1 - step;
        const QModelIndex index = model()->index(row, header->logicalIndex(visual), rootIndex());
        if (takesTypedKeys(index))
            return index;
    }
    return QModelIndex();
}

QModelIndex KVXTableView::rowTabStop(int row, bool first) const
{
    const QHeaderView *header = horizontalHeader();
    const int columns = header->count();
    for (int step = 0; step < columns; ++step) {
        const int visual = first ? step : columns - 1 - step;
        const QModelIndex index = model()->index(row, header->logicalIndex(visual), rootIndex());
        if (isTabStop(index))
            return index;
    }
    return QModelIndex();
}

QModelIndex KVXTableView::nextTabStop(const QModelIndex &from, bool forward) const
{
    if (!model())
        return QModelIndex();
    const QHeaderView *header = horizontalHeader();
    const int rows = model()->rowCount(rootIndex());
    const int columns = header->count();
    if (rows == 0 || columns == 0)
        return QModelIndex();
    const int step = forward ? 1 : -1;
    int row = forward ? -1 : rows;
    if (from.isValid()) {
        row = from.row();
        for (int visual = header->visualIndex(from.column()) + step;
             visual >= 0 && visual < columns; visual += step) {
            const QModelIndex index
                = model()->index(row, header->logicalIndex(visual), rootIndex());
            if (isTabStop(index))
                return index;
        }
    }
    // A new row starts where the user types, not on a cell that takes no
    // keys and would send them to the keyboard search.
    for (row += step; row >= 0 && row < rows; row += step) {
        if (isRowHidden(row))
            continue;
        QModelIndex index = forward ? keyedCell(row, true) : QModelIndex();
        if (!index.isValid())
            index = rowTabStop(row, forward);
        if (index.isValid())
            return index;
    }
    return QModelIndex();
}

bool KVXTableView::takesTypedKeys(const QWidget *widget)
{
    if (!widget)
        return false;
    if (const auto *table = qobject_cast<const KVXTableView *>(widget)) {
        const QAbstractItemModel *m = table->model();
        if (!m || !(table->editTriggers() & AnyKeyPressed))
            return false;
        const int rows = m->rowCount(table->rootIndex());
        if (rows == 0)
            return table->rowsAddedByKeys();
        for (int row = 0; row < rows; ++row) {
            if (table->keyedCell(row, true).isValid())
                return true;
        }
        return false;
    }
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) {
        const QAbstractItemModel *m = view->model();
        if (!m || !(view->editTriggers() & AnyKeyPressed))
            return false;
        for (int row = 0; row < m->rowCount(view->rootIndex()); ++row) {
            for (int column = 0; column < m->columnCount(view->rootIndex()); ++column) {
                const Qt::ItemFlags flags = m->flags(m->index(row, column, view->rootIndex()));
                if ((flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled))
                    return true;
            }
        }
        return false;
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

QWidget *KVXTableView::nextFormField(bool forward) const
{
    // The form: the window, or the part of a main window the table sits in
    // (its central part or a dock), whose fields the focus chain orders.
    QWidget *form = const_cast<KVXTableView *>(this);
    while (!form->isWindow() && form->parentWidget()
           && !qobject_cast<QMainWindow *>(form->parentWidget())
           && !qobject_cast<QDockWidget *>(form->parentWidget()))
        form = form->parentWidget();
    QWidget *window = this->window();
    QWidget *widget = const_cast<KVXTableView *>(this);
    // The chain is a ring through the whole window; the guard only keeps a
    // broken one from looping.
    for (int guard = 0; guard < 100000; ++guard) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == this)
            break;
        if (isAncestorOf(widget) || !form->isAncestorOf(widget) || !widget->isEnabled()
            || !widget->isVisibleTo(window) || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (takesTypedKeys(widget))
            return widget;
    }
    return takesTypedKeys(this) ? const_cast<KVXTableView *>(this) : nullptr;
}

void KVXTableView::leaveTable(bool forward)
{
    QWidget *field = nextFormField(forward);
    if (!field)
        return;
    if (field == this && forward && m_tabAddsRow && rowsAddedByKeys()) {
        slotButtonAddClicked();
        return;
    }
    if (field == this) {
        // The form's only field: around to the table's other end.
        enterByTab(forward);
        setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    field->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool KVXTableView::rowsAddedByKeys() const
{
    const auto *delegate = qobject_cast<const KVXItemDelegateBase *>(itemDelegate());
    return m_keyStartsRow && (editTriggers() & AnyKeyPressed) && !m_addButton->isHidden()
        && m_addButton->isEnabled() && (!delegate || delegate->isEditable());
}

void KVXTableView::enterByTab(bool forward)
{
    if (!model() || state() == EditingState)
        return;
    const int rows = model()->rowCount(rootIndex());
    QModelIndex cell;
    for (int step = 0; !cell.isValid() && step < rows; ++step) {
        const int row = forward ? step : rows - 1 - step;
        if (!isRowHidden(row))
            cell = keyedCell(row, forward);
    }
    if (!cell.isValid())
        cell = nextTabStop(QModelIndex(), forward);
    if (!cell.isValid())
        return;
    m_delayedEdit.stop();
    setCurrentIndex(cell);
    scrollTo(cell);
}

QModelIndex KVXTableView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Tab goes from a row's last editable cell to the next row's first one
    // and no further: Qt's own move would start over at the top, or stay
    // where it is and open the cell just left again.
    if ((cursorAction == MoveNext || cursorAction == MovePrevious) && model())
        return nextTabStop(currentIndex(), cursorAction == MoveNext);
    return QTableView::moveCursor(cursorAction, modifiers);
}

void KVXTableView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Hiding an editor whose button or inner field holds the keyboard hands
    // the focus on as a Tab would, and the item view takes that for a move
    // of its current cell: inside a change of the current cell, the move
    // would drop the cell that change is still busy with.
    const QScopedValueRollback<bool> closing(m_closingEditor, true);
    if (hint != QAbstractItemDelegate::EditNextItem
        && hint != QAbstractItemDelegate::EditPreviousItem) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    const QModelIndex target = nextTabStop(currentIndex(), forward);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (!target.isValid()) {
        // The cell just left keeps the keyboard no longer: a key typed
        // next would open it again and replace what it holds.
        leaveTable(forward);
        return;
    }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
    if (selectionMode() != NoSelection) {
        flags = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == SelectRows)
            flags |= QItemSelectionModel::Rows;
        else if (selectionBehavior() == SelectColumns)
            flags |= QItemSelectionModel::Columns;
    }
    const QPersistentModelIndex persistent(target);
    selectionModel()->setCurrentIndex(persistent, flags);
    scrollTo(persistent);
    if (persistent.isValid() && !(editTriggers() & CurrentChanged)) {
        // Tab keeps the next cell's picker folded too.
        const CWjCompanyComboBox::OpenedByKeys byKeys;
        edit(persistent, AllEditTriggers, nullptr);
    }
}

bool KVXTableView::isInTabPage() const
{
    for (const QWidget *w = this; w && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QTabWidget *>(w->parentWidget()))
            return true;
    }
    return false;
}

void KVXTableView::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab is the form's way to the next page; the table would take it
    // as Tab and move to its next cell, except from its last one.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && (event->modifiers() & Qt::ControlModifier)) {
        if (isInTabPage()) {
            event->ignore();
            return;
        }
        // Elsewhere Ctrl+Tab is the way on to the buttons: Tab keeps to the
        // form's fields, and a dialog's only table would keep it for good.
        event->accept();
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab
                                    && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }

    // A crew's persons and hours come from the time recording alone: the
    // keys that open a cell's editor elsewhere open it here, and typed
    // characters, which no editor could take, are not taken at all (nor sent
    // on to the keyboard search, which would jump to another row).
    const QModelIndex current = currentIndex();
    if (state() != EditingState && isTimeRecordingCell(current)) {
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        const int key = event->key();
        if (modifiers == Qt::NoModifier
            && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2
                || key == Qt::Key_Space)) {
            event->accept();
            startTimeRecording(current, true);
            return;
        }
        if (isTypedKey(event)) {
            event->accept();
            // The persons are what the time recording's first cell takes: a
            // key there opens it as a click does and goes on into it, so a
            // count typed after Tab is not lost. The kinds and the hours
            // would land in that cell as a count, so their keys stay refused.
            if (takesTypedPersonCount(current)) {
                const KVXTimeRecordingWidget::OpenedByKey byKey(*event);
                // The rest of the count, typed on before the recording
                // takes keys, follows the first key into it.
                startTimeRecording(current, true);
            }
            return;
        }
    }
    if (state() != EditingState && model() && model()->rowCount(rootIndex()) == 0) {
        keyIntoEmptyTable(event);
        return;
    }
    QTableView::keyPressEvent(event);
}

bool KVXTableView::takesTypedPersonCount(const QModelIndex &index) const
{
    if (!(editTriggers() & AnyKeyPressed) || !isTimeRecordingCell(index)
        || sqlModel()->columnField(toSource(index).column()) != QLatin1String("person_count"))
        return false;
    // A finished report's crews are shown, not typed into.
    const auto *delegate = qobject_cast<const KVXItemDelegateBase *>(itemDelegate());
    return !delegate || delegate->isEditable();
}

void KVXTableView::takeEarlyKey(QKeyEvent *event)
{
    if (!model() || state() == EditingState)
        return;
    // The table takes the keyboard only after the key: the cell it would
    // then have made current is made current here.
    if (!currentIndex().isValid() && model()->rowCount(rootIndex()) > 0)
        enterByTab(true);
    keyPressEvent(event);
}

void KVXTableView::takeEarlyKeyInNewRow(QKeyEvent *event)
{
    if (!model() || state() == EditingState)
        return;
    if (!isTypedKey(event)) {
        takeEarlyKey(event);
        return;
    }
    event->accept();
    keyIntoNewRow(event);
}

void KVXTableView::enterNewRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    QModelIndex cell = firstKeyedCell(row);
    if (!cell.isValid())
        cell = rowTabStop(row, true);
    if (!cell.isValid())
        return;
    // An edit that a click on the old row started late must not open there
    // now that the keys belong to the new row.
    m_delayedEdit.stop();
    setCurrentIndex(cell);
    scrollTo(cell);
    setFocus(Qt::OtherFocusReason);
}

void KVXTableView::keyIntoEmptyTable(QKeyEvent *event)
{
    if (!isTypedKey(event)) {
        // Tab, the arrows and the shortcuts keep their meaning.
        QTableView::keyPressEvent(event);
        return;
    }
    // Refused rather than sent to the keyboard search, which finds nothing
    // here: the key must not look taken.
    event->accept();
    keyIntoNewRow(event);
}

void KVXTableView::keyIntoNewRow(QKeyEvent *event)
{
    if (!rowsAddedByKeys())
        return;
    slotButtonAddClicked();
    if (model()->rowCount(rootIndex()) == 0)
        return;
    const QModelIndex cell = firstKeyedCell(currentIndex().isValid() ? currentIndex().row() : 0);
    if (!cell.isValid())
        return;
    setCurrentIndex(cell);
    edit(cell, AnyKeyPressed, event);
}

void KVXTableView::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    // Tab into the table starts where keys are taken: a cell left current
    // elsewhere, or none, would send the first key to the keyboard search.
    // A dialog that opens tells its focus widget of a focus it does not hold
    // yet, as if by Tab: there the cell it shows (or none, with its hint)
    // stays as the dialog chose it.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        && hasFocus())
        enterByTab(event->reason() == Qt::TabFocusReason);
    // The frame that shows the keyboard here when no cell can.
    viewport()->update();
}

void KVXTableView::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}
