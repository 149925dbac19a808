#include "script/print/boxedtext.h"

#include "script/print/charactercut.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace print {
namespace helper {

const QChar BoxedText::CutMark(0x2026);

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar::LineSeparator;
}

QString withoutTrailingBlanks(QString line)
{
    int end = int(line.size());
    while (end > 0 && isBlank(line.at(end - 1)))
        --end;
    line.truncate(end);
    return line;
}

} // namespace

BoxedText::BoxedText(const QString &text, const QFont &font, QPaintDevice *device, int width,
                     int maxLines)
{
    maxLines = std::max(1, maxLines);
    m_lineHeight = QFontMetrics(font, device).height();
    if (text.isEmpty())
        return;
    if (width <= 0) {
        m_cut = true;
        return;
    }

    QString prepared = text;
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar &c : prepared) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QChar::LineSeparator;
    }

    const QFontMetricsF metrics(font, device);
    // The box is one paragraph whose direction its first letter decides, as
    // the layout below decides it; each line is drawn in it.
    m_rightToLeft = prepared.isRightToLeft();
    QTextLayout layout(prepared, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // As QPainter expands tabs for Qt::TextExpandTabs.
    option.setTabStopDistance(8 * metrics.horizontalAdvance(QLatin1Char('x')));
    layout.setTextOption(option);

    // Only the lines that are shown are laid out: a text of pages costs no
    // more than the few lines of its box.
    int end = 0;
    double widest = 0;
    layout.beginLayout();
    while (int(m_lines.size()) < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        m_lines << withoutTrailingBlanks(prepared.mid(line.textStart(), line.textLength()));
        widest = std::max(widest, line.naturalTextWidth());
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();

    for (int i = end; i < int(prepared.size()) && !m_cut; ++i)
        m_cut = !isBlank(prepared.at(i));
    if (m_cut) {
        // The mark takes the place of the last line's end.
        QString last = m_lines.isEmpty() ? QString() : m_lines.takeLast();
        for (QChar &c : last) {
            if (c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
        }
        QString shown = last + CutMark;
        while (!last.isEmpty() && metrics.horizontalAdvance(shown) > width) {
            chopLastCharacter(last);
            last = withoutTrailingBlanks(last);
            shown = last + CutMark;
        }
        m_lines << shown;
        widest = std::max(widest, metrics.horizontalAdvance(shown));
    }
    m_width = std::min(width, int(std::ceil(widest)));
}

void BoxedText::draw(QPainter *painter, const QRect &box, int flags) const
{
    const int align = (flags & Qt::AlignHorizontal_Mask) ? (flags & Qt::AlignHorizontal_Mask)
                                                         : int(Qt::AlignLeft);
    // A line drawn by itself would take its direction from its own first
    // letter: a line of a left-to-right text that begins with a Hebrew word
    // would come out in reversed word order, its mark at the far left.
    const int direction = m_rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const QRect line(box.x(), box.y() + i * m_lineHeight, box.width(), m_lineHeight);
        painter->drawText(line,
                          align | Qt::AlignAbsolute | direction | Qt::AlignTop | Qt::TextSingleLine
                              | Qt::TextExpandTabs,
                          m_lines.at(i));
    }
}

} // namespace helper
} // namespace print
