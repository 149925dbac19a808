#ifndef CWJPRINTFIRMLIST_H
#define CWJPRINTFIRMLIST_H

#include "printout/cwjprintout.h"

// "Firmenliste": the persons involved (company category 1), then the trades
// and firms (category 2), as address blocks, each list in the order the user
// sorted it in the project data.
class CWjPrintFirmList : public CWjPrintout
{
    Q_OBJECT

public:
    explicit CWjPrintFirmList(QObject *parent = nullptr);

    void print(bool pdf, const QString &fileName);
    bool begin_print(int mode, const QString &fileName, bool ask);
    bool read_data();
    void calc_row_height(QPainter *painter);
    // Heading line height (at least one line) and detail line height.
    void measure_rows(QPainter *painter, const QList<QStringList> &pageRows, int &headingHeight,
                      int &detailHeight);
    void print_rows(const QList<QStringList> &pageRows, QPainter *painter);
    // Blocks on a page of the current layout; never fewer than one.
    int blocks_per_page() const;

    QFont heading_font;
    QFont row_font;
    int col1_width = 0;
    int col2_width = 0;
    int col3_width = 0;
    int row_height = 0;
};

#endif // CWJPRINTFIRMLIST_H
