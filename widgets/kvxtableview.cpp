#include "widgets/kvxtableview.h"

#include "core/companyoutputformat.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/kvxtextwidth.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxtableviewdialog.h"

#include <QAbstractProxyModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimerEvent>
#include <QToolButton>

namespace {
const QString TimeRecordingTable = QStringLiteral("entry_time_recording");
const QString WorkforceTable = QStringLiteral("entry_workforce");

QToolButton *makeButton(QWidget *parent, const char *icon, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setIconSize(QSize(10, 10));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(toolTip);
    button->show();
    return button;
}

// The company field that the company list printout sorts by for a column of
// table company, found by the column's name: the file format does not fix
// the order of the columns. Id and category sort the printout by type.
QString companySortField(const QString &column)
{
    if (column == QLatin1String("id") || column == QLatin1String("category"))
        return QStringLiteral("type");
    return companyFieldNames().contains(column) ? column : QString();
}
} // namespace

KVXTableView::KVXTableView(QWidget *parent)
    : QTableView(parent)
{
    horizontalHeader()->setSortIndicatorShown(false);

    m_addButton = makeButton(this, ":/KVXMainWindow/Resources/icon-tableview-plus.png",
                             tr("Eintrag hinzufügen"));
    m_deleteButton = makeButton(this, ":/KVXMainWindow/Resources/icon-tableview-minus.png",
                                tr("Eintrag entfernen"));
    m_bigviewButton = makeButton(this, ":/KVXMainWindow/Resources/icon-tableview-zoom1.png",
                                 tr("Tabelle vergrößern"));
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_bigviewButton->setObjectName(QStringLiteral("bigviewButton"));
    addScrollBarWidget(m_deleteButton, Qt::AlignTop);
    addScrollBarWidget(m_addButton, Qt::AlignTop);
    addScrollBarWidget(m_bigviewButton, Qt::AlignTop);
    connect(m_addButton, &QToolButton::clicked, this, &KVXTableView::slotButtonAddClicked);
    connect(m_deleteButton, &QToolButton::clicked, this, &KVXTableView::slotButtonDeleteClicked);
    connect(m_bigviewButton, &QToolButton::clicked, this, &KVXTableView::slotButtonBigviewClicked);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setCascadingSectionResizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    verticalHeader()->setDefaultSectionSize(verticalHeader()->minimumSectionSize());
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // QTableView already follows the row count; this class's slot calls its
    // handling itself, so the base class's connection goes.
    const QMetaMethod countSignal = QMetaMethod::fromSignal(&QHeaderView::sectionCountChanged);
    const QMetaObject &base = QTableView::staticMetaObject;
    disconnect(verticalHeader(), countSignal, this,
               base.method(base.indexOfSlot("rowCountChanged(int,int)")));
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this,
            &KVXTableView::rowCountChanged);

    WjEventsController *bus = WjEventsController::instance();
    for (int id : { SelectEntryRow, SetEditable, SaveColumnWidths, RestoreColumnWidths })
        bus->subscribe(this, id);
    setDefaultDropAction(Qt::MoveAction);
}

KVXTableView::~KVXTableView()
{
    WjEventsController::instance()->unsubscribe(this);
}

KVXSqlTableModel *KVXTableView::sqlModel() const
{
    QAbstractItemModel *viewModel = model();
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(viewModel))
        return qobject_cast<KVXSqlTableModel *>(proxy->sourceModel());
    return qobject_cast<KVXSqlTableModel *>(viewModel);
}

QModelIndex KVXTableView::toView(const QModelIndex &sourceIndex) const
{
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model()))
        return proxy->mapFromSource(sourceIndex);
    return sourceIndex;
}

QModelIndex KVXTableView::toSource(const QModelIndex &viewIndex) const
{
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(model()))
        return proxy->mapToSource(viewIndex);
    return viewIndex;
}

bool KVXTableView::isTimeRecordingTable() const
{
    const KVXSqlTableModel *sql = sqlModel();
    return sql && sql->tableName() == TimeRecordingTable;
}

