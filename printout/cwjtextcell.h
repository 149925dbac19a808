#ifndef CWJTEXTCELL_H
#define CWJTEXTCELL_H

#include <QFont>
#include <QList>
#include <QString>

// One printed text of a report section, with an optional font of its own; a
// cell without one is printed in the font its painter passes for the block.
struct CWjTextCell
{
    CWjTextCell() = default;
    CWjTextCell(const QString &cellText)
        : text(cellText)
    {
    }
    CWjTextCell(const QString &cellText, const QFont &cellFont)
        : text(cellText)
        , font(cellFont)
        , has_font(true)
    {
    }

    QString text;
    QFont font;
    bool has_font = false;
};

// Cells stacked downwards: one printed row of a column.
using CWjTextBlock = QList<CWjTextCell>;
// One block per printed row; the columns of a section line up by index.
using CWjTextColumn = QList<CWjTextBlock>;

// Whether a text prints anything a reader sees: blanks alone do not.
inline bool cwjHasText(const QString &text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

// Whether any cell of the block prints anything a reader sees.
inline bool cwjHasText(const CWjTextBlock &block)
{
    for (const CWjTextCell &cell : block) {
        if (cwjHasText(cell.text))
            return true;
    }
    return false;
}

// The block of a row; an empty one past either end of a shorter column.
inline CWjTextBlock cwjBlockAt(const CWjTextColumn &column, int index)
{
    return index >= 0 && index < column.size() ? column.at(index) : CWjTextBlock();
}

// A photo of a report with its category and picture size.
struct CWjPhotoIdent
{
    int id = 0;
    int type = 0;
    int width = 0;
    int height = 0;
};

#endif // CWJTEXTCELL_H
