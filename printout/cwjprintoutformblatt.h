#ifndef CWJPRINTOUTFORMBLATT_H
#define CWJPRINTOUTFORMBLATT_H

#include "printout/cwjprintout.h"

// An empty daily report form to fill in by hand: under the project's page
// header a line for report number, page and inspection date, then one field
// per report section, its label over four ruled lines in two columns.
class CWjPrintoutFormblatt : public CWjPrintout
{
    Q_OBJECT

public:
    explicit CWjPrintoutFormblatt(QObject *parent = nullptr);

    void print(bool pdf);
    void calc_header_height(QPainter *painter);
    void calc_box_metrics(QPainter *painter);
    int count_pages(QPainter *painter);
    bool print_page(QPainter *painter, int &next);
    void print_form_header(QPainter *painter);
    void print_box(QPainter *painter, int x, int y, int index);

    // The print texts of the fields, in print order.
    static QList<int> label_indices();

    int header_height = 0;
    // Where the page is too narrow for both on one line, the page number
    // stands under the report number.
    bool page_below_number = false;
    int box_height = 0;
    int line_height = 0;
    QStringList labels;
    int box_width = 0;
    int left_column_x = 0;
    int right_column_x = 0;
    QString number_label;
    QString page_template;
    QString date_label;
};

#endif // CWJPRINTOUTFORMBLATT_H
