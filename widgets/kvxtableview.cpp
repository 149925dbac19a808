/*
 * Sets up the table view and keeps it joined to its model, its cell delegate and the event bus.
 * The constructor builds the buttons and subscribes to four bus events, which customEvent turns
 * into a row selection, a change of editability, or saved or restored column widths. In the other
 * direction currentChanged posts changes of the current cell, while m_selectingByCode keeps those
 * made by setCurrentRow silent. Rows given to setCurrentRow count in the KVXSqlTableModel and pass
 * through toView, since a proxy may lie between. The first paint ends by setting m_layoutDone,
 * which column width saving waits for.
 */
#include "widgets/kvxtableview.h"

#include "core/kvxdocumentmodified.h"
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxitemdelegate.h"

#include <QAbstractProxyModel>
#include <QHeaderView>
#include <QMetaMethod>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace {
QToolButton *makeButton(QWidget *parent, const char *icon, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setIconSize(QSize(10, 10));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(toolTip);
    button->show();
    return button;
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
    // Widgets added with addScrollBarWidget show only while their scroll bar does, so the three
    // buttons need this bar even when all rows fit.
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
    // The slot is looked up in QTableView's own meta-object because this class declares a slot
    // with the same signature, which a lookup from the derived class would find instead.
    const QMetaObject &base = QTableView::staticMetaObject;
    disconnect(verticalHeader(), countSignal, this,
               base.method(base.indexOfSlot("rowCountChanged(int,int)")));
    connect(verticalHeader(), &QHeaderView::sectionCountChanged, this,
            &KVXTableView::rowCountChanged);

    // customEvent tests for these same four ids; one added here needs a branch there too, or it
    // falls through to the base class.
    WjEventsController *bus = WjEventsController::instance();
    for (int id : { SelectEntryRow, SetEditable, SaveColumnWidths, RestoreColumnWidths })
        bus->subscribe(this, id);
    // startDrag prefers this action when the drag supports it. With Qt's default, IgnoreAction, it
    // would pick a copy wherever copying is supported.
    setDefaultDropAction(Qt::MoveAction);
}

KVXTableView::~KVXTableView()
{
    WjEventsController::instance()->unsubscribe(this);
}

// Null without a model, over another kind of model, or behind two stacked proxies, since only one
// is looked through. Callers have to check.
KVXSqlTableModel *KVXTableView::sqlModel() const
{
    QAbstractItemModel *viewModel = model();
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(viewModel))
        return qobject_cast<KVXSqlTableModel *>(proxy->sourceModel());
    return qobject_cast<KVXSqlTableModel *>(viewModel);
}

// A row that a filtering proxy leaves out comes back as an invalid index, so test the result
// before selecting with it.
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

// Climbs the parents, with `below` one step behind, to find the page holding this table. In the
// third tab, `below` is that page when the climb meets the tab widget's inner stack, and indexOf
// then gives 2. Without a tab widget the result is 0; inside one but on none of its pages, -1.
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

// The delegate depends on the parents at this moment, so the view should already sit in its tab.
// Width rules are keyed by column number and go with the old model; set them after this call, as
// slotButtonBigviewClicked does.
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
    // The model's column number is used directly as the view's, which holds only while a proxy
    // keeps the column order.
    if (column >= 0)
        QTableView::setColumnHidden(column, hide);
}

void KVXTableView::setColumnHidden(int column, bool hide)
{
    QTableView::setColumnHidden(column, hide);
}

void KVXTableView::setCurrentRow(int row)
{
    if (KVXSqlTableModel *sql = sqlModel()) {
        const QModelIndex index = toView(sql->cellIndex(row, 4));
        if (index.isValid()) {
            m_selectingByCode = true;
            // The earlier state is put back rather than plain false: slotSetItemFocus calls this
            // with signals already blocked and needs them to stay so.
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

// Selects through setCurrentRow; `column` only decides which cell is scrolled to the centre. An
// invalid cell returns without taking the focus, whereas setCurrentRow takes it in any case.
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

void KVXTableView::customEvent(QEvent *event)
{
    const int id = int(event->type());
    if (id != SelectEntryRow && id != SetEditable && id != SaveColumnWidths
        && id != RestoreColumnWidths) {
        QTableView::customEvent(event);
        return;
    }
    // The cast rests on the id test above. An event without arguments is dropped, as each branch
    // reads the first one.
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
        // Before the first paint the columns have not been laid out, so there are no widths worth
        // remembering.
        if (m_layoutDone)
            saveColumnWidths(value.toInt());
        break;
    case RestoreColumnWidths:
        restoreColumnWidths(value.toInt());
        break;
    }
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
        // The inset keeps the two-pixel pen whole: in a viewport 200 wide the side lines run at 1
        // and 199, covering 0 to 2 and 198 to 200.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
    if (!m_layoutDone) {
        // Set before the widths change, so that a paint they cause does not start the layout
        // again.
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
    // Rows here are the view's, not the source model's, and -1 stands for no cell: the first
    // choice of row 0 posts 0 and -1. A move within row 3 posts 3 and 3.
    WjEventsController::instance()->post(TableCurrentRowChanged, current.row(), previous.row());
}
