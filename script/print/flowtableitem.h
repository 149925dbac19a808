#ifndef PRINT_FLOWTABLEITEM_H
#define PRINT_FLOWTABLEITEM_H

#include "script/print/flowitembase.h"
#include "script/print/lineitem.h"
#include "script/print/position.h"

#include <QList>
#include <QVector>

namespace print {
namespace output {
namespace flow {

// A grid whose cells hold flowing items (nested tables among them). It flows
// row by row; a row that does not fit goes on in the next area with the rest
// of its cells. The table owns every item of every cell.
class FlowTableItem : public FlowItemBase
{
public:
    using Cell = QList<FlowItemBase *>;
    using Row = QVector<Cell>;

    FlowTableItem(int position, const helper::Scale &width);
    ~FlowTableItem() override;

    bool addColumn(const helper::Scale &width);
    bool addRow();
    bool addItem(int column, FlowItemBase *item);
    void setDrawBorder(bool on) { m_drawBorder = on; }
    void setDrawCellBorder(bool on) { m_drawCellBorder = on; }
    void setBorder(const QString &color, const helper::Scale &thickness);
    void setCellSpacing(const helper::Position &spacing) { m_cellSpacing = spacing; }

    int columnCount() const { return m_columns.size(); }
    int rowCount() const { return m_rows.size(); }

    // Column widths for a table tw wide: percentages are shares of tw, and
    // columns that together are wider than the table shrink in proportion.
    QVector<int> columnWidths(PrintManager &manager, int tableWidth) const;

    bool flow(FlowArea &area, PageOutput &page, PrintManager &manager, bool continued) override;

private:
    FlowTableItem(const FlowTableItem &) = delete;
    FlowTableItem &operator=(const FlowTableItem &) = delete;

    QList<helper::Scale> m_columns;
    QList<Row> m_rows;
    bool m_drawBorder = false;
    bool m_drawCellBorder = false;
    common::LineItem m_border;
    helper::Position m_cellSpacing;
    QVector<bool> m_continued;
};

FlowTableItem *newFlowTable(int position, const helper::Scale &width);

} // namespace flow
} // namespace output
} // namespace print

#endif // PRINT_FLOWTABLEITEM_H
