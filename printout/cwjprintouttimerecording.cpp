#include "printout/cwjprintouttimerecording.h"

#include "core/companyoutputformat.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"

#include <QHash>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

const int CWjPrintoutTimeRecording::MinimumFirstColumn = 150;

namespace {
const QString ClassName = QStringLiteral("CWjPrintoutTimeRecording");
const int TextUhr = 4;
const int TextPersons = 8;
const int TextManHours = 49;
const int TextTitle = 50;
const int TextHeading = 51;
const int TextCompanyTitle = 52;
const int TextOn = 53;
const int TextFromTo = 54;
const int TextCompanyHours = 55;
const int TextWithoutCompany = 56;
const int TextNoHours = 57;

bool hasText(const CWjTextBlock &block)
{
    for (const CWjTextCell &cell : block) {
        if (!cell.text.trimmed().isEmpty())
            return true;
    }
    return false;
}
} // namespace

CWjPrintoutTimeRecording::CWjPrintoutTimeRecording(QObject *parent, int currentEntryId,
                                                   const QList<int> &entryIds)
    : CWjReportListPrintout(parent, currentEntryId)
{
    entry_ids = entryIds;
}

QString CWjPrintoutTimeRecording::hours_text(double hours)
{
    return QLocale().toString(hours, 'f', 2) + QLatin1Char(' ') + tr("Mannstunden");
}

// ---------------------------------------------------------------- readers

void CWjPrintoutTimeRecording::getEntries2Print(const QBitArray &scope, const QBitArray &sort,
                                                bool dateFilter, QDate fromDate, QDate toDate,
                                                QList<CWjEntryDate> &entries)
{
    QString sql = QStringLiteral("SELECT id, inspection_date FROM entry");
    const bool current = scope.testBit(0);
    const bool byDate = !current && dateFilter;
    if (current) {
        sql += QStringLiteral(" WHERE id=:id");
    } else if (byDate) {
        if (toDate < fromDate)
            std::swap(fromDate, toDate);
        sql += QStringLiteral(" WHERE entry.inspection_date BETWEEN :fromDate AND :toDate");
    }
    sql += sort.testBit(1) ? QStringLiteral(" ORDER BY inspection_date ASC")
                           : QStringLiteral(" ORDER BY inspection_date DESC");
    QSqlQuery q(*KVXDocument::database());
    q.setForwardOnly(true);
    if (q.prepare(sql)) {
        if (current)
            q.bindValue(QStringLiteral(":id"), current_entry_id);
        if (byDate) {
            q.bindValue(QStringLiteral(":fromDate"), fromDate.toString(Qt::ISODate));
            q.bindValue(QStringLiteral(":toDate"), toDate.toString(Qt::ISODate));
        }
        if (q.exec()) {
            while (q.next()) {
                CWjEntryDate entry;
                entry.id = q.value(0).toInt();
                entry.dateText = long_date_text(q.value(1).toString().trimmed());
                entries << entry;
            }
        }
    }
    reportSqlError(q.lastError(), ClassName, QStringLiteral("getEntries2Print"), __LINE__);
}

