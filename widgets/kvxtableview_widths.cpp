// The columns' widths: the rules per field, titles and values kept whole,
// and the layouts remembered per report.

#include "widgets/kvxtableview.h"

#include "core/kvxtextwidth.h"
#include "document/kvxsqltablemodel.h"

#include <QHeaderView>
#include <QScrollBar>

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
