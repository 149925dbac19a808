// Readers of the daily report printout: each runs its own statements on the
// document connection and turns the rows into text cells. A failed statement
// is reported and contributes no rows; the printout goes on.
#include "printout/cwjprintoutreport.h"

#include "core/companyoutputformat.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"

#include <QDate>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

namespace {
const QString ClassName = QStringLiteral("CWjPrintoutReport");
QString hoursText(double hours)
{
    return QLocale().toString(hours, 'f', 2);
}
} // namespace

QString CWjPrintoutReport::text_value(const QSqlQuery &query, const QString &name)
{
    return query.value(name).toString().trimmed();
}

QMap<QString, QString> CWjPrintoutReport::company_fields(const QSqlQuery &query,
                                                         const QString &typeColumn)
{
    QMap<QString, QString> fields;
    for (const QString &name : companyFieldNames()) {
        fields.insert(name, text_value(query, name == QLatin1String("type") ? typeColumn : name));
    }
    return fields;
}

QString CWjPrintoutReport::company_columns()
{
    QStringList columns;
    for (const QString &field : companyFieldNames())
        columns << QStringLiteral("company.") + field;
    return columns.join(QStringLiteral(", "));
}

void CWjPrintoutReport::read_rows(const QString &statement, const Bindings &values,
                                  const QString &function, int line,
                                  const std::function<void(const QSqlQuery &)> &take)
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(statement);
    for (const auto &value : values)
        query.bindValue(value.first, value.second);
    if (query.exec()) {
        while (query.next())
            take(query);
    }
    reportSqlError(query.lastError(), ClassName, function, line);
}

// ---------------------------------------------------------------- helpers

bool CWjPrintoutReport::is_blank(const CWjTextColumn &column)
{
    for (const CWjTextBlock &block : column) {
        for (const CWjTextCell &cell : block) {
            if (!cell.text.trimmed().isEmpty())
                return false;
        }
    }
    return true;
}

QString CWjPrintoutReport::join_cells(const CWjTextBlock &block)
{
    QStringList texts;
    for (const CWjTextCell &cell : block)
        texts << cell.text;
    return texts.join(QLatin1Char('\n')).trimmed();
}

QString CWjPrintoutReport::long_date_text(const QString &isoDate)
{
    if (isoDate.isEmpty())
        return QString();
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (!date.isValid())
        return QString();
    const QLocale locale;
    return locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(date, QLocale::ShortFormat);
}

QString CWjPrintoutReport::removal_date_text(const QString &isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    if (isoDate.isEmpty() || !date.isValid())
        return QString();
    return tr("Beseitigung bis: ") + QLocale().toString(date, QLocale::ShortFormat);
}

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
    if (!time.isValid() || (time.hour() == 0 && time.minute() == 0))
        return QString("");
    return time.toString(QStringLiteral("hh:mm"));
}

void CWjPrintoutReport::append_blocks(const QMap<int, CWjTextBlock> &blocksById,
                                      CWjTextColumn &column)
{
    for (auto it = blocksById.cbegin(); it != blocksById.cend(); ++it)
        column.append(it.value());
}

// ---------------------------------------------------------------- head

QString CWjPrintoutReport::get_report_number()
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT number FROM entry WHERE id=:id"));
    query.bindValue(QStringLiteral(":id"), current_entry_id);
    QString number;
    if (query.exec() && query.next()) {
        number = query.value(QStringLiteral("number")).toString();
        const int bracket = number.indexOf(QLatin1Char('('));
        if (bracket >= 0)
            number.truncate(bracket);
    }
    reportSqlError(query.lastError(), ClassName, QStringLiteral("get_report_number"), __LINE__);
    return print_text(39).arg(number.trimmed());
}

QString CWjPrintoutReport::get_inspection_datime()
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT inspection_date, inspection_time_from, "
                                 "inspection_time_to FROM entry WHERE id=:id"));
    query.bindValue(QStringLiteral(":id"), current_entry_id);
    QString text;
    if (query.exec() && query.next()) {
        text = long_date_text(text_value(query, QStringLiteral("inspection_date")));
        const QString from = time_text(text_value(query, QStringLiteral("inspection_time_from")));
        const QString to = time_text(text_value(query, QStringLiteral("inspection_time_to")));
        if (!from.isEmpty())
            text += QLatin1Char(' ') + from;
        if (!to.isEmpty())
            text += (from.isEmpty() ? QStringLiteral(" ") : QStringLiteral("-")) + to;
        if (!from.isEmpty() || !to.isEmpty())
            text += QLatin1Char(' ') + print_text(4);
    }
    reportSqlError(query.lastError(), ClassName, QStringLiteral("get_inspection_datime"), __LINE__);
    return print_text(42).arg(text);
}