int CWjPrintoutTimeRecording::getTimeRecordingData(
    int entryId, CWjTextColumn &companyBlocks, CWjTextColumn &personBlocks,
    CWjTextColumn &typeBlocks, CWjTextColumn &timeBlocks, CWjTextColumn &breakBlocks,
    CWjTextColumn &hourBlocks, const QBitArray &scope, const QList<int> &companyIds,
    double &totalHours)
{
    totalHours = 0.0;
    // The time records have no index by workforce row: taking this report's
    // first lets SQLite index them for the join instead of scanning all of
    // them once per workforce row.
    QString sql = QStringLiteral(
        "WITH time_records AS MATERIALIZED (SELECT * FROM entry_time_recording "
        "WHERE workforce_id IN (SELECT id FROM entry_workforce WHERE entry_id=:entry_id)) "
        "SELECT entry_workforce.id, entry_workforce.comment, entry_workforce.person_count, "
        "entry_workforce.man_hours, entry_workforce.company_id AS workforceCompanyID, "
        "company.id AS companyCompanyID, company.type, company.firstname, company.lastname, "
        "company.company, company.street, company.plz, company.city, company.telephone, "
        "company.telefax, company.mobile, company.email, "
        "entry_time_recording.person_count AS tr_person_count, "
        "entry_time_recording.person_type, entry_time_recording.time_from, "
        "entry_time_recording.time_to, entry_time_recording.breaks, entry_time_recording.hours "
        "FROM entry_workforce "
        "LEFT JOIN time_records AS entry_time_recording "
        "ON entry_time_recording.workforce_id=entry_workforce.id "
        "LEFT JOIN company ON company.id=entry_workforce.company_id "
        "WHERE entry_workforce.entry_id=:entry_id");
    if (scope.testBit(2))
        sql += company_filter(QStringLiteral(" AND "), QStringLiteral("entry_workforce"),
                              companyIds);
    sql += QStringLiteral(" ORDER BY entry_workforce.id, entry_time_recording.id ASC");

    QSqlQuery q(*KVXDocument::database());
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        q.bindValue(QStringLiteral(":entry_id"), entryId);
        ok = q.exec();
    }
    reportSqlError(q.lastError(), ClassName, QStringLiteral("getTimeRecordingData"), __LINE__);
    if (!ok)
        return 0;

    const QSqlRecord record = q.record();
    const int cId = record.indexOf(QStringLiteral("id"));
    const int cComment = record.indexOf(QStringLiteral("comment"));
    const int cWorkforceCompany = record.indexOf(QStringLiteral("workforceCompanyID"));
    const int cCompanyCompany = record.indexOf(QStringLiteral("companyCompanyID"));
    const int cPersons = record.indexOf(QStringLiteral("tr_person_count"));
    const int cType = record.indexOf(QStringLiteral("person_type"));
    const int cFrom = record.indexOf(QStringLiteral("time_from"));
    const int cTo = record.indexOf(QStringLiteral("time_to"));
    const int cBreaks = record.indexOf(QStringLiteral("breaks"));
    const int cHours = record.indexOf(QStringLiteral("hours"));
    QVector<int> cFields;
    for (const QString &field : companyFieldNames())
        cFields << record.indexOf(field);

    int persons = 0;
    int groupPersons = 0;
    double groupHours = 0.0;
    int lastId = -1;
    bool newRow = true;
    CWjTextBlock pendingPersons, pendingTypes, pendingTimes, pendingBreaks, pendingHours;

    auto appendTotals = [&](int p, double s) {
        pendingPersons << CWjTextCell(QString())
                       << CWjTextCell(p > 0 ? QString::number(p) : QString());
        pendingTypes << CWjTextCell(QString())
                     << CWjTextCell(p == 1      ? tr("Person")
                                        : p > 1 ? tr("Personen")
                                                : QString());
        pendingHours << CWjTextCell(QString()) << CWjTextCell(s > 0 ? hours_text(s) : QString());
    };
    auto flushPending = [&]() {
        personBlocks << pendingPersons;
        typeBlocks << pendingTypes;
        timeBlocks << pendingTimes;
        breakBlocks << pendingBreaks;
        hourBlocks << pendingHours;
        pendingPersons.clear();
        pendingTypes.clear();
        pendingTimes.clear();
        pendingBreaks.clear();
        pendingHours.clear();
    };

    while (q.next()) {
        const QVariant workforceCompany = q.value(cWorkforceCompany);
        const QVariant companyCompany = q.value(cCompanyCompany);
        if (!scope.testBit(1) && (workforceCompany.isNull() || companyCompany.isNull()))
            continue;

        QString companyText;
        if (workforceCompany.toInt() == 0 || companyCompany.toInt() == 0) {
            companyText = print_text(TextWithoutCompany);
        } else {
            QMap<QString, QString> fields;
            for (int i = 0; i < cFields.size(); ++i)
                fields.insert(companyFieldNames().at(i),
                              q.value(cFields.at(i)).toString().trimmed());
            companyText = companyOutputFormat1ForFields(fields, true);
        }
        const int rowPersons = q.value(cPersons).toInt();
        const double rowHours = q.value(cHours).toDouble();
        persons += rowPersons;
        totalHours += rowHours;

        const int id = q.value(cId).toInt();
        if (lastId == -1 || lastId != id)
            newRow = true;
        if (lastId != -1 && lastId != id) {
            const int endedPersons = std::exchange(groupPersons, 0);
            const double endedHours = std::exchange(groupHours, 0.0);
            if (endedPersons > 0 || endedHours > 0)
                appendTotals(endedPersons, endedHours);
        }
        if (newRow) {
            companyBlocks << CWjTextBlock { CWjTextCell(companyText),
                                            CWjTextCell(q.value(cComment).toString().trimmed(),
                                                        small_font) };
            if (lastId != -1)
                flushPending();
        }

        QString type = q.value(cType).toString().trimmed();
        if (type.size() > 25)
            type = type.left(22) + QStringLiteral("...");
        const QString from = time_text(q.value(cFrom).toString().trimmed());
        const QString to = time_text(q.value(cTo).toString().trimmed());
        QString time;
        if (!from.isEmpty() && !to.isEmpty())
            time = from + QLatin1Char('-') + to + QLatin1Char(' ') + print_text(TextUhr);
        const int breaks = q.value(cBreaks).toInt();
        QString breakText;
        if (!time.isEmpty() && breaks > 0)
            breakText = QStringLiteral("(- ") + QString::number(breaks) + QLatin1Char(' ')
                + tr("min") + QLatin1Char(')');

        pendingPersons << CWjTextCell(rowPersons > 0 ? QString::number(rowPersons) : QString());
        pendingTypes << CWjTextCell(type);
        pendingTimes << CWjTextCell(time, small_font);
        pendingBreaks << CWjTextCell(breakText, small_font);
        pendingHours << CWjTextCell(rowHours > 0 ? hours_text(rowHours) : QString());

        newRow = false;
        groupPersons += rowPersons;
        groupHours += rowHours;
        lastId = id;
    }
    if (groupPersons > 0 || groupHours > 0)
        appendTotals(groupPersons, groupHours);
    flushPending();
    return persons;
}

