#ifndef KVXREPORTLISTPRINTOUT_H
#define KVXREPORTLISTPRINTOUT_H

#include "printout/cwjprintoutreport.h"
#include "printout/cwjrecordrow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

class QPainter;

// The lists across reports that are laid out like a daily report (the
// workforce hours and the equipment list): one continuous run of pages whose
// body starts with the list's own title row instead of a report head.
//
// Rows are printed through print_row, never through the report's print_cells:
// a row taller than a fresh page goes on under this list's title row on the
// next page, all of its columns in step; a paragraph taller than the body
// goes on over the pages line by line, and only a single wrapped line taller
// than the body would be printed clipped on its own page, so that the job
// always ends.
class KVXReportListPrintout : public CWjPrintoutReport
{
    Q_OBJECT

public:
    // What a list's print job did; the numbers are the codes the list
    // dialog has always been given.
    enum class PrintResult { NothingPrinted = 0, Printed = 1 };

    // One column of a table row: where it stands and what it prints.
    struct RowColumn
    {
        int x = 0;
        int width = 0;
        CWjTextBlock block;
        int flags = 0;
        // Empty lines and line counting in the base font's height.
        bool baseFontMetrics = false;
    };

    KVXReportListPrintout(QObject *parent, int currentEntryId);

    // The sample metrics of the contents font; the first-column indent is 0.
    void measure_sample(QPainter *painter);
    void start_page(QPainter *painter);
    // withFooter false: the page being left already has its footer (the
    // pass that ends there printed it).
    void next_page(QPainter *painter, bool withFooter = true);
    void print_title(QPainter *painter, int y);
    // Header without the engine's own title band: the title prints in the body.
    void page_header(QPainter *painter);

    // Whether a row of this height starts on the next page: when it does not
    // fit here, unless this is already the top of a page (a row taller than
    // a page is split from there instead of leaving a page empty).
    bool breaks_before(int height) const
    {
        return current_y + height - 1 > body_bottom && current_y > page_body_top();
    }
    // Height of the row when every block is laid out at its column's width.
    int row_height(QPainter *painter, const QFont &font, const QVector<RowColumn> &columns);
    // Prints the row from current_y on; returns the bottom y of every column
    // (on the row's last page). Breaks the page inside the row only when the
    // row does not fit on the page it starts on.
    QVector<int> print_row(QPainter *painter, const QFont &font, const QVector<RowColumn> &columns);

    // A row whose columns from firstRecord on list records (cell j of each
    // is record j, see CWjRecordRow): its height, and the row printed from
    // current_y on, every column in step over page breaks; returns each
    // column's bottom on the row's last page.
    int record_row_height(QPainter *painter, const QFont &font, const QVector<RowColumn> &columns,
                          int firstRecord);
    QVector<int> print_record_row(QPainter *painter, const QFont &font,
                                  const QVector<RowColumn> &columns, int firstRecord,
                                  const CWjRecordRow::RecordStarts &started = {},
                                  const std::function<void()> &beforeBreak = {});

    // Width of the column's widest block in the contents font, at most maximum.
    int widest(QPainter *painter, const CWjTextColumn &column, int maximum);
    // The per-company summary: name left, period and totals right-aligned,
    // each column as wide as its widest text within its share of the page.
    void print_company_table(QPainter *painter, const CWjTextColumn &c1, const CWjTextColumn &c2,
                             const CWjTextColumn &c3);

    // Whole minutes as "h:mm", a negative amount as "-h:mm".
    static QString duration_text(int minutes);

    // Height of this list's title row and its gap below.
    int list_title_height = 0;
    // The y of the first body row of a page (below the title row).
    int page_body_top() const { return body_top + list_title_height + line_height; }

private:
    // The lines one cell of the column makes, measured as print_row places
    // them.
    CWjCellParts cell_parts(QPainter *painter, const QFont &font, const RowColumn &column,
                            const CWjTextCell &cell);
    CWjRecordRow record_row(QPainter *painter, const QFont &font, const QVector<RowColumn> &columns,
                            int firstRecord);
    // text_rect in the painter's font, remembered: every row is measured
    // again in each pass, and the passes see the same texts.
    QRect measured(QPainter *painter, const QString &fontKey, int width, const QString &text,
                   int flags);

    QHash<QString, QRect> m_measured;
    QHash<QString, int> m_lineHeights;
};

#endif // KVXREPORTLISTPRINTOUT_H
