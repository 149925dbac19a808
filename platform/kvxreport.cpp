/*
 * Turns an XML report template into laid-out pages and paints these in a preview, on a printer or
 * into a PDF file; a plain editor for the templates is here too. A run parses the template, reads
 * its data sources into memory under shared limits, lays out the body from top to bottom and only
 * then adds header and footer, which need the final page count. The result is a list of pages with
 * positioned texts and lines in one fixed unit, so the outputs share one layout and merely scale
 * it. Printing and PDF output run the report first where no finished run is at hand.
 */
#include "platform/kvxreport.h"

#include "platform/kvxfileplacing.h"

#include <QAction>
#include <QDate>
#include <QDomDocument>
#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStatusBar>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
// The unit of the whole layout: positions, widths and font sizes are counted in dots at this
// resolution, and paintPage converts them to the device.
constexpr double Dpi = KVXReportOutput::DotsPerInch;
double mm(double value)
{
    return value * Dpi / 25.4;
}
// The body keeps this distance from all four paper edges; the header and footer bands are set
// inside it.
const double Margin = mm(20);

// The text with a line break wherever it has to wrap within width: at word
// boundaries, and inside a word that is wider than the whole width (an
// e-mail address, a URL), which would otherwise run out of its column.
QString wrapped(const QString &text, const QFont &font, double width)
{
    QStringList out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The space at which a line was broken stays at its end and is trimmed off here, else
            // it would shift right-aligned and centered lines. Leading blanks of a line go as
            // well.
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            any = true;
        }
        layout.endLayout();
        // A paragraph without a single layout line still gives one empty entry, so that blank
        // lines in the text keep their height.
        if (!any)
            out << QString();
    }
    return out.join(QLatin1Char('\n'));
}