void CWjPrintoutTimeRecording::getTimeRecordingCompanyData(const QBitArray &scope, bool dateFilter,
                                                           QDate fromDate, QDate toDate,
                                                           const QList<int> &companyIds,
                                                           QList<CWjCompanyHours> &companies)
{
    QString sql = QStringLiteral(
        "SELECT entry_workforce.entry_id, company.id, company.company, entry_time_recording.hours "
        "FROM entry INNER JOIN entry_workforce ON entry.id=entry_workforce.entry_id "
        "LEFT JOIN entry_time_recording ON entry_time_recording.workforce_id=entry_workforce.id "
        "LEFT JOIN company ON company.id=entry_workforce.company_id");
    const bool current = scope.testBit(0);
    const bool byDate = !current && dateFilter;
    if (current) {
        sql += QStringLiteral(" WHERE entry.id=:id");
    } else if (byDate) {
        if (toDate < fromDate)
            std::swap(fromDate, toDate);
        sql += QStringLiteral(" WHERE entry.inspection_date BETWEEN :fromDate AND :toDate");
    }
    if (scope.testBit(2))
        sql += company_filter(current || byDate ? QStringLiteral(" AND ")
                                                : QStringLiteral(" WHERE "),
                              QStringLiteral("entry_workforce"), companyIds);
    sql += QStringLiteral(" ORDER BY company.company ASC");

    QSqlQuery q(*KVXDocument::database());
    q.setForwardOnly(true);
    if (q.prepare(sql)) {
        if (current)
            q.bindValue(QStringLiteral(":id"), current_entry_id);
        if (byDate) {
            q.bindValue(QStringLiteral(":fromDate"), fromDate.toString(Qt::ISODate));
            q.bindValue(QStringLiteral(":toDate"), toDate.toString(Qt::ISODate));
        }
        if (q.exec()) {
            // A report's date is asked once, however many rows it has.
            QHash<int, QDate> dates;
            while (q.next()) {
                if (!scope.testBit(1) && q.value(1).isNull())
                    continue;
                const int entryId = q.value(0).toInt();
                const int companyId = q.value(1).toInt();
                const QString company = q.value(2).toString().trimmed();
                const double hours = q.value(3).toDouble();
                auto found = dates.constFind(entryId);
                if (found == dates.constEnd())
                    found = dates.insert(entryId, getInspectionDate(entryId));
                const QDate date = found.value();
                if (companies.isEmpty() || companies.last().company != company) {
                    CWjCompanyHours line;
                    line.companyId = companyId;
                    line.company = company;
                    line.hours = hours;
                    line.firstDate = line.lastDate = date;
                    companies << line;
                } else {
                    CWjCompanyHours &line = companies.last();
                    line.hours += hours;
                    if (date < line.firstDate)
                        line.firstDate = date;
                    if (date > line.lastDate)
                        line.lastDate = date;
                }
            }
        }
    }
    reportSqlError(q.lastError(), ClassName, QStringLiteral("getTimeRecordingCompanyData"),
                   __LINE__);
}