// ---------------------------------------------------------------- sections

void CWjPrintoutReport::get_weather(int entryId, CWjTextColumn &column)
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT env_time, env_weather1, env_weather2, env_weather3, "
                                 "env_temperature, env_humidity FROM entry WHERE id=:id"));
    query.bindValue(QStringLiteral(":id"), entryId);
    if (query.exec() && query.next()) {
        const QString time = time_text(text_value(query, QStringLiteral("env_time")));
        QString text = text_value(query, QStringLiteral("env_weather1"));
        const QString temperature = text_value(query, QStringLiteral("env_temperature"));
        const QString humidity = text_value(query, QStringLiteral("env_humidity"));
        const QStringList parts {
            text_value(query, QStringLiteral("env_weather2")),
            text_value(query, QStringLiteral("env_weather3")),
            temperature.isEmpty() ? QString() : print_text(1).arg(temperature),
            humidity.isEmpty() ? QString() : print_text(2).arg(humidity),
        };
        for (const QString &part : parts) {
            if (part.isEmpty())
                continue;
            if (!text.isEmpty())
                text += QStringLiteral(", ");
            text += part;
        }
        if (!time.isEmpty() && !text.isEmpty())
            text += QLatin1Char(' ') + print_text(3).arg(time);
        column << CWjTextBlock { CWjTextCell(text) };
    }
    reportSqlError(query.lastError(), ClassName, QStringLiteral("get_weather"), __LINE__);
}

void CWjPrintoutReport::get_attendee(int entryId, CWjTextColumn &companies, CWjTextColumn &comments)
{
    QMap<int, CWjTextBlock> companyBlocks;
    QMap<int, CWjTextBlock> commentBlocks;
    {
        QSqlQuery query(*KVXDocument::database());
        query.prepare(QStringLiteral("SELECT entry_attendee.id, entry_attendee.comment, ")
                      + company_columns()
                      + QStringLiteral(" FROM entry_attendee,company "
                                       "ON company.id=entry_attendee.company_id "
                                       "WHERE entry_attendee.entry_id=:entry_id"));
        query.bindValue(QStringLiteral(":entry_id"), entryId);
        if (query.exec()) {
            while (query.next()) {
                const int id = query.value(QStringLiteral("id")).toInt();
                companyBlocks.insert(
                    id,
                    { CWjTextCell(companyOutputFormat2ForFields(company_fields(query), true)) });
                commentBlocks.insert(
                    id, { CWjTextCell(text_value(query, QStringLiteral("comment")), small_font) });
            }
        }
        reportSqlError(query.lastError(), ClassName, QStringLiteral("get_attendee"), __LINE__);
    }
    {
        QSqlQuery query(*KVXDocument::database());
        query.prepare(QStringLiteral(
            "SELECT id, comment FROM entry_attendee WHERE entry_id=:entry_id "
            "AND (company_id IS NULL "
            "OR NOT EXISTS (SELECT * FROM company where company.id=entry_attendee.company_id))"));
        query.bindValue(QStringLiteral(":entry_id"), entryId);
        if (query.exec()) {
            while (query.next()) {
                const int id = query.value(QStringLiteral("id")).toInt();
                companyBlocks.insert(id, { CWjTextCell(QString("")) });
                commentBlocks.insert(
                    id, { CWjTextCell(text_value(query, QStringLiteral("comment")), small_font) });
            }
        }
        reportSqlError(query.lastError(), ClassName, QStringLiteral("get_attendee"), __LINE__);
    }
    append_blocks(companyBlocks, companies);
    append_blocks(commentBlocks, comments);
}