int KVXTableView::tabIndexForDelegate() const
{
    if (isTimeRecordingTable())
        return 1;
    QWidget *below = const_cast<KVXTableView *>(this);
    QWidget *page = nullptr;
    for (QWidget *widget = parentWidget(); widget;
         below = widget, widget = widget->parentWidget()) {
        if (!page && qobject_cast<QStackedWidget *>(widget))
            page = below;
        if (auto *tabs = qobject_cast<QTabWidget *>(widget))
            return page ? tabs->indexOf(page) : -1;
    }
    return 0;
}

void KVXTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (KVXSqlTableModel *sql = sqlModel())
        setItemDelegate(KVXItemDelegate::forModel(sql, tabIndexForDelegate()));
    m_widthRules.clear();
    m_fieldNeeds.clear();
}

int KVXTableView::fieldIndex(const char *field) const
{
    const KVXSqlTableModel *sql = sqlModel();
    return sql ? sql->fieldIndex(QString::fromLatin1(field)) : -1;
}

void KVXTableView::hideAllColumns()
{
    if (!model())
        return;
    for (int column = 0; column < model()->columnCount(); ++column)
        QTableView::setColumnHidden(column, true);
}

void KVXTableView::setFieldHidden(const QString &field, bool hide)
{
    const KVXSqlTableModel *sql = sqlModel();
    const int column = sql ? sql->fieldIndex(field) : -1;
    if (column >= 0)
        QTableView::setColumnHidden(column, hide);
}

void KVXTableView::setColumnHidden(int column, bool hide)
{
    QTableView::setColumnHidden(column, hide);
}

void KVXTableView::setFieldWidth(const QString &field, int mode, int value)
{
    const KVXSqlTableModel *sql = sqlModel();
    const int column = sql ? sql->fieldIndex(field) : -1;
    if (column >= 0)
        m_widthRules.insert(column, qMakePair(mode, value));
}

void KVXTableView::setFieldNeed(const QString &field, int width)
{
    const KVXSqlTableModel *sql = sqlModel();
    const int column = sql ? sql->fieldIndex(field) : -1;
    if (column >= 0)
        m_fieldNeeds.insert(column, width);
}

void KVXTableView::adjustColumnWidths()
{
    QHeaderView *header = horizontalHeader();
    if (header->count() > 0) {
        int available = width() - verticalScrollBar()->width() - verticalHeader()->width() - 5;
        const int minimum = header->minimumSectionSize();
        for (int column = 0; column < header->count(); ++column) {
            if (isColumnHidden(column))
                continue;
            const auto rule = m_widthRules.value(column, qMakePair(int(Minimum), 0));
            if (rule.first == Fixed) {
                header->resizeSection(column, rule.second);
                available -= rule.second;
            } else if (rule.first != Percent) {
                header->resizeSection(column, minimum);
                available -= minimum;
            }
        }
        for (int column = 0; column < header->count(); ++column) {
            if (isColumnHidden(column))
                continue;
            const auto rule = m_widthRules.value(column, qMakePair(int(Minimum), 0));
            // No room left: the column keeps the smallest size instead of a
            // negative one.
            if (rule.first == Percent)
                header->resizeSection(column, qMax(available * rule.second / 100, minimum));
        }
        if (m_textsKeptWhole) {
            QList<int> columns;
            QList<int> widths;
            QList<int> needs;
            QList<int> contents;
            QList<int> wholeContents;
            const int last = lastShownColumn();
            const int limit = contentsLimit();
            for (int column = 0; column < header->count(); ++column) {
                if (isColumnHidden(column))
                    continue;
                columns << column;
                widths << header->sectionSize(column);
                needs << qMax(KVXTextWidth::section(header, column), m_fieldNeeds.value(column));
                // The last column stretches over what is left; the others
                // ask for their values' width, up to the limit.
                const int values = column == last ? 0 : contentsWidth(column);
                contents << qMin(values, limit);
                wholeContents << values;
            }
            widths = KVXTextWidth::keepNeeds(widths, needs);
            widths = growToContents(widths, needs, contents);
            // The limit keeps one long value from taking the room of the
            // others; room that is still spare after they had theirs shows
            // it whole.
            widths = growToContents(widths, needs, wholeContents);
            if (m_scrollsForWholeValues) {
                QList<int> whole = wholeContents;
                const int lastIndex = columns.indexOf(last);
                if (lastIndex >= 0)
                    whole[lastIndex] = contentsWidth(last);
                bool cut = false;
                for (int i = 0; i < columns.size(); ++i)
                    cut = cut || whole.at(i) > widths.at(i);
                // A stored value the user cannot read is lost to him on
                // screen; a scroll bar costs him nothing.
                if (cut) {
                    for (int i = 0; i < columns.size(); ++i)
                        widths[i] = qMax(widths.at(i), whole.at(i));
                }
            }
            for (int i = 0; i < columns.size(); ++i)
                header->resizeSection(columns.at(i), widths.at(i));
        }
    }
    header->setStretchLastSection(true);
    // A hidden view (a page not shown) still has the size of when it was
    // last shown, or none yet: what was laid out for that size may overflow
    // the size it is shown at, and a table scrolled by whole columns then
    // hides its first one. It lays its columns out again at its next paint.
    if (!isVisible())
        m_layoutDone = false;
}

