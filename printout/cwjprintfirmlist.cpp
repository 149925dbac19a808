#include "printout/cwjprintfirmlist.h"

#include "core/wjconstants.h"
#include "core/wjglobals.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"

#include <QPainter>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Columns of a row, in the order of the printed texts.
const char *const RowColumns[] = { "type", "firstname", "lastname", "company", "street", "plz",
                                   "city", "telephone", "telefax",  "mobile",  "email" };
enum RowField {
    Type,
    Firstname,
    Lastname,
    Company,
    Street,
    Plz,
    City,
    Telephone,
    Telefax,
    Mobile,
    Email
};
const int ColumnGap = 30;
} // namespace

CWjPrintFirmList::CWjPrintFirmList(QObject *parent)
    : CWjPrintout(parent, tr("Firmenliste"))
{
    row_font = contents_font;
    heading_font = contents_font;
    heading_font.setBold(true);
}

bool CWjPrintFirmList::begin_print(int newMode, const QString &fileName, bool ask)
{
    set_mode(newMode);
    if (!create_printer())
        return false;
    if (newMode == PrintoutPdf)
        return setup_pdf(fileName, ask, PdfFolderCompanyList);
    return setup_output(fileName, ask);
}

void CWjPrintFirmList::print(bool pdf, const QString &fileName)
{
    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return;
    if (!read_data())
        return;
    QPainter painter;
    if (!begin_painter(painter))
        return;
    prepare(&painter);
    calc_row_height(&painter);
    col1_width = int(usable_width * 0.2);
    col2_width = int(usable_width * 0.4) - ColumnGap;
    col3_width = usable_width - col1_width - col2_width - 2 * ColumnGap;

    const int perPage = blocks_per_page();
    page_count = rows.size() / perPage + (rows.size() % perPage ? 1 : 0);
    current_page = 0;
    int next = 0;
    while (next < rows.size()) {
        const QList<QStringList> pageRows = rows.mid(next, perPage);
        next += pageRows.size();
        ++current_page;
        print_header(&painter);
        print_rows(pageRows, &painter);
        print_footer(&painter);
        if (next < rows.size())
            new_page(&painter);
    }
    end_painter(painter);
    end_print();
}

int CWjPrintFirmList::blocks_per_page() const
{
    // A body shorter than one block still takes one per page rather than none.
    return row_height > 0 ? qMax(1, body_height / row_height) : 1;
}

bool CWjPrintFirmList::read_data()
{
    QSqlQuery query(*KVXDocument::database());
    for (int list = 1; list <= 2; ++list) {
        // The statement takes its sort column only from the columns of
        // table company; anything else was refused when it was set.
        if (query.prepare(WjGlobals::companyListSelectStatement(list)) && query.exec()) {
            const QSqlRecord record = query.record();
            QList<int> positions;
            for (const char *column : RowColumns)
                positions << record.indexOf(QLatin1String(column));
            while (query.next()) {
                QStringList row;
                for (int position : qAsConst(positions))
                    row << query.value(position).toString().simplified();
                rows << row;
            }
        }
        reportSqlError(query.lastError(), QStringLiteral("CWjPrintFirmList"),
                       QStringLiteral("read_data"), __LINE__);
        if (query.lastError().type() != QSqlError::NoError)
            return false;
    }
    return true;
}

void CWjPrintFirmList::calc_row_height(QPainter *painter)
{
    painter->save();
    painter->setFont(heading_font);
    const int heading = single_line_rect(painter, Wj::LineHeightSample).height();
    painter->setFont(row_font);
    const int line = single_line_rect(painter, Wj::LineHeightSample).height();
    row_height = heading + 5 * line;
    painter->restore();
}

void CWjPrintFirmList::measure_rows(QPainter *painter, const QList<QStringList> &pageRows,
                                    int &headingHeight, int &detailHeight)
{
    painter->save();
    painter->setFont(heading_font);
    // A block without type and company still gets a heading line for its name.
    headingHeight = single_line_rect(painter, Wj::LineHeightSample).height();
    for (const QStringList &row : pageRows) {
        headingHeight
            = qMax(headingHeight, painter->boundingRect(QRect(), 0, row.value(Type)).height());
        headingHeight
            = qMax(headingHeight, painter->boundingRect(QRect(), 0, row.value(Company)).height());
    }
    painter->setFont(row_font);
    detailHeight = 0;
    for (const QStringList &row : pageRows) {
        detailHeight
            = qMax(detailHeight, painter->boundingRect(QRect(), 0, row.value(Street)).height());
        const QString place = row.value(Plz) + QLatin1Char(' ') + row.value(City);
        detailHeight = qMax(detailHeight, painter->boundingRect(QRect(), 0, place).height());
    }
    painter->restore();
}

void CWjPrintFirmList::print_rows(const QList<QStringList> &pageRows, QPainter *painter)
{
    int h1 = 0;
    int h2 = 0;
    measure_rows(painter, pageRows, h1, h2);
    const int descent = QFontMetrics(heading_font, painter->device()).descent();
    const int x1 = left_margin;
    const int x2 = left_margin + col1_width + ColumnGap;
    const int x3 = left_margin + col1_width + col2_width + 2 * ColumnGap;
    const int right = page_size().width() - right_margin;
    int y = body_top;
    for (const QStringList &row : pageRows) {
        painter->setFont(heading_font);
        clip_to_page(painter);
        painter->fillRect(QRect(x1, y, usable_width, h1), Wj::FirmListHeaderColor);
        draw_single_line(painter, QRect(x1, y, col1_width, h1), row.value(Type));
        draw_single_line(painter, QRect(x2, y, col2_width, h1), row.value(Company));
        QString name = row.value(Firstname);
        if (!name.isEmpty())
            name += QLatin1Char(' ');
        name += row.value(Lastname);
        draw_single_line(painter, QRect(x3, y, col3_width, h1), name);
        y += h1;
        clip_to_page(painter);
        painter->drawLine(x1, y + descent, right, y + descent);

        painter->setFont(row_font);
        draw_single_line(painter, QRect(x2, y, col2_width, h2), row.value(Street));
        draw_single_line(painter, QRect(x3, y, col3_width, h1),
                         tr("Telefon:") + QLatin1Char(' ') + row.value(Telephone));
        y += h2;
        QString place = row.value(Plz);
        if (!place.isEmpty())
            place += QLatin1Char(' ');
        place += row.value(City);
        draw_single_line(painter, QRect(x2, y, col2_width, h2), place);
        draw_single_line(painter, QRect(x3, y, col3_width, h1),
                         tr("Telefax:") + QLatin1Char(' ') + row.value(Telefax));
        y += h2;
        draw_single_line(painter, QRect(x3, y, col3_width, h1),
                         tr("Handy:") + QLatin1Char(' ') + row.value(Mobile));
        y += h2;
        draw_single_line(painter, QRect(x3, y, col3_width, h1),
                         tr("E-mail:") + QLatin1Char(' ') + row.value(Email));
        y += 2 * h2;
    }
}
