// Sorting by a header click, with buffered edits stored first and the
// current row kept.

#include "widgets/kvxtableview.h"

#include "core/companyoutputformat.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

#include <QHeaderView>

namespace {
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