QList<int> KVXTableView::growToContents(const QList<int> &widths, const QList<int> &needs,
                                        const QList<int> &contents)
{
    // Values are shown whole only with room that no title needs: what the
    // columns miss is shared out in proportion while the spare room lasts,
    // so the table never grows wider for them.
    int spare = 0;
    int missing = 0;
    for (int i = 0; i < widths.size(); ++i) {
        spare += qMax(0, widths.at(i) - qMax(needs.at(i), contents.at(i)));
        missing += qMax(0, contents.at(i) - widths.at(i));
    }
    if (missing == 0 || spare == 0)
        return widths;
    const int given = qMin(missing, spare);
    QList<int> wanted;
    int missingSoFar = 0;
    int givenSoFar = 0;
    for (int i = 0; i < widths.size(); ++i) {
        const int lacking = qMax(0, contents.at(i) - widths.at(i));
        if (lacking == 0) {
            wanted << qMax(needs.at(i), contents.at(i));
            continue;
        }
        // Rounded on the running sums, so the parts add up to what is given.
        missingSoFar += lacking;
        const int upTo = int(qint64(given) * missingSoFar / missing);
        wanted << qMax(needs.at(i), widths.at(i) + upTo - givenSoFar);
        givenSoFar = upTo;
    }
    return KVXTextWidth::keepNeeds(widths, wanted);
}

int KVXTableView::columnsWidthForContents(int limit) const
{
    const QHeaderView *header = horizontalHeader();
    int width = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (isColumnHidden(column))
            continue;
        const int title = qMax(KVXTextWidth::section(header, column), m_fieldNeeds.value(column));
        width += qMax(title, limit > 0 ? qMin(contentsWidth(column), limit) : 0);
    }
    return width;
}

int KVXTableView::lastShownColumn() const
{
    const QHeaderView *header = horizontalHeader();
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int column = header->logicalIndex(visual);
        if (!isColumnHidden(column))
            return column;
    }
    return -1;
}

int KVXTableView::contentsLimit() const
{
    // A long text wraps or is cut at a share of the table rather than
    // pushing every other column out of sight.
    return qMax(horizontalHeader()->minimumSectionSize(),
                viewport()->width() / m_contentsLimitDivisor);
}

int KVXTableView::contentsWidth(int column) const
{
    if (!model() || model()->rowCount() == 0)
        return 0;
    return sizeHintForColumn(column);
}

void KVXTableView::commitData(QWidget *editor)
{
    QTableView::commitData(editor);
    if (m_textsKeptWhole)
        growForContents(currentIndex().column());
}

void KVXTableView::growForContents(int column)
{
    // A value typed longer than its column takes room the stretching last
    // column does not need, and no more.
    const int last = lastShownColumn();
    if (column < 0 || column == last || last < 0 || isColumnHidden(column))
        return;
    QHeaderView *header = horizontalHeader();
    const int missing = qMin(contentsWidth(column), contentsLimit()) - header->sectionSize(column);
    const int lastNeed = qMax(KVXTextWidth::section(header, last), m_fieldNeeds.value(last));
    const int spare = header->sectionSize(last) - lastNeed;
    if (missing <= 0 || spare <= 0)
        return;
    header->resizeSection(column, header->sectionSize(column) + qMin(missing, spare));
}

