#ifndef KVXTEXTWIDTH_H
#define KVXTEXTWIDTH_H

#include <QList>
#include <QString>

class QAbstractItemView;
class QHeaderView;
class QLineEdit;
class QRect;

// Widths measured with a widget's own font and style, so that a field or a
// column shows its whole value under a larger standard font or another style
// too. Pixel numbers from the form are only a floor.
namespace KVXTextWidth {

// Where a line edit draws its text (without scrolling it) at its present size.
QRect lineEditTextRect(const QLineEdit *edit);

// The width a line edit needs to show text whole, text margins included.
int lineEdit(const QLineEdit *edit, const QString &text);

// The width a cell of view needs to show text whole, beside an icon of that
// width when one is given.
int cell(const QAbstractItemView *view, const QString &text, int iconWidth = 0);

// The width the title of a header section needs, sort indicator included.
int section(const QHeaderView *header, int logicalIndex);

// Every column at least its need; what the narrow ones gain is taken from the
// columns with room to spare, in proportion to that room, so the total stays
// as it is while the spare room lasts.
QList<int> keepNeeds(const QList<int> &widths, const QList<int> &needs);

} // namespace KVXTextWidth

#endif // KVXTEXTWIDTH_H