int CWjPrintoutReport::get_workforce(int entryId, CWjTextColumn &c1, CWjTextColumn &c2,
                                     CWjTextColumn &c3, CWjTextColumn &c4, CWjTextColumn &c5,
                                     CWjTextColumn &c6, double &totalHours)
{
    totalHours = 0;
    int totalPersons = 0;
    QSqlQuery query(*KVXDocument::database());
    // Rows of equal pos are kept apart by their id, so that each workforce
    // row is one group with its own sums. The time recordings have no index
    // on their workforce row: those of the report's workforce rows are taken
    // out once, rather than the whole table searched for every row.
    query.prepare(
        QStringLiteral("WITH report_time_recording AS MATERIALIZED "
                       "(SELECT * FROM entry_time_recording WHERE workforce_id IN "
                       "(SELECT id FROM entry_workforce WHERE entry_id=:entry_id)) "
                       "SELECT entry_workforce.id, entry_workforce.comment, "
                       "entry_workforce.person_count, entry_workforce.man_hours, ")
        + company_columns()
        + QStringLiteral(", entry_time_recording.person_count AS tr_person_count, "
                         "entry_time_recording.person_type, entry_time_recording.time_from, "
                         "entry_time_recording.time_to, entry_time_recording.breaks, "
                         "entry_time_recording.hours "
                         "FROM entry_workforce "
                         "LEFT JOIN report_time_recording AS entry_time_recording "
                         "ON entry_time_recording.workforce_id=entry_workforce.id "
                         "LEFT JOIN company ON company.id=entry_workforce.company_id "
                         "WHERE entry_workforce.entry_id=:entry_id "
                         "ORDER BY entry_workforce.pos, entry_workforce.id, "
                         "entry_time_recording.id ASC"));
    query.bindValue(QStringLiteral(":entry_id"), entryId);
    if (query.exec()) {
        QList<CWjTextColumn *> outputs { &c2, &c3, &c4, &c5, &c6 };
        QVector<CWjTextBlock> acc(5);
        bool haveGroup = false;
        int currentId = 0;
        int groupPersons = 0;
        double groupHours = 0;
        bool anyRow = false;
        auto appendSums = [&]() {
            if (groupPersons <= 0 && groupHours <= 0)
                return;
            QString people;
            if (groupPersons == 1)
                people = tr("Person");
            else if (groupPersons > 1)
                people = tr("Personen");
            acc[0] << CWjTextCell(QString(""))
                   << CWjTextCell(groupPersons > 0 ? QString::number(groupPersons) : QString(""));
            acc[1] << CWjTextCell(QString("")) << CWjTextCell(people);
            acc[4] << CWjTextCell(QString(""))
                   << CWjTextCell(groupHours > 0
                                      ? hoursText(groupHours) + QLatin1Char(' ') + tr("Mannstunden")
                                      : QString(""));
        };
        auto flush = [&]() {
            for (int i = 0; i < 5; ++i)
                outputs[i]->append(acc[i]);
            acc = QVector<CWjTextBlock>(5);
        };
        while (query.next()) {
            anyRow = true;
            const int id = query.value(QStringLiteral("id")).toInt();
            const QString company = companyOutputFormat1ForFields(company_fields(query), true);
            const QString comment = text_value(query, QStringLiteral("comment"));
            const int persons = query.value(QStringLiteral("tr_person_count")).toInt();
            QString type = text_value(query, QStringLiteral("person_type"));
            const QString from = time_text(text_value(query, QStringLiteral("time_from")));
            const QString to = time_text(text_value(query, QStringLiteral("time_to")));
            const int breaks = query.value(QStringLiteral("breaks")).toInt();
            const double hours = query.value(QStringLiteral("hours")).toDouble();
            totalPersons += persons;
            totalHours += hours;

            if (haveGroup && id != currentId) {
                appendSums();
                flush();
                groupPersons = 0;
                groupHours = 0;
            }
            if (!haveGroup || id != currentId)
                c1 << CWjTextBlock { CWjTextCell(company), CWjTextCell(comment, small_font) };

            if (type.size() > 25)
                type = type.left(22) + QStringLiteral("...");
            const QString time = !from.isEmpty() && !to.isEmpty()
                ? from + QLatin1Char('-') + to + QLatin1Char(' ') + print_text(4)
                : QString("");
            acc[0] << CWjTextCell(persons > 0 ? QString::number(persons) : QString(""));
            acc[1] << CWjTextCell(type);
            acc[2] << CWjTextCell(time, small_font);
            acc[3] << CWjTextCell(!time.isEmpty() && breaks > 0
                                      ? QStringLiteral("(- %1 %2)").arg(breaks).arg(tr("min"))
                                      : QString(""),
                                  small_font);
            acc[4] << CWjTextCell(
                hours > 0 ? hoursText(hours) + QLatin1Char(' ') + tr("Mannstunden") : QString(""));
            groupPersons += persons;
            groupHours += hours;
            currentId = id;
            haveGroup = true;
        }
        if (anyRow)
            appendSums();
        flush();
    }
    reportSqlError(query.lastError(), ClassName, QStringLiteral("get_workforce"), __LINE__);
    return totalPersons;
}

void CWjPrintoutReport::get_progress(int entryId, CWjTextColumn &column)
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT progress FROM entry WHERE id=:id"));
    query.bindValue(QStringLiteral(":id"), entryId);
    if (query.exec() && query.next())
        column << CWjTextBlock { CWjTextCell(text_value(query, QStringLiteral("progress"))) };
    reportSqlError(query.lastError(), ClassName, QStringLiteral("get_progress"), __LINE__);
}
