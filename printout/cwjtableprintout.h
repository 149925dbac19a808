#ifndef CWJTABLEPRINTOUT_H
#define CWJTABLEPRINTOUT_H

#include "document/kvxprintoutreader.h"
#include "printout/cwjprintout.h"

#include <QBitArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QVariant;

// What one read_data call of a table list asks for, with a reversed date
// range already put in order.
struct KVXListFilter
{
    bool currentReport = false;
    bool withoutCompany = false;
    bool onlyCompanies = false;
    bool dateFilter = false;
    QDate fromDate;
    QDate toDate;
    QList<int> companyIds;
};

// A table of three or four columns of word-wrapped text over the page engine,
// the base of the list printouts across reports. A list fills `rows` (every
// row has cells_per_row cells; cells from the column count on are sort keys
// and never printed), sorts them and prints them: the contents font shrinks a
// point at a time until the widest words fit, the width is shared out by the
// caller's fractions, the pages are counted and then painted, and a row that
// does not fit on the rest of a page goes on line by line on the next.
//
// The sort cells are process-wide: a list is sorted before the next table
// list printout is constructed. The unprinted sort date cells hold ISO dates,
// so that sorting never depends on a two-digit year.
class CWjTablePrintout : public CWjPrintout
{
    Q_OBJECT

public:
    CWjTablePrintout(QObject *parent, int currentEntryId, const QString &title);
    ~CWjTablePrintout() override;

    void print_4_columns(bool pdf, const QString &fileName, double f1, double f2, double f3,
                         double f4);
    void print_3_columns(bool pdf, const QString &fileName, double f1, double f2, double f3);
    bool begin_print(CWjPrintoutMode mode, const QString &fileName, bool ask);

    // "hh:mm" of an ISO time; empty for midnight, an empty or no time.
    static QString format_time(const QString &isoTime);

    void sort(const QBitArray &sortBits);
    static bool less_by_date_ascending(const QStringList &a, const QStringList &b);
    static bool less_by_date_descending(const QStringList &a, const QStringList &b);
    static bool less_by_company_ascending(const QStringList &a, const QStringList &b);
    static bool less_by_company_descending(const QStringList &a, const QStringList &b);

    int min_column_width(QPainter *painter, int cell);
    static bool fit_2_columns(int total, int m1, int m2, double f1, double f2, int *w1, int *w2);
    static bool fit_3_columns(int total, int m1, int m2, int m3, double f1, double f2, double f3,
                              int *w1, int *w2, int *w3);
    static bool fit_4_columns(int total, int m1, int m2, int m3, int m4, double f1, double f2,
                              double f3, double f4, int *w1, int *w2, int *w3, int *w4);
    int row_height(QPainter *painter, int row, int columns);
    bool print_rows(QPainter *painter, int columns, int &row, int &line1, int &line2, int &line3,
                    int &line4, bool countOnly);

    // The display text of a date in a printed cell (the locale's short date
    // format; empty for none) and in an unprinted sort cell (ISO).
    static QString date_text(const QDate &date);
    static QString sort_date_text(const QDate &date);
    // label + text, or a null string when there is no text.
    static QString labelled(const QString &label, const QString &text);
    // A print text in the user's wording.
    static QString print_text(int index);

    static KVXListFilter list_filter(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                     QDate toDate, const QList<int> &companyIds);
    // The rows of one list in the filter's scope, from the document; a
    // failed read is shown, and false is returned with what was read
    // before it.
    bool read_list(KVXListRequest request, const KVXListFilter &filter, KVXListRows &rows);

    static const int ColumnGap;
    static const int CellFlags;

    int current_entry_id = 0;
    // Cells whose lines are never broken within, such as a label with its
    // date: their column is at least as wide as their longest line.
    QSet<int> whole_cells;
    int column_widths[4] = { 0, 0, 0, 0 };
    int row_gap = 0;
    int cells_per_row = 0;

    static int sort_date_cell;
    static int sort_company_cell;

private:
    void print_columns(bool pdf, const QString &fileName, const QList<double> &fractions);
    // The lines of a cell as print_rows splits them; an empty cell is one
    // empty line.
    static QStringList cell_lines(const QString &text);
    int line_height(QPainter *painter, const QString &line, int width);

    // The text lines of the row being split over pages, kept from one page
    // to the next: a paragraph of many pages is laid out once, not per page.
    QString m_splitKey;
    QStringList m_splitLines[4];
};

#endif // CWJTABLEPRINTOUT_H