void KVXTableView::setCurrentRow(int row)
{
    if (KVXSqlTableModel *sql = sqlModel()) {
        const QModelIndex index = toView(sql->cellIndex(row, 4));
        if (index.isValid()) {
            m_selectingByCode = true;
            const bool wasBlocked = sql->blockSignals(true);
            setCurrentIndex(index);
            selectRow(index.row());
            scrollTo(index);
            sql->blockSignals(wasBlocked);
            m_selectingByCode = false;
        }
    }
    setFocus();
}

void KVXTableView::slotSetItemFocus(int row, int column)
{
    KVXSqlTableModel *sql = sqlModel();
    if (!sql)
        return;
    const QModelIndex index = toView(sql->cellIndex(row, column));
    if (!index.isValid())
        return;
    m_selectingByCode = true;
    const bool wasBlocked = sql->blockSignals(true);
    setCurrentRow(row);
    scrollTo(index, QAbstractItemView::PositionAtCenter);
    sql->blockSignals(wasBlocked);
    m_selectingByCode = false;
    setFocus();
}

void KVXTableView::setEditable(bool editable)
{
    m_addButton->setEnabled(editable);
    m_deleteButton->setEnabled(editable);
    m_bigviewButton->setEnabled(editable);
    // Cells that take no edit: a key on them changes nothing, so the
    // program's key watch must not take it for a change of the document.
    KVXDocumentModified::setKeysEditNothing(this, !editable);
    if (!sqlModel())
        return;
    if (auto *delegate = qobject_cast<KVXItemDelegateBase *>(itemDelegate()))
        delegate->setEditable(editable);
}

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

void KVXTableView::setSortIndicator(int column, Qt::SortOrder order)
{
    horizontalHeader()->setSortIndicator(column, order);
}