QDate CWjPrintoutTimeRecording::getInspectionDate(int entryId)
{
    QSqlQuery q(*KVXDocument::database());
    q.setForwardOnly(true);
    QDate date;
    if (q.prepare(QStringLiteral("SELECT inspection_date FROM entry WHERE id=:id"))) {
        q.bindValue(QStringLiteral(":id"), entryId);
        if (q.exec() && q.next())
            date = QDate::fromString(q.value(0).toString().trimmed().left(10), Qt::ISODate);
    }
    reportSqlError(q.lastError(), ClassName, QStringLiteral("getInspectionDate"), __LINE__);
    return date;
}

// ---------------------------------------------------------------- job

int CWjPrintoutTimeRecording::print(bool pdf, const QBitArray &scope, const QBitArray &sort,
                                    bool dateFilter, QDate fromDate, QDate toDate,
                                    const QList<int> &companyIds, const int &companyListOutput,
                                    QString fileName)
{
    QList<CWjEntryDate> entries;
    getEntries2Print(scope, sort, dateFilter, fromDate, toDate, entries);
    if (entries.isEmpty()) {
        KVXMessage::information(nullptr, tr("Baubesetzung drucken"),
                                tr("Der ausgewählte Datumsbereich enthält keine Berichte!"));
        return 0;
    }
    Options options;
    options.scope = scope;
    options.companyIds = companyIds;
    options.dateFilter = dateFilter;
    options.fromDate = fromDate;
    options.toDate = toDate;

    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return 0;
    QPainter painter;
    if (!begin_painter(painter)) {
        end_print();
        return 0;
    }
    prepare(&painter);
    measure_sample(&painter);

    measure_entries(&painter, entries, options);
    if (!fit_widths()) {
        KVXMessage::critical(nullptr, tr("Fehler"),
                             tr("Die Tabelle konnte nicht formatiert werden.\nBitte wählen Sie "
                                "eine kleinere Schrift oder schmalere Seitenränder."));
        // Ending the painter unpainted keeps an existing file and sends no
        // empty page to a printer.
        if (mode == PrintoutPrinter && printer)
            printer->abort();
        painter.end();
        end_print();
        return 0;
    }

    for (bool pass : { false, true }) {
        title = print_text(TextTitle);
        paint_pass = pass;
        print_entries(&painter, entries, options);
        if (companyListOutput != 0)
            print_company_list(&painter, options);
        if (!pass)
            page_count = current_page;
    }
    end_painter(painter);
    end_print();
    return output_written() ? 1 : 0;
}

bool CWjPrintoutTimeRecording::fit_widths()
{
    const int gap = char_width;
    const int W = usable_width;
    auto firstColumn = [&]() { return int((W - gap - w2 - w3 - w4 - w5 - w6) - 3.2 * gap); };
    w1 = firstColumn();
    if (w1 >= MinimumFirstColumn)
        return true;
    // The measured columns give way in proportion to their widths.
    const int others = w2 + w3 + w4 + w5 + w6;
    const int room = others - (MinimumFirstColumn - w1);
    if (room <= 0)
        return false;
    int *columns[] = { &w2, &w3, &w4, &w5, &w6 };
    for (int *w : columns)
        *w = int(qint64(*w) * room / others);
    w1 = firstColumn();
    return w1 >= MinimumFirstColumn && w2 > 0 && w3 > 0 && w4 > 0 && w5 > 0 && w6 > 0;
}

const CWjPrintoutTimeRecording::ReportData &
CWjPrintoutTimeRecording::report_data(int entryId, const Options &options)
{
    // The passes read every report alike; once is enough.
    auto found = m_reports.constFind(entryId);
    if (found != m_reports.constEnd())
        return found.value();
    ReportData data;
    for (int i = 0; i < 6; ++i)
        data.lists << CWjTextColumn();
    data.persons = getTimeRecordingData(entryId, data.lists[0], data.lists[1], data.lists[2],
                                        data.lists[3], data.lists[4], data.lists[5], options.scope,
                                        options.companyIds, data.hours);
    return m_reports.insert(entryId, data).value();
}