// A missing or unknown align counts as left.
int textAlign(const QDomElement &text)
{
    const QString a = text.attribute(QStringLiteral("align"));
    if (a == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (a == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

QFont reportFont(double points, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    // Pixel sizes measure the same on every screen and scale with the painter.
    font.setPixelSize(qMax(1, qRound(points * Dpi / 72.0)));
    font.setBold(bold);
    return font;
}
} // namespace

// --- output -----------------------------------------------------------------

QSizeF KVXReportOutput::pageSize()
{
    return QSizeF(mm(210), mm(297));
}

// Paints one page from layout units to a device of deviceDpi. The scaling lies between save and
// restore, so the painter comes back unchanged and the next page is not scaled twice. An index
// outside the pages paints nothing.
void KVXReportOutput::paintPage(QPainter *painter, int index, double deviceDpi) const
{
    if (index < 0 || index >= pages.size())
        return;
    painter->save();
    painter->scale(deviceDpi / Dpi, deviceDpi / Dpi);
    for (const Item &item : pages.at(index)) {
        if (item.kind == Item::Line) {
            painter->setPen(QPen(Qt::black, mm(0.3)));
            // A line item uses only the top edge of its rectangle; addLine gives it no height.
            painter->drawLine(item.rect.topLeft(), item.rect.topRight());
        } else {
            painter->setPen(Qt::black);
            painter->setFont(item.font);
            painter->drawText(item.rect, item.flags, item.text);
        }
    }
    painter->restore();
}

// One entry per text item, in the order the items were added: since the bands come after the body,
// a page's header text follows its body text here.
QString KVXReportOutput::plainText() const
{
    QStringList lines;
    for (const Page &page : pages)
        for (const Item &item : page)
            if (item.kind == Item::Text)
                lines << item.text;
    return lines.join(QLatin1Char('\n'));
}

// --- engine -----------------------------------------------------------------

KVXReport::KVXReport(QObject *parent)
    : QObject(parent)
{
}

// Clearing m_ran makes the next print or PDF run the report again instead of giving out pages of
// the former template.
void KVXReport::setReportFile(const QString &path)
{
    m_file = path;
    m_ran = false;
}

void KVXReport::setCurrentLanguage(const QString &language)
{
    // Only the two-letter part is kept, so "de_AT" matches lang="de" in the template.
    m_language = language.left(2);
}

void KVXReport::setRowSource(std::shared_ptr<KVXReportRowSource> rows)
{
    m_rows = std::move(rows);
    m_ran = false;
}

// Records the message and drops the pages, so that no partly built report stays to be shown. It
// returns false so that a caller can leave with "return fail(...)".
bool KVXReport::fail(const QString &message)
{
    m_error = message;
    m_output = KVXReportOutput();
    return false;
}

// Gives an empty string where the query may run, else the reason for the message. The check reads
// the text only; runSource additionally insists that the row source reports its connection as
// read-only.
QString KVXReport::checkDataSource(const QString &sql)
{
    // The search for comment marks does not look at quotes, so a literal such as 'a--b' is refused
    // as well.
    QString text = sql.trimmed();
    // Comments could hide a second statement from the checks below.
    if (text.contains(QLatin1String("--")) || text.contains(QLatin1String("/*")))
        return tr("Die Datenquelle enthält Kommentare; erlaubt ist nur eine einzelne "
                  "SELECT-Abfrage.");
    // Semicolons at the end start no second statement and are taken off. A text of nothing but
    // semicolons thereby ends up empty and gets the message below.
    while (text.endsWith(QLatin1Char(';')))
        text = text.left(text.size() - 1).trimmed();
    if (text.isEmpty())
        return tr("Die Datenquelle enthält keine Abfrage.");
    // The first word ends at white space or at a parenthesis, so "select(1)" gives SELECT.
    const QString first = text.section(QRegularExpression(QStringLiteral("\\s|\\(")), 0, 0,
                                       QString::SectionSkipEmpty)
                              .toUpper();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return tr("Die Datenquelle beginnt mit \"%1\"; erlaubt ist nur eine SELECT-Abfrage.")
            .arg(first);
    // Outside string literals a semicolon would start a second statement.
    bool quoted = false;
    QChar quote;
    // A doubled quote needs no case of its own: in 'it''s; ok' the second quote ends the literal
    // and the third begins it again at once, so the semicolon is still seen as quoted.
    for (const QChar c : text) {
        if (quoted) {
            if (c == quote)
                quoted = false;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quoted = true;
            quote = c;
        } else if (c == QLatin1Char(';')) {
            return tr("Die Datenquelle enthält mehr als eine Anweisung.");
        }
    }
    // The first word is not enough, as a WITH clause may also lead into an INSERT, UPDATE or
    // DELETE. Whole words are matched: a column "created" or "update_time" passes, while an
    // unquoted one named "update" is refused.
    const QRegularExpression forbidden(
        QStringLiteral("\\b(ATTACH|DETACH|INSERT|UPDATE|DELETE|DROP|CREATE|ALTER|"
                       "PRAGMA|VACUUM|REINDEX)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Words inside string literals are data, not statements.
    QString outside = text;
    // A space takes the literal's place, so that the words on its two sides do not grow into one.
    outside.replace(QRegularExpression(QStringLiteral("'[^']*'|\"[^\"]*\"")), QStringLiteral(" "));
    const QRegularExpressionMatch match = forbidden.match(outside);
    if (match.hasMatch())
        return tr("Die Datenquelle enthält \"%1\"; Berichte dürfen das Dokument nur lesen.")
            .arg(match.captured(1).toUpper());
    return QString();
}

// The row limit holds for all data sources of a run together, and the time counts from the start
// of the run, not from each query.
void KVXReport::setLimits(int maxRows, int maxMilliseconds)
{
    m_maxRows = maxRows;
    m_maxMilliseconds = maxMilliseconds;
}

// Checks one query, reads its rows and files them under name for substitute, wanted and addTable.
// The source is stored only at the very end, so a failed read leaves no partial rows behind.
bool KVXReport::runSource(const QString &name, const QString &sql)
{
    const QString reason = checkDataSource(sql);
    if (!reason.isEmpty())
        return fail(tr("Datenquelle \"%1\": %2").arg(name, reason));
    QString statement = sql.trimmed();
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);

    Source source;
    bool tooManyRows = false;
    bool tooMuchText = false;
    // The time is looked at in two places: in the callback without a row, for a query that works
    // long before it yields one, and after each row taken over.
    const KVXReportRowSource::Result result = m_rows->read(
        statement, MaxValueBytes, [this]() { return m_runTimer.hasExpired(m_maxMilliseconds); },
        [&](const QStringList &row) {
            // With a limit of 1000 the 1000th row is still taken and the 1001st ends the reading.
            // The counter goes on from the sources read before.
            if (++m_rowsRead > m_maxRows) {
                tooManyRows = true;
                return false;
            }
            for (const QString &value : row)
                m_textRead += value.size();
            source.rows << row;
            // Counted after the row was stored, so the text may exceed the limit by up to one row
            // before reading stops.
            if (m_textRead > MaxTextCharacters) {
                tooMuchText = true;
                return false;
            }
            return !m_runTimer.hasExpired(m_maxMilliseconds);
        });
    if (!result.readOnly)
        return fail(tr("Datenquelle \"%1\": die Verbindung lässt sich nicht schreibgeschützt "
                       "öffnen (%2).")
                        .arg(name, result.error));
    source.columns = result.columns;
    const QString error = result.error;
    // The limits are asked before the general error: a read that was cut off may bring an error
    // text of its own, and the user should learn the cause instead.
    if (m_runTimer.hasExpired(m_maxMilliseconds))
        return fail(tr("Datenquelle \"%1\": die Abfrage dauert länger als %2 Sekunden und wurde "
                       "abgebrochen. Der Bericht wird nicht erstellt.")
                        .arg(name)
                        .arg(m_maxMilliseconds / 1000.0));
    if (tooManyRows)
        return fail(tr("Datenquelle \"%1\": der Bericht hätte mehr als %2 Zeilen. Er wird "
                       "nicht erstellt.")
                        .arg(name)
                        .arg(m_maxRows));
    if (tooMuchText || error.contains(QLatin1String("too big")))
        return fail(tr("Datenquelle \"%1\": die Daten sind zu groß für einen Bericht. Er wird "
                       "nicht erstellt.")
                        .arg(name));
    if (!error.isEmpty())
        return fail(tr("Datenquelle \"%1\": %2").arg(name, error));
    m_sources.insert(name, source);
    return true;
}

// Replaces $F{source.column} by the value in the source's first row, and $D{date} by today's date
// in the short format of the default locale. An unknown source or column, or a source without
// rows, leaves nothing in the field's place.
QString KVXReport::substitute(const QString &text) const
{
    // The source name ends at the first dot and the column takes the rest: $F{a.b.c} means column
    // "b.c" of source "a".
    static const QRegularExpression field(QStringLiteral("\\$F\\{([^.}]+)\\.([^}]+)\\}"));
    QString result;
    int last = 0;
    auto it = field.globalMatch(text);
    // The result is put together piece by piece from the template's text, so a value that itself
    // looks like a $F field is not looked up again.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += text.mid(last, m.capturedStart() - last);
        const Source source = m_sources.value(m.captured(1));
        const int column = source.columns.indexOf(m.captured(2));
        if (column >= 0 && !source.rows.isEmpty())
            result += source.rows.first().value(column);
        last = m.capturedEnd();
    }
    result += text.mid(last);
    result.replace(QLatin1String("$D{date}"),
                   QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    return result;
}

// Decides whether a template element takes part, by its lang and its when; both have to agree. An
// element without lang, or a report without a language, passes the language test.
bool KVXReport::wanted(const QDomElement &element) const
{
    const QString lang = element.attribute(QStringLiteral("lang"));
    if (!lang.isEmpty() && !m_language.isEmpty() && lang != m_language)
        return false;
    // when="source.column": only while that column of the source's first
    // row is set (not empty, not 0, not false).
    const QString when = element.attribute(QStringLiteral("when"));
    if (when.isEmpty())
        return true;
    const Source source = m_sources.value(when.section(QLatin1Char('.'), 0, 0));
    const int column = source.columns.indexOf(when.section(QLatin1Char('.'), 1));
    if (column < 0 || source.rows.isEmpty())
        return false;
    // A value of "1", "0.0" or "no" counts as set; "0", " 0 " and "FALSE" do not. A source or
    // column that does not exist has already hidden the element above.
    const QString value = source.rows.first().value(column).trimmed();
    return !value.isEmpty() && value != QLatin1String("0")
        && value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// The only place that adds pages. m_y goes back to the top margin with it, so what is placed next
// has to read m_y after this call.
void KVXReport::newPage()
{
    m_output.pages.append(KVXReportOutput::Page());
    m_y = Margin;
    emit pageProgress(m_output.pages.size());
}

// Makes sure that there is a page and that height still fits above its bottom margin. A run does
// not reset m_y itself: with no pages yet, the first call here does so through newPage.
void KVXReport::ensureSpace(double height)
{
    if (m_output.pages.isEmpty() || m_y + height > KVXReportOutput::pageSize().height() - Margin)
        newPage();
}

// Places a text at m_y and moves m_y below it, with one item for each page it touches. An empty
// text still wraps to one empty line and so takes a line's height.
void KVXReport::addText(const QString &text, const QFont &font, int align)
{
    const double width = KVXReportOutput::pageSize().width() - 2 * Margin;
    const int flags = align | Qt::TextWordWrap;
    const QFontMetricsF metrics(font);
    QStringList lines = wrapped(text, font, width).split(QLatin1Char('\n'));
    const double bottom = KVXReportOutput::pageSize().height() - Margin;
    // A text longer than the rest of the page goes on on the next one,
    // broken between its lines.
    while (!lines.isEmpty()) {
        ensureSpace(metrics.height());
        // The first line is taken unconditionally, ensureSpace having made room for it, so each
        // round uses up at least one line and the loop ends. With 100 units left and a line
        // spacing of 30, 60 and 90 fit and 120 does not: three lines go on this page.
        int count = 1;
        while (count < lines.size() && m_y + (count + 1) * metrics.lineSpacing() <= bottom)
            ++count;
        const QString part = QStringList(lines.mid(0, count)).join(QLatin1Char('\n'));
        lines = lines.mid(count);
        // Measured with the flags it is painted with, in a rectangle high enough not to limit the
        // text.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, part);
        const double height = qMax(bounds.height(), metrics.height());
        KVXReportOutput::Item item;
        item.rect = QRectF(Margin, m_y, width, height);
        item.text = part;
        item.font = font;
        item.flags = flags;
        m_output.pages.last().append(item);
        m_y += height;
        if (!lines.isEmpty())
            newPage();
    }
}

// The rule lies in the middle of a strip 2 mm high, which leaves 1 mm of space above and below it.
void KVXReport::addLine()
{
    ensureSpace(mm(2));
    KVXReportOutput::Item item;
    item.kind = KVXReportOutput::Item::Line;
    item.rect = QRectF(Margin, m_y + mm(1), KVXReportOutput::pageSize().width() - 2 * Margin, 0);
    m_output.pages.last().append(item);
    m_y += mm(2);
}

// Sets a heading row, a line and then one row for each row of the source. The heading is set once
// and not repeated on later pages. An unknown source gives the heading and the line alone.
void KVXReport::addTable(const QDomElement &table)
{
    const Source source = m_sources.value(table.attribute(QStringLiteral("source")));
    struct Column
    {
        QString title;
        int index;
        double share;
    };
    QList<Column> columns;
    double total = 0;
    for (QDomElement c = table.firstChildElement(QStringLiteral("column")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("column"))) {
        if (!wanted(c))
            continue;
        // Widths are relative shares, not lengths: columns of 1 and 3 get a quarter and three
        // quarters of the line. Anything below 1, or not a number, counts as 1, so total cannot be
        // 0 where there is a column.
        const double share = qMax(1.0, c.attribute(QStringLiteral("width"), "1").toDouble());
        // An unknown field gives index -1; the column then stays with empty cells.
        columns.append({ c.attribute(QStringLiteral("title")),
                         source.columns.indexOf(c.attribute(QStringLiteral("field"))), share });
        total += share;
    }
    if (columns.isEmpty())
        return;
    const double width = KVXReportOutput::pageSize().width() - 2 * Margin;
    const QFont font = reportFont(table.attribute(QStringLiteral("size"), "9").toDouble(), false);
    const QFont head = reportFont(table.attribute(QStringLiteral("size"), "9").toDouble(), true);
    const double pad = mm(1);

    // Works in two passes: the first wraps all cells and finds the tallest, the second places
    // them. A row moves to the next page as a whole, and its cells share one top edge and one
    // height.
    auto addRow = [&](const QStringList &cells, const QFont &rowFont) {
        const QFontMetricsF metrics(rowFont);
        double height = metrics.height();
        double x = Margin;
        QList<QRectF> rects;
        QStringList lines;
        for (int i = 0; i < columns.size(); ++i) {
            const double w = width * columns.at(i).share / total;
            lines << wrapped(cells.at(i), rowFont, w - pad);
            const QRectF r = metrics.boundingRect(QRectF(0, 0, w - pad, 1e6),
                                                  Qt::AlignLeft | Qt::TextWordWrap, lines.last());
            height = qMax(height, r.height());
            // Only x and width are settled here. The y has to wait for ensureSpace, which may
            // begin a new page and change m_y.
            rects << QRectF(x, 0, w - pad, 0);
            x += w;
        }
        ensureSpace(height + pad);
        for (int i = 0; i < columns.size(); ++i) {
            KVXReportOutput::Item item;
            item.rect = QRectF(rects.at(i).x(), m_y, rects.at(i).width(), height);
            item.text = lines.at(i);
            item.font = rowFont;
            item.flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            m_output.pages.last().append(item);
        }
        m_y += height + pad;
    };

    QStringList titles;
    for (const Column &c : columns)
        titles << c.title;
    addRow(titles, head);
    addLine();
    for (const QStringList &row : source.rows) {
        QStringList cells;
        for (const Column &c : columns)
            cells << (c.index >= 0 ? row.value(c.index) : QString());
        addRow(cells, font);
    }
}

// Lays out the child elements in document order, each going on where the one before left m_y.
// Elements with an unknown tag are passed over.
void KVXReport::layoutBody(const QDomElement &body)
{
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (!wanted(e))
            continue;
        const QString tag = e.tagName();
        if (tag == QLatin1String("text")) {
            addText(substitute(e.text()),
                    reportFont(e.attribute(QStringLiteral("size"), "10").toDouble(),
                               e.attribute(QStringLiteral("bold")) == QLatin1String("true")),
                    textAlign(e));
        } else if (tag == QLatin1String("line")) {
            addLine();
        } else if (tag == QLatin1String("space")) {
            // Without a page yet, the space would be lost: the first newPage sets m_y back to the
            // margin. A height of 0 is asked because the space itself may run past the bottom; the
            // next element then begins a new page.
            ensureSpace(0);
            m_y += mm(e.attribute(QStringLiteral("height"), "5").toDouble());
        } else if (tag == QLatin1String("pagebreak")) {
            newPage();
        } else if (tag == QLatin1String("table")) {
            addTable(e);
        } else if (tag == QLatin1String("group")) {
            // A group places nothing itself. It lets one lang or when, tested above, hold for
            // everything inside it.
            layoutBody(e);
        }
    }
}

// Adds the header or footer to pages already laid out. It has to run after the body, since
// "$P{pages}" needs the final count, and it leaves m_y alone.
void KVXReport::addBand(const QDomElement &band, bool foot)
{
    if (band.isNull() || !wanted(band))
        return;
    QList<QDomElement> texts;
    for (QDomElement e = band.firstChildElement(QStringLiteral("text")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("text"))) {
        if (wanted(e))
            texts << e;
    }
    if (texts.isEmpty())
        return;
    // The band's texts stand side by side on one line in the page's
    // margin, each cut to its share of the width, so that they never reach
    // into the body or off the paper.
    const double width = KVXReportOutput::pageSize().width() - 2 * Margin;
    // Three texts share the 170 mm between the margins with about 56.7 mm each.
    const double share = width / texts.size();
    const int count = m_output.pageCount();
    for (int i = 0; i < count; ++i) {
        for (const QDomElement &e : qAsConst(texts)) {
            // The page numbers go in before the fields, so that a field's
            // value is never read as one.
            QString text = e.text();
            text.replace(QLatin1String("$P{page}"), QString::number(i + 1));
            text.replace(QLatin1String("$P{pages}"), QString::number(count));
            KVXReportOutput::Item item;
            item.font = reportFont(e.attribute(QStringLiteral("size"), "8").toDouble(),
                                   e.attribute(QStringLiteral("bold")) == QLatin1String("true"));
            const QFontMetricsF metrics(item.font);
            // The band has one line only, so simplified turns line breaks and runs of blanks into
            // single spaces before the text is cut.
            item.text = metrics.elidedText(substitute(text).simplified(), Qt::ElideRight, share);
            item.flags = textAlign(e) | Qt::AlignTop | Qt::TextSingleLine;
            const double height = metrics.height();
            // A footer begins 282 mm from the top, 5 mm below the body's end at 277; a header ends
            // at 15 mm, 5 mm above the body's start at 20.
            const double y = foot ? KVXReportOutput::pageSize().height() - Margin + mm(5)
                                  : Margin - mm(5) - height;
            // The rectangle spans the full width, not the share: a text finds its place through
            // its align alone. Texts set left, center and right, each cut to a third, do not meet.
            item.rect = QRectF(Margin, y, width, height);
            m_output.pages[i].append(item);
        }
    }
}

// Runs the report from the template to finished pages. m_ran turns true only at the end, so a run
// that failed on the way is not taken for a result by the printer or PDF output. The row source is
// given up after reading: another run of a template with data sources needs setRowSource first.
bool KVXReport::runReportToPreview()
{
    m_error.clear();
    m_ran = false;
    m_output = KVXReportOutput();
    m_sources.clear();
    m_rowsRead = 0;
    m_textRead = 0;
    m_runTimer.start();
    emit reportStarted();

    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return fail(tr("Die Berichtsvorlage %1 lässt sich nicht lesen.").arg(m_file));
    QDomDocument dom;
    QString parseError;
    int line = 0;
    if (!dom.setContent(&file, &parseError, &line))
        return fail(tr("Die Berichtsvorlage %1 ist kein gültiges XML (Zeile %2: %3).")
                        .arg(m_file)
                        .arg(line)
                        .arg(parseError));
    const QDomElement root = dom.documentElement();
    if (root.tagName() != QLatin1String("report"))
        return fail(tr("Die Datei %1 ist keine Berichtsvorlage.").arg(m_file));

    // A template without data sources runs with no document open.
    const QDomElement firstSource = root.firstChildElement(QStringLiteral("datasource"));
    if (!firstSource.isNull() && !(m_rows && m_rows->isOpen()))
        return fail(tr("Es ist kein Dokument geöffnet."));
    for (QDomElement s = firstSource; !s.isNull();
         s = s.nextSiblingElement(QStringLiteral("datasource"))) {
        if (!runSource(s.attribute(QStringLiteral("name")), s.text())) {
            m_rows.reset();
            return false;
        }
    }
    // The rows are read: holding the source longer would keep the
    // document's connection alive after it closes.
    m_rows.reset();
    // The title may hold fields, so it is filled in only after the sources are read.
    m_output.title = substitute(root.attribute(QStringLiteral("title")));
    layoutBody(root.firstChildElement(QStringLiteral("body")));
    // A body that places nothing still gives one blank page, so that the bands and the outputs
    // have one to work on.
    if (m_output.pages.isEmpty())
        newPage();
    addBand(root.firstChildElement(QStringLiteral("header")), false);
    addBand(root.firstChildElement(QStringLiteral("footer")), true);
    m_ran = true;
    emit reportFinished();
    return true;
}

bool KVXReport::paintAll(QPainter *painter, double dpi, QPrinter *printer)
{
    for (int i = 0; i < m_output.pageCount(); ++i) {
        // The printer stands on its first page once the painter has begun, so a new page is asked
        // only from the second on.
        if (i > 0 && printer && !printer->newPage())
            return fail(tr("Die Seite %1 lässt sich nicht ausgeben.").arg(i + 1));
        m_output.paintPage(painter, i, dpi);
    }
    return true;
}

// Uses the pages of the last finished run, else runs the report now. The printer's own resolution
// goes to paintPage, which fits the layout to it.
bool KVXReport::runReportToPrinter(QPrinter *printer)
{
    if (!m_ran && !runReportToPreview())
        return false;
    QPainter painter;
    if (!printer || !painter.begin(printer))
        return fail(tr("Der Drucker lässt sich nicht ansprechen."));
    const bool ok = paintAll(&painter, printer->resolution(), printer);
    painter.end();
    return ok;
}

bool KVXReport::runReportToPDF(const QString &fileName)
{
    if (!m_ran && !runReportToPreview())
        return false;
    // Beside the chosen name until it is whole; a link there is replaced.
    KVXFilePlacing::SaveFile file(fileName);
    if (!file.open())
        return fail(tr("Die Datei %1 lässt sich nicht schreiben.").arg(fileName));
    QPdfWriter writer(file.partPath());
    writer.setResolution(150);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The layout already counts its margins from the paper's edge; margins of the writer would
    // come on top and shift the page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(m_output.title);
    QPainter painter;
    if (!painter.begin(&writer))
        return fail(tr("Die Datei %1 lässt sich nicht schreiben.").arg(fileName));
    for (int i = 0; i < m_output.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        m_output.paintPage(&painter, i, writer.resolution());
    }
    // Ending the painter writes the closing part of the PDF, so it comes before commit. Where it
    // fails, commit is not called.
    if (!painter.end() || !file.commit())
        return fail(tr("Die Datei %1 lässt sich nicht schreiben.").arg(fileName));
    return true;
}

// --- preview window -----------------------------------------------------------

KVXReportPreviewWindow::KVXReportPreviewWindow(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_image(new QLabel)
    , m_status(new QLabel)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_image);
    scroll->setAlignment(Qt::AlignHCenter);
    auto *previous = new QPushButton(tr("< Zurück"));
    auto *next = new QPushButton(tr("Weiter >"));
    auto *close = new QPushButton(tr("Schließen"));
    // The buttons need no check at the first or last page, as showPage keeps the index in range.
    connect(previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addWidget(m_status);
    buttons->addWidget(next);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(scroll);
    resize(720, 900);
}

void KVXReportPreviewWindow::setOutput(const KVXReportOutput &output)
{
    m_output = output;
    showPage(0);
}

void KVXReportPreviewWindow::setReport(KVXReport *report)
{
    m_report = report;
}

// Renders one page into an image and shows it. An index out of range goes to the nearest page;
// without any pages the display stays as it was.
void KVXReportPreviewWindow::showPage(int index)
{
    if (m_output.pageCount() == 0)
        return;
    m_page = qBound(0, index, m_output.pageCount() - 1);
    const double dpi = 80;
    // An A4 page comes to 661 by 935 pixels at 80 dpi.
    const QSizeF size = KVXReportOutput::pageSize() * dpi / KVXReportOutput::DotsPerInch;
    QImage image(size.toSize(), QImage::Format_RGB32);
    // A new QImage has undefined contents, and paintPage draws no background.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    m_output.paintPage(&painter, m_page, dpi);
    painter.end();
    m_image->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget, so the label has to take the size of the new
    // pixmap itself.
    m_image->adjustSize();
    m_status->setText(tr("Seite %1 von %2").arg(m_page + 1).arg(m_output.pageCount()));
}

// --- designer -----------------------------------------------------------------

KVXReportDesigner::KVXReportDesigner(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_editor(new QPlainTextEdit)
{
    m_editor->setFont(QFont(QStringLiteral("DejaVu Sans Mono")));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    setCentralWidget(m_editor);
    QMenu *file = menuBar()->addMenu(tr("&Datei"));
    file->addAction(tr("Ö&ffnen..."), this, &KVXReportDesigner::openRequested, QKeySequence::Open);
    file->addAction(
        tr("&Speichern"), this,
        [this] {
            // A text that has no file yet is not written here; whoever receives the signal has to
            // find a path for it.
            if (m_file.isEmpty())
                emit saveAsRequested();
            else
                saveFile(m_file);
        },
        QKeySequence::Save);
    file->addAction(tr("Speichern &unter..."), this, &KVXReportDesigner::saveAsRequested);
    file->addSeparator();
    file->addAction(tr("S&chließen"), this, &QWidget::close);
    resize(800, 600);
}

// Lets the status bar follow the report's runs. With this as context, the connections end when the
// designer goes, so no message reaches a status bar that is gone. A null report connects nothing.
void KVXReportDesigner::setReport(KVXReport *report)
{
    m_report = report;
    if (!report)
        return;
    connect(report, &KVXReport::reportStarted, this,
            [this] { statusBar()->showMessage(tr("Bericht läuft...")); });
    connect(report, &KVXReport::reportFinished, this,
            [this] { statusBar()->showMessage(tr("Bericht fertig"), 3000); });
    connect(report, &KVXReport::pageProgress, this,
            [this](int page) { statusBar()->showMessage(tr("Seite %1").arg(page)); });
}

// Where the file cannot be opened, the text in the editor and the current path stay as they were.
bool KVXReportDesigner::openFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        statusBar()->showMessage(tr("%1 lässt sich nicht öffnen.").arg(path));
        return false;
    }
    m_editor->setPlainText(QString::fromUtf8(file.readAll()));
    m_file = path;
    statusBar()->showMessage(path, 3000);
    return true;
}

bool KVXReportDesigner::saveFile(const QString &path)
{
    KVXFilePlacing::SaveFile file(path);
    // The steps depend on each other and stop at the first that fails. Only after commit does path
    // become the current file and the text count as unmodified, so a failed "save as" leaves the
    // former path in use.
    if (!file.open() || !file.write(m_editor->toPlainText().toUtf8()) || !file.commit()) {
        statusBar()->showMessage(tr("%1 lässt sich nicht speichern.").arg(path));
        return false;
    }
    m_file = path;
    m_editor->document()->setModified(false);
    statusBar()->showMessage(tr("%1 gespeichert").arg(path), 3000);
    return true;
}