void KVXTableView::setSortingEnabled(bool enable)
{
    QHeaderView *header = horizontalHeader();
    header->setSortIndicatorShown(enable);
    if (enable && !m_sortingEnabled) {
        header->setSectionsClickable(true);
        // A header press sorts; it does not select the column as well.
        disconnect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
        disconnect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
        connect(header, &QHeaderView::sortIndicatorChanged, this,
                [this](int column) { sortByColumn(column); });
    } else if (!enable && m_sortingEnabled) {
        disconnect(header, &QHeaderView::sortIndicatorChanged, this, nullptr);
        connect(header, SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
        connect(header, SIGNAL(sectionEntered(int)), this, SLOT(_q_selectColumn(int)));
    }
    m_sortingEnabled = enable;
}

void KVXTableView::sortByColumn(int column)
{
    if (column == -1)
        return;
    emit beforeSorting();
    KVXSqlTableModel *sql = sqlModel();
    if (!sql)
        return;
    m_selectingByCode = true;
    const QModelIndex current = toSource(currentIndex());
    const int currentId = current.isValid() ? sql->storedValue(current.row(), 0).toInt() : 0;
    const Qt::SortOrder order = horizontalHeader()->sortIndicatorOrder();
    // Sorting selects the rows anew, which would drop what is still buffered.
    if (!sql->submitAll()) {
        m_selectingByCode = false;
        QHeaderView *header = horizontalHeader();
        const bool wasBlocked = header->blockSignals(true);
        header->setSortIndicator(m_sortColumn, m_sortOrder);
        header->blockSignals(wasBlocked);
        KVXMessage::showError(nullptr, sql->storeError());
        return;
    }
    sql->sort(column, order);
    m_sortColumn = column;
    m_sortOrder = order;
    const int row = sql->rowByKey(currentId);
    const QModelIndex index = row >= 0 ? toView(sql->cellIndex(row, column)) : QModelIndex();
    if (index.isValid()) {
        setCurrentIndex(index);
        selectRow(index.row());
        scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    m_selectingByCode = false;
    setFocus();

    KVXDocument *document = sql->document();
    const int list = !document             ? 0
        : sql == document->modelCompany1() ? 1
        : sql == document->modelCompany2() ? 2
                                           : 0;
    if (list)
        WjGlobals::setCompanyListSort(list, companySortField(sql->columnField(column)),
                                      order == Qt::AscendingOrder ? 0 : 1);
}

void KVXTableView::rowCountChanged(int oldCount, int newCount)
{
    QTableView::rowCountChanged(oldCount, newCount);
    if (oldCount == 0 && newCount == 1 && !isTimeRecordingTable()) {
        repaint();
        adjustColumnWidths();
    }
}

void KVXTableView::saveColumnWidths(int entryId)
{
    if (!model())
        return;
    QMap<int, int> widths;
    for (int column = 0; column < model()->columnCount(); ++column)
        widths.insert(column, columnWidth(column));
    if (!widths.isEmpty())
        m_savedColumnWidths.insert(entryId, widths);
    QMap<int, int> heights;
    for (int row = 0; row < model()->rowCount(); ++row)
        heights.insert(row, rowHeight(row));
    if (!heights.isEmpty())
        m_savedRowHeights.insert(entryId, heights);
}

void KVXTableView::restoreColumnWidths(int entryId)
{
    if (!model())
        return;
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    if (m_savedRowHeights.contains(entryId) && rows > 0 && columns > 0) {
        const QMap<int, int> heights = m_savedRowHeights.value(entryId);
        for (int row = 0; row < rows && row < heights.size(); ++row) {
            if (heights.contains(row))
                setRowHeight(row, heights.value(row));
        }
    }
    if (m_savedColumnWidths.contains(entryId) && columns > 0) {
        const QMap<int, int> widths = m_savedColumnWidths.value(entryId);
        for (int column = 0; column < columns && column < widths.size(); ++column) {
            if (widths.contains(column))
                setColumnWidth(column, widths.value(column));
        }
        // The user's own widths of that report stay when the view is shown.
        m_layoutDone = true;
    }
}

void KVXTableView::customEvent(QEvent *event)
{
    const int id = int(event->type());
    if (id != SelectEntryRow && id != SetEditable && id != SaveColumnWidths
        && id != RestoreColumnWidths) {
        QTableView::customEvent(event);
        return;
    }
    const auto *busEvent = static_cast<const WjEvent *>(event);
    if (busEvent->count() < 1)
        return;
    const QVariant &value = busEvent->at(0);
    switch (id) {
    case SelectEntryRow:
        setCurrentRow(value.toInt());
        break;
    case SetEditable:
        setEditable(value.toBool());
        break;
    case SaveColumnWidths:
        if (m_layoutDone)
            saveColumnWidths(value.toInt());
        break;
    case RestoreColumnWidths:
        restoreColumnWidths(value.toInt());
        break;
    }
}

bool KVXTableView::isTimeRecordingCell(const QModelIndex &viewIndex) const
{
    const KVXSqlTableModel *sql = sqlModel();
    const QModelIndex index = toSource(viewIndex);
    return sql && index.isValid() && sql->tableName() == WorkforceTable && index.column() >= 4
        && index.column() <= 6;
}

void KVXTableView::startTimeRecording(const QModelIndex &viewIndex)
{
    KVXSqlTableModel *sql = sqlModel();
    const int row = toSource(viewIndex).row();
    emit mouseClick4TimeRecording(row, sql->fieldData(row, QStringLiteral("id")).toInt(),
                                  sql->fieldData(row, QStringLiteral("entry_id")).toInt());
}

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

void KVXTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The selection stays where it is; the owner's menu acts on it.
        if (currentIndex().isValid())
            emit right_mouse_btn_signal(currentIndex());
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && isTimeRecordingCell(index)) {
        QTableView::mousePressEvent(event);
        startTimeRecording(index);
        return;
    }
    QTableView::mousePressEvent(event);
}

