// Readers of the daily report printout: each takes its rows from the
// document and turns them into text cells. A failed read is shown and
// contributes no rows; the printout goes on.
#include "printout/cwjprintoutreport.h"

#include "core/companyoutputformat.h"
#include "core/wjhelpers.h"
#include "document/kvxsqltablemodel.h"
#include "printout/cwjreaderror.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {
// The default QLocale sets the decimal sign, and two decimals are kept: 7.5 becomes 7,50 in a
// German locale. The value is decimal hours, not minutes.
QString hoursText(double hours)
{
    return QLocale().toString(hours, 'f', 2);
}
} // namespace

// Calls take once per row, in the order the reader delivered them, and returns only after the last
// call. Callers can therefore let their lambda capture local maps and columns by reference and use
// these as soon as this returns.
void CWjPrintoutReport::read_section(int kind, int entryId, const QStringList &columns,
                                     const std::function<void(const KVXPrintRow &, bool)> &take)
{
    KVXPrintRows rows;
    // The result is not needed here: after a failed read the loop below simply has no rows to hand
    // on.
    showReadError(KVXPrintoutReader::sectionRows(kind, entryId, columns, rows));
    for (const KVXPrintRow &row : qAsConst(rows))
        take(row, row.hasCompany());
}

KVXPrintRows CWjPrintoutReport::read_entry(int entryId, const QStringList &columns)
{
    KVXPrintRows rows;
    showReadError(KVXPrintoutReader::entryRows(entryId, columns, rows));
    return rows;
}

// ---------------------------------------------------------------- helpers

bool CWjPrintoutReport::is_blank(const CWjTextColumn &column)
{
    // One block with text settles the answer. A column without blocks counts as blank, and so does
    // one whose blocks all lack text.
    for (const CWjTextBlock &block : column) {
        if (cwjHasText(block))
            return false;
    }
    return true;
}

QString CWjPrintoutReport::join_cells(const CWjTextBlock &block)
{
    // Empty cells inside the block stay as empty lines, while those at either end fall to the
    // trim: the cells "", "A", "", "B" give A, an empty line and B.
    QStringList texts;
    for (const CWjTextCell &cell : block)
        texts << cell.text;
    return texts.join(QLatin1Char('\n')).trimmed();
}

QString CWjPrintoutReport::long_date_text(const QString &isoDate)
{
    // Empty or unreadable dates give an empty text, so a caller can insert the result without
    // checking it first. A valid date becomes the weekday name, a comma and the short date, both
    // from the default locale.
    if (isoDate.isEmpty())
        return QString();
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (!date.isValid())
        return QString();
    const QLocale locale;
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(date, QLocale::ShortFormat);
}

// read_progress receives this through a plain function pointer, so it must stay static and keep
// its signature.
QString CWjPrintoutReport::removal_date_text(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    // Returning before the label is added keeps "Beseitigung bis: " from standing on the paper
    // without a date.
    if (isoDate.isEmpty() || !date.isValid())
        return QString();
    return tr("Beseitigung bis: ") + QLocale().toString(date, QLocale::ShortFormat);
}

// Counterpart of removal_date_text for delays, handed over through the same function pointer type;
// a change to the signature must be made in both.
QString CWjPrintoutReport::catch_up_date_text(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (isoDate.isEmpty() || !date.isValid())
        return QString();
    return tr("Aufarbeitung bis: ") + QLocale().toString(date, QLocale::ShortFormat);
}

QString CWjPrintoutReport::time_text(const QString &isoTime)
{
    const QTime time = QTime::fromString(isoTime, Qt::ISODate);
    // Midnight counts as no time entered, so 00:00 gives an empty text while 00:01 is printed.
    // Seconds are not looked at: 00:00:30 is empty too. Callers rely on the empty result to leave
    // out dashes and unit texts.
    if (!time.isValid() || (time.hour() == 0 && time.minute() == 0))
        return QString("");
    return time.toString(QStringLiteral("hh:mm"));
}

void CWjPrintoutReport::append_blocks(const QMap<int, CWjTextBlock> &blocksById,
                                      CWjTextColumn &column)
{
    // QMap iterates by ascending key, so the blocks arrive in id order whatever the order of
    // insertion. Columns filled from maps with the same ids therefore line up row by row. Blocks
    // already in the column stay in front.
    for (auto it = blocksById.cbegin(); it != blocksById.cend(); ++it)
        column.append(it.value());
}

// ---------------------------------------------------------------- head

