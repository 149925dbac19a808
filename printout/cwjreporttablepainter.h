#ifndef CWJREPORTTABLEPAINTER_H
#define CWJREPORTTABLEPAINTER_H

#include "printout/cwjrecordrow.h"
#include "printout/cwjtextcell.h"

#include <QList>
#include <QVector>

#include <functional>

class CWjPrintoutReport;
class QFont;
class QPainter;

// The rows of one table of the daily report, side by side in columns below
// the report's current line: a rule across the body between rows, dividers
// between columns from the top of the table (or of the page) down to the last
// row, and the page breaks. Rows of a section flow over a page break line by
// line under the widow and orphan rules, with the section's heading kept with
// the first row; rows of a ruled table move to the next page whole when they
// do not fit.
class CWjReportTablePainter
{
public:
    struct Column
    {
        int x = 0;
        int width = 0;
        // How a ruled table measures and prints the column; section columns
        // print with the report's body flags.
        int flags = 0;
        bool baseFontMetrics = false;
    };
    // Draws what a ruled table adds to a row once its cells stand: the
    // row's blocks and each column's bottom.
    using RowDecoration
        = std::function<void(const QVector<CWjTextBlock> &blocks, const QVector<int> &bottoms)>;

    CWjReportTablePainter(CWjPrintoutReport *report, QPainter *painter,
                          const QVector<Column> &columns, const QList<CWjTextColumn> &data);

    // The rows of a table: those of its longest column.
    static int rowCount(const QList<CWjTextColumn> &data);

    // A section: the heading in the label column, kept with the first row.
    void paintSection(const CWjTextBlock &heading);
    // The rows of a ruled table under a heading already printed; dividers at
    // these x positions.
    void paintRuledRows(const QVector<int> &dividers, const RowDecoration &decorate = {});
    // How tall a row of a ruled table prints, 0 for a row it does not have.
    int ruledRowHeight(int index) const;
    // From column first on, a ruled row's blocks list records: cell j of
    // each belongs to record j and begins on one line with the others.
    // started is told where each record of a row begins, on its page.
    using RecordStarts = std::function<void(int row, int record, int top, int pageTop)>;
    void setRecordColumns(int first, const RecordStarts &started = {});

private:
    // Where one column of a table row stands and what it prints.
    struct RowColumn
    {
        int x = 0;
        int width = 0;
        CWjTextBlock block;
    };
    // What a dry run of a row learns about one column's lines.
    struct RowLines
    {
        int total = 0;
        int onPage = 0;
        int textLinesOnPage = 0;
        QList<int> recent;
    };

    QVector<RowColumn> row(int index) const;
    // The rule between this row and the next, then the gap below the row.
    void finishRow(int index);

    // Sections.
    bool row_first_line_overflows(const QFont &font, const QVector<RowColumn> &columns);
    bool row_orphan_break(const QFont &font, const QVector<RowColumn> &columns);
    int row_widow_break(const QVector<RowColumn> &columns);
    // Prints the row through the rows' walker, its cells flowing line by
    // line; a column breaks the page after breakAfterLines lines (-1: none).
    // A dry run gathers each column's lines instead.
    int print_row(const QVector<RowColumn> &columns, int breakAfterLines,
                  QVector<RowLines> *dryRun);
    void draw_dividers(int top, int bottom);

    // Ruled tables: the bottom of the row's tallest column.
    int print_whole_row(int index, const RowDecoration &decorate);
    CWjCellParts cell_parts(const CWjTextCell &cell, int width, int flags,
                            bool baseFontMetrics) const;
    CWjRecordRow record_row(int index) const;
    // Each column's bottom on the row's last page.
    QVector<int> print_record_row(int index);

    CWjPrintoutReport &m_report;
    QPainter *m_painter;
    QVector<Column> m_columns;
    QList<CWjTextColumn> m_data;
    int m_firstRecordColumn = -1;
    RecordStarts m_recordStarts;
    QVector<int> m_dividers;
};

#endif // CWJREPORTTABLEPAINTER_H
