#ifndef KVX_TESTS_REPORTROWS_H
#define KVX_TESTS_REPORTROWS_H

// The documents of the tests that type into a report: one saved report
// (savedDocument) with the rows a test needs, written by the statements
// below into the last report of the file. A report's Maker for ReportWindow
// reads: return KvxTest::reportWith(path, { crewRow(…), companyRow(…) });

#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"

#include <QString>
#include <QStringList>

namespace KvxTest {

// A text as an SQL literal.
inline QString sqlText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''"))
        + QLatin1Char('\'');
}

// One saved document of one open report, the statements run on it; the path,
// or nothing where it could not be made.
inline QString reportWith(const QString &path, const QStringList &statements)
{
    if (savedDocument(path, 1).isEmpty())
        return QString();
    return runSql(path, statements.join(QLatin1Char(';'))) ? path : QString();
}

// A company of a company list (category 1 or 2), its address empty but for
// the email; id 0 lets the document number it.
inline QString companyRow(int id, int category, const QString &type, const QString &firstname,
                          const QString &lastname, const QString &company,
                          const QString &email = QString())
{
    return QStringLiteral("INSERT INTO company (%1category, type, firstname, lastname, "
                          "company, "
                          "street, plz, city, telephone, telefax, mobile, email) VALUES "
                          "(%2%3, %4, %5, %6, %7, '', '', '', '', '', '', %8)")
        .arg(id ? QStringLiteral("id, ") : QString(),
             id ? QString::number(id) + QStringLiteral(", ") : QString())
        .arg(category)
        .arg(sqlText(type), sqlText(firstname), sqlText(lastname), sqlText(company),
             sqlText(email));
}

// A crew of the report without a company; its man-hours as given, or none
// where manHours is below 0.
inline QString crewRow(int id, const QString &comment, int persons, const QString &personType,
                       double manHours, int pos)
{
    return QStringLiteral("INSERT INTO entry_workforce (id, entry_id, company_id, comment, "
                          "person_count, person_type, man_hours, pos) VALUES (%1, (SELECT "
                          "max(id) FROM entry), NULL, %2, %3, %4, %5, %6)")
        .arg(id)
        .arg(sqlText(comment))
        .arg(persons)
        .arg(sqlText(personType))
        .arg(manHours < 0 ? QStringLiteral("NULL") : QString::number(manHours))
        .arg(pos);
}

// The time of a crew, its times as "hh:mm:ss", its breaks in minutes.
inline QString timeRecordingRow(int crewId, int persons, const QString &personType,
                                const QString &from, const QString &to, int breaks, double hours)
{
    return QStringLiteral("INSERT INTO entry_time_recording (entry_id, workforce_id, "
                          "person_count, person_type, time_from, time_to, breaks, hours) "
                          "VALUES "
                          "((SELECT max(id) FROM entry), %1, %2, %3, %4, %5, %6, %7)")
        .arg(crewId)
        .arg(persons)
        .arg(sqlText(personType), sqlText(from), sqlText(to))
        .arg(breaks)
        .arg(hours);
}

// An attendee of the report without a company.
inline QString attendeeRow(const QString &comment)
{
    return QStringLiteral("INSERT INTO entry_attendee (entry_id, company_id, "
                          "comment) VALUES "
                          "((SELECT max(id) FROM entry), NULL, %1)")
        .arg(sqlText(comment));
}

// A row of the report's progress of that type (3 an acceptance, 4 a
// deficiency).
inline QString progressRow(int type, const QString &description)
{
    return QStringLiteral("INSERT INTO entry_progress (entry_id, type, description) VALUES "
                          "((SELECT max(id) FROM entry), %1, %2)")
        .arg(type)
        .arg(sqlText(description));
}

// A machine of the report, every text empty.
inline QString emptyEquipmentRow()
{
    return QStringLiteral("INSERT INTO entry_equipment (entry_id, equipment, operating_zone, "
                          "downtime_reasons, comment) VALUES ((SELECT max(id) FROM entry), '', "
                          "'', '', '')");
}

} // namespace KvxTest

#endif // KVX_TESTS_REPORTROWS_H
