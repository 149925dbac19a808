#include "lists/cwjprintoutequipment.h"

#include "core/companyoutputformat.h"
#include "core/kvxmessage.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"

#include <QLocale>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace {
const QString ClassName = QStringLiteral("CWjPrintoutEquipment");
const int TextOn = 53;
const int TextFromTo = 54;
const int TextEntryTime = 59;
const int TextExitTime = 60;
const int TextDowntime = 61;
const int TextOperating = 62;
const int TextReasons = 63;
const int TextPerformance = 66;
const int TextNote = 67;
const int TextTotals = 68;
const int TextTitle = 69;
const int TextCompanyTitle = 70;

bool hasText(const CWjTextBlock &block)
{
    for (const CWjTextCell &cell : block) {
        if (!cell.text.isEmpty())
            return true;
    }
    return false;
}

QString dateText(const QVariant &stored)
{
    const QDate date = QDate::fromString(stored.toString().trimmed().left(10), Qt::ISODate);
    return QLocale().toString(date, QLocale::ShortFormat);
}
} // namespace

CWjPrintoutEquipment::CWjPrintoutEquipment(QObject *parent, int currentEntryId,
                                           const QList<int> &entryIds)
    : CWjReportListPrintout(parent, currentEntryId)
{
    entry_ids = entryIds;
}

QString CWjPrintoutEquipment::scope_clause(const QBitArray &scope, bool dateFilter, QDate &fromDate,
                                           QDate &toDate) const
{
    if (scope.testBit(0))
        return QStringLiteral(" AND entry_equipment.entry_id=:entry_id");
    if (!dateFilter)
        return QString();
    if (toDate < fromDate)
        std::swap(fromDate, toDate);
    return QStringLiteral(" AND entry.inspection_date BETWEEN :fromDate AND :toDate");
}

namespace {
void bindScope(QSqlQuery &q, const QBitArray &scope, bool dateFilter, int currentId,
               const QDate &fromDate, const QDate &toDate)
{
    if (scope.testBit(0)) {
        q.bindValue(QStringLiteral(":entry_id"), currentId);
    } else if (dateFilter) {
        q.bindValue(QStringLiteral(":fromDate"), fromDate.toString(Qt::ISODate));
        q.bindValue(QStringLiteral(":toDate"), toDate.toString(Qt::ISODate));
    }
}
} // namespace

// ---------------------------------------------------------------- rows

