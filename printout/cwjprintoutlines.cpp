// How the printouts cut text that would not fit its column or page: words
// wider than their column, and paragraphs taller than a page body.
//
// Both only add breaks (and leave out the blanks at the start of a line
// whose first word cannot stand beside them); every other character of the
// stored text stays, so a printout shows all of what the user wrote. The breaks are found with the
// same font and device the text is drawn with; the callers still measure
// every piece they place, so a piece that wraps once more than foreseen costs
// room, never text.
#include "printout/cwjprintout.h"

#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVector>

namespace {
// Advances of the Latin-1 characters and a bound for every other one, per
// font and resolution: with them most texts are known to fit their column
// without being laid out. Kerning only narrows a text, and a character the
// font lacks is taken as wide as twice the line height.
class AdvanceBounds
{
public:
    explicit AdvanceBounds(QPainter *painter)
    {
        const QFont &font = painter->font();
        const int dpi = painter->device() ? painter->device()->logicalDpiX() : 0;
        // Most calls come in runs in one font.
        static QFont lastFont;
        static int lastDpi = -1;
        static QVector<int> lastTable;
        if (dpi == lastDpi && font == lastFont && !lastTable.isEmpty()) {
            m_table = lastTable;
            return;
        }
        const QString key = font.key() + QLatin1Char('@') + QString::number(dpi);
        static QHash<QString, QVector<int>> cache;
        auto found = cache.find(key);
        if (found == cache.end()) {
            const QFontMetrics fm = painter->fontMetrics();
            QVector<int> table(257, 0);
            const int other = qMax(1, qMax(fm.maxWidth(), 2 * fm.height()));
            for (int c = 0; c < 256; ++c)
                table[c] = qMin(other, fm.horizontalAdvance(QChar(c)) + 1);
            // An expanded tab reaches the next tab stop.
            table['\t'] = qMax(other, 8 * fm.horizontalAdvance(QLatin1Char('x')) + 1);
            table[256] = other;
            found = cache.insert(key, table);
        }
        m_table = lastTable = found.value();
        lastFont = font;
        lastDpi = dpi;
    }
    qint64 of(const QChar *text, int length) const
    {
        qint64 sum = 0;
        for (int i = 0; i < length; ++i) {
            const ushort c = text[i].unicode();
            sum += m_table.at(c < 256 ? c : 256);
        }
        return sum;
    }

private:
    QVector<int> m_table;
};
} // namespace

QString CWjPrintout::breakable_text(QPainter *painter, const QString &text, int width, int flags)
{
    if (!(flags & Qt::TextWordWrap) || width <= 1 || text.isEmpty())
        return text;
    const AdvanceBounds bounds(painter);
    if (bounds.of(text.constData(), text.size()) <= width)
        return text;
    const QFontMetrics fm = painter->fontMetrics();

    // One column less than the width: the text engine rounds advances, and
    // a piece that fills the column to the last unit may wrap after all.
    const int limit = qMax(1, width - 1);
    // Where the text goes on: a line break inserted before an index, or
    // blanks left out from it up to the next word.
    struct Step
    {
        int at;
        int skipTo;
    };
    QList<Step> steps;
    auto isBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QChar(QChar::LineSeparator)
            || c == QChar(QChar::ParagraphSeparator);
    };
    const int n = text.size();
    int i = 0;
    int lineStart = 0;
    while (i < n) {
        if (text.at(i).isSpace()) {
            if (isBreak(text.at(i)))
                lineStart = i + 1;
            ++i;
            continue;
        }
        int j = i;
        while (j < n && !text.at(j).isSpace())
            ++j;
        const int length = j - i;
        // Blanks that begin a line stay with its first word: the layout
        // cannot break between them. Where the word does not fit beside
        // them they are not set, as at any other broken line's start, so
        // that the word begins at the column's edge and not a blank's width
        // past it.
        if (lineStart >= 0 && lineStart < i
            && bounds.of(text.constData() + lineStart, j - lineStart) > width
            && fm.horizontalAdvance(text.mid(lineStart, j - lineStart)) > limit)
            steps << Step { lineStart, i };
        lineStart = -1;
        if (bounds.of(text.constData() + i, length) > width) {
            const QString word = text.mid(i, length);
            if (fm.horizontalAdvance(word) > width) {
                QTextLayout layout(word, painter->font(), painter->device());
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                for (;;) {
                    QTextLine line = layout.createLine();
                    if (!line.isValid())
                        break;
                    line.setLineWidth(limit);
                    if (line.textStart() > 0)
                        steps << Step { i + line.textStart(), -1 };
                }
                layout.endLayout();
            }
        }
        i = j;
    }
    if (steps.isEmpty())
        return text;
    QString result;
    result.reserve(text.size() + steps.size());
    int from = 0;
    for (const Step &step : qAsConst(steps)) {
        result += text.midRef(from, step.at - from);
        if (step.skipTo >= 0) {
            from = step.skipTo;
        } else {
            result += QChar(QChar::LineSeparator);
            from = step.at;
        }
    }
    result += text.midRef(from);
    return result;
}

