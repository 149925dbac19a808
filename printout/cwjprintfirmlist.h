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
    bool begin_print(CWjPrintoutMode mode, const QString &fileName, bool ask);
    bool read_data();
    void calc_row_height(QPainter *painter);
    // The part [from, to) of row's block, in offsets from the block's top.
    struct Slice
    {
        int row = 0;
        int from = 0;
        int to = 0;
    };
    void print_slices(const QList<Slice> &slices, QPainter *painter);
    // Height of a row's block with its texts wrapped into their columns.
    int block_height(QPainter *painter, const QStringList &row);
    // The text broken into lines no wider than width, in the painter's font.
    static QStringList wrapped_lines(QPainter *painter, const QString &text, int width);
    // Blocks on a page of the current layout; never fewer than one.
    int blocks_per_page() const;

    // A row laid out: the lines of each heading column (type, company,
    // name) and of the four detail lines of the address and contact columns.
    struct Block
    {
        QList<QStringList> heading;
        QList<QStringList> address;
        QList<QStringList> contact;
        int heading_line = 0;
        int detail_line = 0;
        int descent = 0;
        int heading_height() const;
        int detail_height(int i) const;
        int height() const;
        // The offsets from the top at which a page may break the block,
        // between its lines, ending with its height.
        QList<int> cuts() const;
    };
    Block layout_block(QPainter *painter, const QStringList &row);
    void draw_lines(QPainter *painter, int x, int y, int width, int lineHeight,
                    const QStringList &lines, int from, int to);

    QFont heading_font;
    QFont row_font;
    int col1_width = 0;
    int col2_width = 0;
    int col3_width = 0;
    // Height of a block whose texts all fit on one line.
    int row_height = 0;
};

#endif // CWJPRINTFIRMLIST_H