bool CWjPrintoutEquipment::getEquipmentData(CWjTextColumn &equipmentBlocks,
                                            CWjTextColumn &dateTimeBlocks,
                                            CWjTextColumn &remarkBlocks, const QBitArray &scope,
                                            const QBitArray &sort, bool dateFilter, QDate fromDate,
                                            QDate toDate, const QList<int> &companyIds)
{
    const QString totals = print_text(TextTotals);
    const QString hoursWord = QLatin1Char(' ') + tr("Stunden");
    const QString clause = scope_clause(scope, dateFilter, fromDate, toDate);
    const QString order = sort.testBit(1) ? QStringLiteral("ASC") : QStringLiteral("DESC");

    auto run = [&](bool withCompany) {
        QString sql;
        if (withCompany) {
            sql = QStringLiteral(
                "SELECT entry_equipment.id, entry_equipment.equipment, "
                "entry_equipment.operating_zone, entry_equipment.company_id, "
                "entry_equipment.entry_time, entry_equipment.exit_time, "
                "entry_equipment.operating_time, entry_equipment.downtime, "
                "entry_equipment.downtime_reasons, entry_equipment.comment, company.type, "
                "company.firstname, company.lastname, company.company, company.street, "
                "company.plz, company.city, company.telephone, company.telefax, company.mobile, "
                "company.email, entry.inspection_date "
                "FROM entry_equipment,entry,company ON entry.id=entry_equipment.entry_id "
                "WHERE company.id = entry_equipment.company_id");
            if (scope.testBit(2))
                sql += company_filter(QStringLiteral(" AND "), QStringLiteral("entry_equipment"),
                                      companyIds);
            sql += clause;
            sql += QStringLiteral(" ORDER BY entry_equipment.equipment, company.company, "
                                  "entry.inspection_date ")
                + order;
        } else {
            sql = QStringLiteral(
                "SELECT entry_equipment.id, entry_equipment.equipment, "
                "entry_equipment.operating_zone, entry_equipment.entry_time, "
                "entry_equipment.exit_time, entry_equipment.operating_time, "
                "entry_equipment.downtime, entry_equipment.downtime_reasons, "
                "entry_equipment.comment, entry.inspection_date "
                "FROM entry_equipment,entry ON entry.id=entry_equipment.entry_id "
                "WHERE (entry_equipment.company_id IS NULL OR NOT EXISTS "
                "(SELECT * FROM company where company.id=entry_equipment.company_id))");
            sql += clause;
            sql += QStringLiteral(" ORDER BY entry_equipment.equipment, entry.inspection_date ")
                + order;
        }
        QSqlQuery q(*KVXDocument::database());
        q.setForwardOnly(true);
        if (q.prepare(sql)) {
            bindScope(q, scope, dateFilter, current_entry_id, fromDate, toDate);
            if (q.exec()) {
                const QSqlRecord r = q.record();
                const int cE = r.indexOf(QStringLiteral("equipment"));
                const int cZ = r.indexOf(QStringLiteral("operating_zone"));
                const int cT1 = r.indexOf(QStringLiteral("entry_time"));
                const int cT2 = r.indexOf(QStringLiteral("exit_time"));
                const int cO = r.indexOf(QStringLiteral("operating_time"));
                const int cD = r.indexOf(QStringLiteral("downtime"));
                const int cR = r.indexOf(QStringLiteral("downtime_reasons"));
                const int cN = r.indexOf(QStringLiteral("comment"));
                const int cDate = r.indexOf(QStringLiteral("inspection_date"));
                const int cC = r.indexOf(QStringLiteral("company"));
                QVector<int> cFields;
                for (const QString &field : companyFieldNames())
                    cFields << r.indexOf(field);

                int sumO = 0;
                int sumD = 0;
                int n = 0;
                bool first = true;
                QString lastE, lastC, lastZ;
                auto closeGroup = [&]() {
                    if (n < 2 || (sumO <= 0 && sumD <= 0))
                        return;
                    equipmentBlocks << CWjTextBlock();
                    dateTimeBlocks << CWjTextBlock();
                    remarkBlocks << CWjTextBlock();
                    equipmentBlocks << CWjTextBlock { CWjTextCell(totals) };
                    dateTimeBlocks << CWjTextBlock {
                        CWjTextCell(print_text(TextDowntime) + duration_text(sumD) + hoursWord),
                        CWjTextCell(print_text(TextOperating) + duration_text(sumO) + hoursWord),
                        CWjTextCell(print_text(TextPerformance) + duration_text(sumO - sumD)
                                    + hoursWord)
                    };
                    remarkBlocks << CWjTextBlock();
                };
                while (q.next()) {
                    const QString E = q.value(cE).toString().trimmed();
                    const QString Z = q.value(cZ).toString().trimmed();
                    const int O = q.value(cO).toInt();
                    const int D = q.value(cD).toInt();
                    const QString R = q.value(cR).toString().trimmed();
                    const QString N = q.value(cN).toString().trimmed();
                    const QString T1 = time_text(q.value(cT1).toString().trimmed());
                    const QString T2 = time_text(q.value(cT2).toString().trimmed());
                    const QString C = withCompany ? q.value(cC).toString().trimmed() : QString();

                    const bool starts = first || E != lastE || (withCompany && C != lastC);
                    if (starts && !first) {
                        closeGroup();
                        sumO = sumD = 0;
                    }
                    n = starts ? 1 : n + 1;

                    CWjTextBlock column1;
                    if (starts) {
                        column1 << CWjTextCell(E, heading_font);
                        if (withCompany) {
                            QMap<QString, QString> fields;
                            for (int i = 0; i < cFields.size(); ++i)
                                fields.insert(companyFieldNames().at(i),
                                              q.value(cFields.at(i)).toString().trimmed());
                            column1 << CWjTextCell(companyOutputFormat1ForFields(fields, true));
                        }
                        column1 << CWjTextCell(Z, small_font);
                    } else if (Z != lastZ) {
                        column1 << CWjTextCell(Z, small_font);
                    }
                    equipmentBlocks << column1;

                    QString W;
                    if (!T1.isEmpty())
                        W = print_text(TextEntryTime).arg(T1);
                    if (!W.isEmpty())
                        W += QStringLiteral("  ");
                    if (!T2.isEmpty())
                        W += print_text(TextExitTime).arg(T2);
                    const bool times = !T1.isEmpty() || !T2.isEmpty();
                    if (times)
                        W += QLatin1Char('\n');
                    if (D > 0)
                        W += print_text(TextDowntime) + duration_text(D) + hoursWord
                            + QLatin1Char('\n');
                    if (O > 0 || D > 0)
                        W += print_text(TextOperating) + duration_text(O) + hoursWord
                            + QLatin1Char('\n') + print_text(TextPerformance) + duration_text(O - D)
                            + hoursWord;
                    dateTimeBlocks
                        << CWjTextBlock { CWjTextCell(dateText(q.value(cDate))), CWjTextCell(W) };

                    CWjTextBlock column3;
                    const bool durations = O > 0 || D > 0;
                    if (!R.isEmpty()) {
                        if (times)
                            column3 << CWjTextCell(QString()) << CWjTextCell(QString());
                        else if (durations)
                            column3 << CWjTextCell(QString());
                        column3 << CWjTextCell(print_text(TextReasons).arg(R));
                    }
                    if (!N.isEmpty()) {
                        if (R.isEmpty() && (times || durations))
                            column3 << CWjTextCell(QString());
                        column3 << CWjTextCell(print_text(TextNote) + N);
                    }
                    remarkBlocks << column3;

                    sumO += O;
                    sumD += D;
                    lastE = E;
                    lastC = C;
                    lastZ = Z;
                    first = false;
                }
                closeGroup();
            }
        }
        reportSqlError(q.lastError(), ClassName, QStringLiteral("getEquipmentData"), __LINE__);
        return q.lastError().type() == QSqlError::NoError;
    };

    if (!run(true))
        return false;
    if (!scope.testBit(1))
        return true;
    return run(false);
}