bool KVXTableView::focusNextPrevChild(bool next)
{
    // Tab on one of the table's own buttons goes on to the next field. The
    // item view would take it as a move of its current cell and keep the
    // focus on the button, a trap for the keyboard.
    QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == m_addButton || focus == m_deleteButton || focus == m_bigviewButton))
        return QWidget::focusNextPrevChild(next);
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
    // A new row starts where the user types, not on a picker or on a cell
    // that takes no keys and would send them to the keyboard search.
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
        if (rows == 0) {
            const auto *delegate = qobject_cast<const KVXItemDelegateBase *>(table->itemDelegate());
            return table->m_keyStartsRow && !table->m_addButton->isHidden()
                && table->m_addButton->isEnabled() && (!delegate || delegate->isEditable());
        }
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
    if (field == this) {
        // The form's only field: around to the table's other end.
        enterByTab(forward);
        setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
    field->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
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
            startTimeRecording(current);
            return;
        }
        const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint()
            && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typed) {
            event->accept();
            return;
        }
    }
    if (state() != EditingState && model() && model()->rowCount(rootIndex()) == 0) {
        keyIntoEmptyTable(event);
        return;
    }
    QTableView::keyPressEvent(event);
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
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typed) {
        // Tab, the arrows and the shortcuts keep their meaning.
        QTableView::keyPressEvent(event);
        return;
    }
    // Refused rather than sent to the keyboard search, which finds nothing
    // here: the key must not look taken.
    event->accept();
    const auto *delegate = qobject_cast<const KVXItemDelegateBase *>(itemDelegate());
    if (!m_keyStartsRow || !(editTriggers() & AnyKeyPressed) || m_addButton->isHidden()
        || !m_addButton->isEnabled() || (delegate && !delegate->isEditable()))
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

void KVXTableView::paintEvent(QPaintEvent *event)
{
    if (!m_layoutDone)
        horizontalHeader()->setOffset(0);
    QTableView::paintEvent(event);
    if (hasFocus() && !currentIndex().isValid()) {
        // No current cell shows that the keyboard is here (an empty
        // table, a table entered before any cell was chosen): a frame
        // inside the table does.
        QPainter painter(viewport());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
    if (!m_layoutDone) {
        m_layoutDone = true;
        if (!isTimeRecordingTable())
            adjustColumnWidths();
    }
}

void KVXTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
}

void KVXTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (m_selectingByCode)
        return;
    QTableView::currentChanged(current, previous);
    WjEventsController::instance()->post(TableCurrentRowChanged, current.row(), previous.row());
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

void KVXTableView::slotButtonDeleteClicked()
{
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
    if (KVXMessage::question(this, tr("Eintrag entfernen"),
                             tr("Soll der gewählte Eintrag tatsächlich entfernt werden?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int row = selected.first().row();
    KVXSqlTableModel *sql = sqlModel();
    const QModelIndex source = toSource(selected.first());
    if (sql && source.isValid() && sql->tableName() == WorkforceTable
        && sql->headerData(source.row(), Qt::Vertical).toString() == QLatin1String("*")) {
        // A workforce row that never reached the file leaves the buffer at
        // once, so its time records go now; a stored row takes them along
        // when its removal is stored (see the model).
        sql->removeTimeRecords(sql->fieldData(source.row(), QStringLiteral("id")).toInt(),
                               sql->fieldData(source.row(), QStringLiteral("entry_id")).toInt());
    }
    model()->removeRows(row, 1);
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

bool KVXTableView::isOwnDrag(const QDropEvent *event) const
{
    // Rows in a payload are rows of the model that made it: only a view of
    // this program showing the same table model may drop here.
    const auto *source = qobject_cast<const KVXTableView *>(event->source());
    return source && sqlModel() && source->sqlModel() == sqlModel();
}

void KVXTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    QTableView::dragEnterEvent(event);
}

void KVXTableView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event);
}

void KVXTableView::dropEvent(QDropEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    QTableView::dropEvent(event);
}

void KVXTableView::startDrag(Qt::DropActions supportedActions)
{
    QModelIndexList indexes;
    for (const QModelIndex &index : selectedIndexes()) {
        if (model()->flags(index) & Qt::ItemIsDragEnabled)
            indexes.append(index);
    }
    if (indexes.isEmpty())
        return;
    QMimeData *data = model()->mimeData(indexes);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect rect = visualRect(indexes.first());
    if (rect.isValid())
        drag->setPixmap(viewport()->grab(rect));
    Qt::DropAction action = defaultDropAction();
    if (action == Qt::IgnoreAction || !(supportedActions & action))
        action = (supportedActions & Qt::CopyAction) ? Qt::CopyAction : Qt::MoveAction;
    // The drop rewrites the rows itself. Qt's own drag would afterwards clear
    // or remove the dragged cells of a move, so it is not used.
    drag->exec(supportedActions, action);
}