namespace {
// A paragraph is laid out this many characters at a time: one layout of a
// paragraph of a million characters held some forty bytes for each of them.
constexpr int LayoutPiece = 16384;
} // namespace

QStringList CWjPrintout::wrapped_lines(QPainter *painter, const QString &paragraph, int width)
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    const int n = paragraph.size();
    int start = 0;
    while (start < n) {
        int end = qMin(n, start + LayoutPiece);
        if (end < n && paragraph.at(end - 1).isHighSurrogate())
            --end;
        const QString piece = paragraph.mid(start, end - start);
        QTextLayout layout(piece, painter->font(), painter->device());
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QPair<int, int>> found;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            found.append({ line.textStart(), line.textLength() });
        }
        layout.endLayout();
        // The piece's last line may end where the piece was cut rather than
        // where the paragraph breaks: the next piece starts with it. Greedy
        // wrapping decides each line by its own text and the next word, so
        // the lines kept are those a layout of the whole paragraph makes.
        if (end < n && found.size() > 1)
            found.removeLast();
        for (const auto &line : qAsConst(found)) {
            QString text = piece.mid(line.first, line.second);
            // The separator ends this line already; drawn again it would add
            // an empty one.
            if (text.endsWith(QChar(QChar::LineSeparator)))
                text.chop(1);
            lines << text;
        }
        start += found.isEmpty() ? piece.size() : found.last().first + found.last().second;
    }
    if (lines.isEmpty())
        lines << paragraph;
    return lines;
}

QRect CWjPrintout::long_text_rect(QPainter *painter, int width, const QString &text, int flags)
{
    if (text.size() <= LayoutPiece)
        return text_rect(painter, QRect(0, 0, width, 0), text, flags);
    QRect all(0, 0, 0, 0);
    const int n = text.size();
    int start = 0;
    while (start < n) {
        int end = qMin(n, start + LayoutPiece);
        if (end < n) {
            int blank = end;
            while (blank > start && !text.at(blank - 1).isSpace())
                --blank;
            if (blank > start)
                end = blank;
            else if (text.at(end - 1).isHighSurrogate())
                --end;
        }
        const QRect r
            = text_rect(painter, QRect(0, 0, width, 0), text.mid(start, end - start), flags);
        all.setWidth(qMax(all.width(), r.width()));
        all.setHeight(all.height() + r.height());
        start = end;
    }
    return all;
}

QStringList CWjPrintout::text_lines(QPainter *painter, const QString &text, int width, int flags,
                                    int capacity, int cutWidth)
{
    QStringList parts = text.split(QLatin1Char('\n'));
    if (!(flags & Qt::TextWordWrap) || width <= 1)
        return parts;
    const QFontMetrics fm = painter->fontMetrics();
    const AdvanceBounds bounds(painter);
    QStringList lines;
    lines.reserve(parts.size());
    for (const QString &part : qAsConst(parts)) {
        if (part.isEmpty()) {
            lines << part;
            continue;
        }
        const QString line = breakable_text(painter, part, cutWidth > 0 ? cutWidth : width, flags);
        // Word wrap fills each line but the last to more than half the
        // width with the line and the next word together, so a paragraph
        // has fewer than 2 x advance / width + 1 lines (plus its cut words);
        // lines are taken twice as high for fonts standing in for missing
        // characters.
        const qint64 mostLines = 2 * bounds.of(line.constData(), line.size()) / width + 1
            + (line.size() - part.size());
        if (capacity <= 0 || mostLines * 2 * fm.height() <= capacity) {
            lines << line;
            continue;
        }
        if (line.size() <= LayoutPiece) {
            if (text_rect(painter, QRect(0, 0, width, 0), line, flags).height() <= capacity)
                lines << line;
            else
                lines << wrapped_lines(painter, line, width);
            continue;
        }
        // Too long to be measured whole: its wrapped lines tell its height.
        const QStringList wrapped = wrapped_lines(painter, line, width);
        if (qint64(wrapped.size()) * fm.height() <= capacity)
            lines << line;
        else
            lines << wrapped;
    }
    return lines;
}