void CWjPrintoutEquipment::getEquipmentCompanyData(const QBitArray &scope, const QBitArray &sort,
                                                   bool dateFilter, QDate fromDate, QDate toDate,
                                                   const QList<int> &companyIds,
                                                   QList<CWjEquipmentUsage> &usages)
{
    const QString clause = scope_clause(scope, dateFilter, fromDate, toDate);
    const QString order = sort.testBit(1) ? QStringLiteral("ASC") : QStringLiteral("DESC");

    auto run = [&](bool withCompany) {
        QString sql;
        if (withCompany) {
            sql = QStringLiteral(
                "SELECT entry_equipment.id, entry_equipment.equipment, entry_equipment.company_id, "
                "entry_equipment.operating_time, entry_equipment.downtime, company.company, "
                "entry.inspection_date FROM entry_equipment,entry,company "
                "ON entry.id=entry_equipment.entry_id WHERE company.id = "
                "entry_equipment.company_id");
            if (scope.testBit(2))
                sql += company_filter(QStringLiteral(" AND "), QStringLiteral("entry_equipment"),
                                      companyIds);
            sql += clause;
            sql += QStringLiteral(" ORDER BY company.company, entry_equipment.equipment, "
                                  "entry.inspection_date ")
                + order;
        } else {
            sql = QStringLiteral(
                "SELECT entry_equipment.id, entry_equipment.equipment, "
                "entry_equipment.operating_time, entry_equipment.downtime, entry.inspection_date "
                "FROM entry_equipment,entry ON entry.id=entry_equipment.entry_id "
                "WHERE (entry_equipment.company_id IS NULL OR NOT EXISTS "
                "(SELECT * FROM company where company.id=entry_equipment.company_id))");
            sql += clause;
            sql += QStringLiteral(" ORDER BY entry_equipment.equipment, entry.inspection_date ")
                + order;
        }
        QSqlQuery q(*KVXDocument::database());
        q.setForwardOnly(true);
        if (q.prepare(sql)) {
            bindScope(q, scope, dateFilter, current_entry_id, fromDate, toDate);
            if (q.exec()) {
                const QSqlRecord r = q.record();
                const int cE = r.indexOf(QStringLiteral("equipment"));
                const int cO = r.indexOf(QStringLiteral("operating_time"));
                const int cD = r.indexOf(QStringLiteral("downtime"));
                const int cId = r.indexOf(QStringLiteral("company_id"));
                const int cC = r.indexOf(QStringLiteral("company"));
                const int cDate = r.indexOf(QStringLiteral("inspection_date"));
                bool first = true;
                QString lastE, lastC;
                while (q.next()) {
                    const QString E = q.value(cE).toString().trimmed();
                    const QString C = withCompany ? q.value(cC).toString().trimmed() : QString();
                    const int O = q.value(cO).toInt();
                    const int D = q.value(cD).toInt();
                    const QDate d = QDate::fromString(q.value(cDate).toString().trimmed().left(10),
                                                      Qt::ISODate);
                    if (first || E != lastE || C != lastC) {
                        CWjEquipmentUsage usage;
                        usage.companyId = withCompany ? q.value(cId).toInt() : 0;
                        usage.company = C;
                        usage.equipment = E;
                        usage.operatingMinutes = O;
                        usage.performanceMinutes = O - D;
                        usage.firstDate = usage.lastDate = d;
                        usages << usage;
                    } else {
                        CWjEquipmentUsage &usage = usages.last();
                        if (d < usage.firstDate)
                            usage.firstDate = d;
                        if (d > usage.lastDate)
                            usage.lastDate = d;
                        usage.operatingMinutes += O;
                        usage.performanceMinutes += O - D;
                    }
                    first = false;
                    lastE = E;
                    lastC = C;
                }
            }
        }
        reportSqlError(q.lastError(), ClassName, QStringLiteral("getEquipmentCompanyData"),
                       __LINE__);
        return q.lastError().type() == QSqlError::NoError;
    };
    if (run(true) && scope.testBit(1))
        run(false);
}