QString CWjPrintoutReport::get_report_number()
{
    QString number;
    for (const KVXPrintRow &row : read_entry(current_entry_id, { QStringLiteral("number") })) {
        number = row.value(QStringLiteral("number")).toString();
        // Everything from the first opening bracket on is dropped, and the trim below removes the
        // space before it: "12 (3)" becomes "12 " and then "12".
        const int bracket = number.indexOf(QLatin1Char('('));
        if (bracket >= 0)
            number.truncate(bracket);
    }
    // Without a row the number is empty, but the surrounding text is still returned.
    return print_text(39).arg(number.trimmed());
}

QString CWjPrintoutReport::get_inspection_datime()
{
    QString text;
    const QStringList columns { QStringLiteral("inspection_date"),
                                QStringLiteral("inspection_time_from"),
                                QStringLiteral("inspection_time_to") };
    for (const KVXPrintRow &row : read_entry(current_entry_id, columns)) {
        text = long_date_text(row.text(QStringLiteral("inspection_date")));
        const QString from = time_text(row.text(QStringLiteral("inspection_time_from")));
        const QString to = time_text(row.text(QStringLiteral("inspection_time_to")));
        // The two times are joined according to which exist: 08:00 and 16:30 add " 08:00-16:30",
        // an end alone adds " 16:30" without a dash. The closing text follows only when at least
        // one of them is there.
        if (!from.isEmpty())
            text += QLatin1Char(' ') + from;
        if (!to.isEmpty())
            text += (from.isEmpty() ? QStringLiteral(" ") : QStringLiteral("-")) + to;
        if (!from.isEmpty() || !to.isEmpty())
            text += QLatin1Char(' ') + print_text(4);
    }
    return print_text(42).arg(text);
}

// ---------------------------------------------------------------- sections

void CWjPrintoutReport::get_weather(int entryId, CWjTextColumn &column)
{
    const QStringList columns { QStringLiteral("env_time"),        QStringLiteral("env_weather1"),
                                QStringLiteral("env_weather2"),    QStringLiteral("env_weather3"),
                                QStringLiteral("env_temperature"), QStringLiteral("env_humidity") };
    for (const KVXPrintRow &row : read_entry(entryId, columns)) {
        const QString time = time_text(row.text(QStringLiteral("env_time")));
        QString text = row.text(QStringLiteral("env_weather1"));
        const QString temperature = row.text(QStringLiteral("env_temperature"));
        const QString humidity = row.text(QStringLiteral("env_humidity"));
        // Each template is filled only for a value that exists, so an empty temperature or
        // humidity yields an empty part, which the loop skips.
        const QStringList parts {
            row.text(QStringLiteral("env_weather2")),
            row.text(QStringLiteral("env_weather3")),
            temperature.isEmpty() ? QString() : print_text(1).arg(temperature),
            humidity.isEmpty() ? QString() : print_text(2).arg(humidity),
        };
        for (const QString &part : parts) {
            if (part.isEmpty())
                continue;
            // The first weather text may be missing, so the comma depends on what has been
            // collected, not on the position of the part.
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += part;
        }
        // A time alone says nothing about the weather and is left out.
        if (!time.isEmpty() && !text.isEmpty())
            text += QLatin1Char(' ') + print_text(3).arg(time);
        column << CWjTextBlock { CWjTextCell(text) };
    }
}

void CWjPrintoutReport::get_attendee(int entryId, CWjTextColumn &companies, CWjTextColumn &comments)
{
    read_section(KVXSqlTableModel::Attendee, entryId, { QStringLiteral("comment") },
                 [&](const KVXPrintRow &row, bool hasCompany) {
                     // Both columns get one block per row, even where the company or the comment
                     // is missing; otherwise later comments would slide next to the wrong company.
                     companies << CWjTextBlock { hasCompany
                                                     ? CWjTextCell(companyOutputFormat2ForFields(
                                                         row.companyFields(), true))
                                                     : CWjTextCell(QString("")) };
                     comments << CWjTextBlock { CWjTextCell(row.text(QStringLiteral("comment")),
                                                            small_font) };
                 });
}

