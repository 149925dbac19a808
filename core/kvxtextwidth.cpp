#include "core/kvxtextwidth.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QTableView>

namespace {
// QLineEdit keeps this many pixels between its contents rectangle and the
// text on either side, and needs one more for the cursor behind the last
// character before it starts to scroll.
constexpr int LineEditMargin = 2;
constexpr int CursorWidth = 1;

QStyleOptionFrame frameOption(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame()
        ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
        : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return option;
}
} // namespace

namespace KVXTextWidth {

QRect lineEditTextRect(const QLineEdit *edit)
{
    const QStyleOptionFrame option = frameOption(edit);
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins text = edit->textMargins();
    r.setLeft(r.left() + text.left() + LineEditMargin);
    r.setRight(r.right() - text.right() - LineEditMargin);
    return r;
}

int lineEdit(const QLineEdit *edit, const QString &text)
{
    // The frame the style draws costs the same at every width.
    const int chrome = edit->width() - lineEditTextRect(edit).width();
    return QFontMetrics(edit->font()).horizontalAdvance(text) + CursorWidth + chrome;
}

int cell(const QAbstractItemView *view, const QString &text, int iconWidth)
{
    // What the standard delegate asks the style for.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.text = text;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (iconWidth > 0) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(iconWidth, iconWidth);
    }
    const int width
        = view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view).width();
    // A table counts the grid line to the width of every column.
    const auto *table = qobject_cast<const QTableView *>(view);
    return table && table->showGrid() ? width + 1 : width;
}

int section(const QHeaderView *header, int logicalIndex)
{
    // The hint of a hidden section is 0; the need of its title stays.
    QStyleOptionHeader option;
    option.initFrom(header);
    const QString title = header->model()
        ? header->model()->headerData(logicalIndex, header->orientation()).toString()
        : QString();
    int need = header->sectionSizeHint(logicalIndex);
    if (need <= 0) {
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        need = QFontMetrics(header->font()).horizontalAdvance(title) + 2 * margin;
    }
    return need;
}

QList<int> keepNeeds(const QList<int> &widths, const QList<int> &needs)
{
    QList<int> result = widths;
    int missing = 0;
    int spare = 0;
    for (int i = 0; i < result.size() && i < needs.size(); ++i) {
        if (result.at(i) < needs.at(i))
            missing += needs.at(i) - result.at(i);
        else
            spare += result.at(i) - needs.at(i);
    }
    if (missing == 0)
        return result;
    const int taken = qMin(missing, spare);
    int takenSoFar = 0;
    int spareSoFar = 0;
    for (int i = 0; i < result.size() && i < needs.size(); ++i) {
        if (result.at(i) < needs.at(i)) {
            result[i] = needs.at(i);
        } else if (spare > 0) {
            // Rounded on the running sums, so the parts add up to what is taken.
            spareSoFar += result.at(i) - needs.at(i);
            const int upTo = int(qint64(taken) * spareSoFar / spare);
            result[i] -= upTo - takenSoFar;
            takenSoFar = upTo;
        }
    }
    return result;
}

} // namespace KVXTextWidth