// ---------------------------------------------------------------- job

int CWjPrintoutEquipment::print(bool pdf, const QBitArray &scope, const QBitArray &sort,
                                bool dateFilter, QDate fromDate, QDate toDate,
                                const QList<int> &companyIds, const int &companyListOutput,
                                QString fileName)
{
    // Read before the output opens: an empty choice must not touch a file.
    CWjTextColumn equipmentBlocks, dateTimeBlocks, remarkBlocks;
    getEquipmentData(equipmentBlocks, dateTimeBlocks, remarkBlocks, scope, sort, dateFilter,
                     fromDate, toDate, companyIds);
    if (is_blank(equipmentBlocks) && is_blank(dateTimeBlocks) && is_blank(remarkBlocks)) {
        KVXMessage::information(nullptr, tr("Geräteeinsatz drucken"),
                                tr("Der ausgewählte Datumsbereich enthält keinen Geräteeinsatz!"));
        return 0;
    }
    if (!begin_print(pdf ? PrintoutPdf : PrintoutPrinter, fileName, true))
        return 0;
    QPainter painter;
    if (!begin_painter(painter)) {
        end_print();
        return 0;
    }
    prepare(&painter);
    measure_sample(&painter);

    int w1 = 0;
    int w2 = 0;
    int w3 = 0;
    measure_columns(&painter, equipmentBlocks, dateTimeBlocks, remarkBlocks, w1, w2, w3);

    for (bool pass : { false, true }) {
        title = print_text(TextTitle);
        paint_pass = pass;
        print_columns(&painter, equipmentBlocks, dateTimeBlocks, remarkBlocks, w1, w2, w3);
        if (companyListOutput != 0)
            print_company_list(&painter, scope, sort, dateFilter, fromDate, toDate, companyIds);
        if (!pass)
            page_count = current_page;
    }
    end_painter(painter);
    end_print();
    return output_written() ? 1 : 0;
}

void CWjPrintoutEquipment::measure_columns(QPainter *painter, const CWjTextColumn &equipmentBlocks,
                                           const CWjTextColumn &dateTimeBlocks,
                                           const CWjTextColumn &, int &w1, int &w2, int &w3)
{
    const int G = char_width;
    const int W = usable_width - G;
    w1 = widest(painter, equipmentBlocks, int((W - 2.5 * G) / 3));
    w2 = widest(painter, dateTimeBlocks, int((W - w1 - 2.5 * G) / 2));
    w3 = int(W - w1 - w2 - 2.5 * G);
}