CWjPersonSum CWjPrintoutReport::get_workforce(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                              CWjTextColumn &c3, CWjTextColumn &c4,
                                              CWjTextColumn &c5, CWjTextColumn &c6,
                                              double &totalHours)
{
    // Set before reading, so a failed read leaves the caller with zero hours and an empty person
    // sum.
    totalHours = 0;
    CWjPersonSum totalPersons;
    KVXPrintRows rows;
    if (!showReadError(KVXPrintoutReader::workforceRows(entryId, rows))) {
        // The position in this list matches the index in acc: acc[0] goes to c2 and acc[4] to c6.
        // c1 is filled directly, once per group.
        QList<CWjTextColumn *> outputs { &c2, &c3, &c4, &c5, &c6 };
        QVector<CWjTextBlock> acc(5);
        bool haveGroup = false;
        int currentId = 0;
        CWjPersonSum groupPersons;
        double groupHours = 0;
        bool anyRow = false;
        auto appendSums = [&]() {
            // A group without persons and hours gets no sum lines. A refused sum passes this test
            // even when its value is not positive.
            if (groupPersons.value() <= 0 && !groupPersons.refused() && groupHours <= 0)
                return;
            QString people;
            if (!groupPersons.text().isEmpty())
                people = groupPersons.value() == 1 ? tr("Person") : tr("Personen");
            // The empty cell sets a blank line between the records and their sum. Times and breaks
            // have no sum, so acc[2] and acc[3] are left alone.
            acc[0] << CWjTextCell(QString("")) << CWjTextCell(groupPersons.text());
            acc[1] << CWjTextCell(QString("")) << CWjTextCell(people);
            acc[4] << CWjTextCell(QString(""))
                   << CWjTextCell(groupHours > 0
                                      ? hoursText(groupHours) + QLatin1Char(' ') + tr("Mannstunden")
                                      : QString(""));
        };
        auto flush = [&]() {
            for (int i = 0; i < 5; ++i)
                outputs[i]->append(acc[i]);
            // Fresh blocks are needed here, or the next group would repeat the cells of this one.
            acc = QVector<CWjTextBlock>(5);
        };
        for (const KVXPrintRow &row : qAsConst(rows)) {
            anyRow = true;
            const int id = row.value(QStringLiteral("id")).toInt();
            const QString company = companyOutputFormat1ForFields(row.companyFields(), true);
            const QString comment = row.text(QStringLiteral("comment"));
            const qint64 persons
                = CWjPersonSum::countOf(row.value(QStringLiteral("tr_person_count")));
            QString type = row.text(QStringLiteral("person_type"));
            const QString from = time_text(row.text(QStringLiteral("time_from")));
            const QString to = time_text(row.text(QStringLiteral("time_to")));
            const int breaks = row.value(QStringLiteral("breaks")).toInt();
            const double hours = row.value(QStringLiteral("hours")).toDouble();
            totalPersons.add(persons);
            totalHours += hours;

            // Only neighbouring rows are compared, so rows of one id must follow each other: ids
            // 5, 5, 7 make two groups. The sums must be added before flush hands the blocks over,
            // and before the group counters are reset.
            if (haveGroup && id != currentId) {
                appendSums();
                flush();
                groupPersons = CWjPersonSum();
                groupHours = 0;
            }
            // currentId still holds the id of the previous row here; it is updated at the end of
            // the loop. The company thus appears once per group, beside all its records.
            if (!haveGroup || id != currentId)
                c1 << CWjTextBlock { CWjTextCell(company), CWjTextCell(comment, small_font) };

            type = person_type_text(type);
            const QString time = !from.isEmpty() && !to.isEmpty()
                ? from + QLatin1Char('-') + to + QLatin1Char(' ') + print_text(4)
                : QString("");
            // Missing values become empty cells instead of being skipped, so that one record has
            // the same cell index in all five blocks.
            acc[0] << CWjTextCell(persons > 0 ? QString::number(persons) : QString(""));
            acc[1] << CWjTextCell(type);
            acc[2] << CWjTextCell(time, small_font);
            // Breaks are shown only beside a complete time span; 30 gives "(- 30 min)".
            acc[3] << CWjTextCell(!time.isEmpty() && breaks > 0
                                      ? QStringLiteral("(- %1 %2)").arg(breaks).arg(tr("min"))
                                      : QString(""),
                                  small_font);
            acc[4] << CWjTextCell(
                hours > 0 ? hoursText(hours) + QLatin1Char(' ') + tr("Mannstunden") : QString(""));
            groupPersons.add(persons);
            groupHours += hours;
            currentId = id;
            haveGroup = true;
        }
        // The last group is not followed by a change of id, so its sums are added after the loop.
        if (anyRow)
            appendSums();
        flush();
    }
    // The total holds every group's records: it is refused when one is.
    if (totalPersons.refused())
        CWjPersonSum::warnAboutRefusal();
    return totalPersons;
}

void CWjPrintoutReport::get_progress(int entryId, CWjTextColumn &column)
{
    // A row without progress text still adds a block with an empty cell.
    for (const KVXPrintRow &row : read_entry(entryId, { QStringLiteral("progress") }))
        column << CWjTextBlock { CWjTextCell(row.text(QStringLiteral("progress"))) };
}