void CWjPrintoutTimeRecording::measure_entries(QPainter *painter,
                                               const QList<CWjEntryDate> &entries,
                                               const Options &options)
{
    const QRect box(0, 0, usable_width - char_width, 0);
    for (const CWjEntryDate &entry : entries) {
        const QList<CWjTextColumn> &lists = report_data(entry.id, options).lists;
        bool blank = true;
        for (const CWjTextColumn &list : lists)
            blank = blank && is_blank(list);
        if (blank)
            continue;
        int *widths[] = { &w2, &w3, &w4, &w5, &w6 };
        for (int c = 1; c < 6; ++c) {
            for (const CWjTextBlock &block : lists.at(c))
                *widths[c - 1] = qMax(*widths[c - 1],
                                      cells_rect_in(painter, contents_font, box, block).width());
        }
    }
}

void CWjPrintoutTimeRecording::print_entries(QPainter *painter, const QList<CWjEntryDate> &entries,
                                             const Options &options)
{
    if (entries.isEmpty())
        return;
    start_page(painter);
    for (const CWjEntryDate &entry : entries)
        print_entry(painter, entry, options);
    if (paint_pass)
        print_footer(painter);
}

void CWjPrintoutTimeRecording::print_entry(QPainter *painter, const CWjEntryDate &entry,
                                           const Options &options)
{
    const ReportData &data = report_data(entry.id, options);
    const QList<CWjTextColumn> &lists = data.lists;
    const int persons = data.persons;
    const double hours = data.hours;
    bool blank = true;
    for (const CWjTextColumn &list : lists)
        blank = blank && is_blank(list);
    if (blank && !display_empty_categories)
        return;

    // The heading font is the contents font, bold and a point larger; the
    // user's own contents font (bold or not) comes back afterwards.
    const QFont saved = contents_font;
    QFont headingFont = contents_font;
    headingFont.setBold(true);
    if (headingFont.pointSize() > 0)
        headingFont.setPointSize(headingFont.pointSize() + 1);
    CWjTextBlock heading { CWjTextCell(QStringLiteral("\n\n")
                                       + print_text(TextHeading).arg(entry.dateText)) };
    if (persons > 0)
        heading << CWjTextCell(print_text(TextPersons).arg(persons), small_font);
    if (hours > 0)
        heading << CWjTextCell(print_text(TextManHours).arg(QLocale().toString(hours, 'f', 2)),
                               small_font);
    contents_font = headingFont;
    print_entry_heading(painter, headingFont, heading);
    painter->setFont(headingFont);
    const int headingLineHeight = single_line_rect(painter, Wj::LineHeightSample).height();
    contents_font = saved;

    print_columns(painter, headingLineHeight, lists);
}

bool CWjPrintoutTimeRecording::print_entry_heading(QPainter *painter, const QFont &font,
                                                   const CWjTextBlock &heading)
{
    RowColumn column;
    column.x = left_margin;
    column.width = usable_width;
    column.block = heading;
    column.flags = BodyFlags;
    const QVector<RowColumn> columns { column };
    const int height = row_height(painter, font, columns);
    const int page = current_page;
    if (breaks_before(height))
        next_page(painter);
    const int bottom = print_row(painter, font, columns).first();
    current_y = qMax(current_y, bottom + line_height - 1);
    return current_page != page;
}