bool CWjPrintoutEquipment::print_columns(QPainter *painter, const CWjTextColumn &equipmentBlocks,
                                         const CWjTextColumn &dateTimeBlocks,
                                         const CWjTextColumn &remarkBlocks, const int &w1,
                                         const int &w2, const int &w3)
{
    start_page(painter);
    const int G = char_width;
    const int H = line_height;
    const int x1 = left_margin + G;
    const int x2 = x1 + w1 + G;
    const int x3 = int(x2 + w2 + 0.5 * G);
    const int flags1 = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs;
    const int totalsFlags = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;
    const int flags2 = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    const int flags3 = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const int rows = qMax(equipmentBlocks.size(), qMax(dateTimeBlocks.size(), remarkBlocks.size()));
    bool afterSeparator = false;
    for (int i = 0; i < rows; ++i) {
        QVector<RowColumn> columns(3);
        columns[0] = { x1, w1, block_at(equipmentBlocks, i), afterSeparator ? totalsFlags : flags1,
                       false };
        columns[1] = { x2, w2, block_at(dateTimeBlocks, i), flags2, false };
        columns[2] = { x3, w3, block_at(remarkBlocks, i), flags3, false };
        const int height = row_height(painter, contents_font, columns);
        if (breaks_before(height))
            next_page(painter);
        if (!hasText(columns.at(0).block) && !hasText(columns.at(1).block)
            && !hasText(columns.at(2).block)) {
            // Both passes keep y here and add the line's room after the
            // totals row, so they break pages alike.
            if (paint_pass) {
                clip_to_page(painter);
                const int y = int(current_y - 0.8 * H);
                painter->drawLine(x1 + 5, y, x3 + w3 - 5, y);
            }
            afterSeparator = true;
            continue;
        }
        const QVector<int> bottoms = print_row(painter, contents_font, columns);
        current_y = *std::max_element(bottoms.cbegin(), bottoms.cend());
        current_y += afterSeparator ? 2 * H : H;
        afterSeparator = false;
    }
    if (paint_pass)
        print_footer(painter);
    return true;
}

void CWjPrintoutEquipment::print_company_list(QPainter *painter, const QBitArray &scope,
                                              const QBitArray &sort, bool dateFilter,
                                              QDate fromDate, QDate toDate,
                                              const QList<int> &companyIds)
{
    QList<CWjEquipmentUsage> usages;
    getEquipmentCompanyData(scope, sort, dateFilter, fromDate, toDate, companyIds, usages);
    title = print_text(TextCompanyTitle);
    // The list before this one closed its last page with the footer.
    next_page(painter, false);

    const QLocale locale;
    const QString hoursWord = QLatin1Char(' ') + tr("Stunden");
    CWjTextColumn c1, c2, c3;
    for (const CWjEquipmentUsage &u : usages) {
        c1 << CWjTextBlock { CWjTextCell(u.companyId != 0 ? u.company : QString()),
                             CWjTextCell(u.equipment) };
        const QString first = locale.toString(u.firstDate, QLocale::ShortFormat);
        c2 << CWjTextBlock { CWjTextCell(
            u.firstDate == u.lastDate
                ? print_text(TextOn).arg(first)
                : print_text(TextFromTo)
                      .arg(first, locale.toString(u.lastDate, QLocale::ShortFormat))) };
        CWjTextBlock totals;
        if (u.operatingMinutes > u.performanceMinutes)
            totals << CWjTextCell(tr("Stillstand: ")
                                  + duration_text(u.operatingMinutes - u.performanceMinutes)
                                  + hoursWord);
        totals << CWjTextCell(tr("Einsatzzeiten: ") + duration_text(u.operatingMinutes)
                              + hoursWord);
        totals << CWjTextCell(tr("Leistungszeiten: ") + duration_text(u.performanceMinutes)
                              + hoursWord);
        c3 << totals;
    }
    print_company_table(painter, c1, c2, c3);
    if (paint_pass)
        print_footer(painter);
}