bool CWjPrintoutTimeRecording::print_columns(QPainter *painter, int headingLineHeight,
                                             const QList<CWjTextColumn> &lists)
{
    bool blank = true;
    int rows = 0;
    for (const CWjTextColumn &list : lists) {
        blank = blank && is_blank(list);
        rows = qMax(rows, int(list.size()));
    }
    if (blank && !display_empty_categories)
        return false;
    page_broken = false;
    const int remembered = current_y;
    if (rows == 0)
        return true;

    const int G = char_width;
    const int x1 = left_margin + G;
    const int x2 = x1 + w1 + G;
    const int x3 = int(x2 + w2 + 0.5 * G);
    const int x4 = x3 + w3 + G;
    const int x5 = int(x4 + w4 + 0.2 * G);
    const int x6 = int(x5 + w5 + 0.5 * G);
    const int xs[6] = { x1, x2, x3, x4, x5, x6 };
    const int ws[6] = { w1, w2, w3, w4, w5, w6 };
    const int flags[6] = {
        Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs,
        Qt::AlignTop | Qt::AlignRight | Qt::TextDontClip,
        Qt::AlignTop | Qt::AlignLeft | Qt::TextDontClip,
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
        Qt::AlignVCenter | Qt::AlignRight | Qt::TextDontClip,
        Qt::AlignTop | Qt::AlignRight | Qt::TextDontClip,
    };
    const bool baseMetrics[6] = { false, false, false, true, true, false };
    const int sumOffset = int(1.5 * headingLineHeight);

    column_top = row_bottom = current_y;
    for (int k = 0; k < rows; ++k) {
        QVector<RowColumn> columns;
        for (int c = 0; c < 6; ++c) {
            RowColumn column;
            column.x = xs[c];
            column.width = ws[c];
            column.block = block_at(lists.at(c), k);
            column.flags = flags[c];
            column.baseFontMetrics = baseMetrics[c];
            columns << column;
        }
        const int height = row_height(painter, contents_font, columns);
        if (breaks_before(height)) {
            next_page(painter);
            column_top = row_bottom = current_y;
        }
        const int page = current_page;
        int top = current_y;
        const QVector<int> bottoms = print_row(painter, contents_font, columns);
        if (current_page != page)
            top = column_top = page_body_top();

        if (paint_pass) {
            clip_to_page(painter);
            const bool persons = hasText(columns.at(1).block);
            const bool types = hasText(columns.at(2).block);
            if ((persons && bottoms.at(1) - top > sumOffset)
                || (persons && types && bottoms.at(2) - top > sumOffset)) {
                const int y = bottoms.at(1) - sumOffset;
                painter->drawLine(x2 + 5, y, x3 + w3 - 5, y);
            }
            if (hasText(columns.at(5).block) && bottoms.at(5) - top > sumOffset) {
                const int y = bottoms.at(5) - sumOffset;
                painter->drawLine(x6 + 5, y, x6 + w6 - 5, y);
            }
        }
        current_y = *std::max_element(bottoms.cbegin(), bottoms.cend());
        row_bottom = current_y;
        if (paint_pass) {
            clip_to_page(painter);
            const int y = current_y + half_line_height;
            painter->drawLine(x1, y, x1 + usable_width - G - 1, y);
        }
        current_y += line_height;
        if (paint_pass) {
            clip_to_page(painter);
            const int bottom = row_bottom + half_line_height;
            painter->drawLine(x2 - half_char_width, column_top, x2 - half_char_width, bottom);
            painter->drawLine(x4 - half_char_width, column_top, x4 - half_char_width, bottom);
        }
    }
    if (!page_broken && remembered > current_y)
        current_y = remembered;
    return true;
}

void CWjPrintoutTimeRecording::print_company_list(QPainter *painter, const Options &options)
{
    QList<CWjCompanyHours> companies;
    getTimeRecordingCompanyData(options.scope, options.dateFilter, options.fromDate, options.toDate,
                                options.companyIds, companies);
    title = print_text(TextCompanyTitle);
    // The list before this one closed its last page with the footer.
    next_page(painter, false);

    const QLocale locale;
    CWjTextColumn c1, c2, c3;
    for (const CWjCompanyHours &line : companies) {
        c1 << CWjTextBlock { CWjTextCell(line.companyId == 0 ? print_text(TextWithoutCompany)
                                                             : line.company) };
        const QString first = locale.toString(line.firstDate, QLocale::ShortFormat);
        const QString period = line.firstDate == line.lastDate
            ? print_text(TextOn).arg(first)
            : print_text(TextFromTo)
                  .arg(first, locale.toString(line.lastDate, QLocale::ShortFormat));
        c2 << CWjTextBlock { CWjTextCell(period) };
        c3 << CWjTextBlock { CWjTextCell(
            line.hours == 0.0
                ? print_text(TextNoHours)
                : print_text(TextCompanyHours).arg(locale.toString(line.hours, 'f', 2))) };
    }
    print_company_table(painter, c1, c2, c3);
    if (paint_pass)
        print_footer(painter);
}
