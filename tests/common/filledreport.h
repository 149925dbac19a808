/*
 * Builds a test document whose reports have known content and turns a report back into text that
 * can be compared. filledReports drives the filling: it sets the report numbers, inserts the two
 * companies, then looks up each wanted report and hands its id, a tag and a block of row ids to
 * fillReport, which takes its texts by index from filledReportTexts. The rows go straight into the
 * open database, past the document's models, which are therefore reloaded at the end.
 * reportSnapshot reads the same tables and prints no row ids, so that reports whose rows carry
 * different ids can still be compared.
 */
#ifndef KVX_TESTS_FILLEDREPORT_H
#define KVX_TESTS_FILLEDREPORT_H

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/sqlrows.h"

#include <QImage>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// A report with something in every section: both company lists, two
// workforce rows with three time records, every kind of progress and task
// row, measures, materials, deliveries, telephone notes, concerns,
// equipment and a photo; texts with umlauts, line breaks, a backslash and
// characters outside Latin-1. Every section carries a text of its own
// (sectionTexts) that a printout of the report must show.
namespace KvxTest {

// One text per section of a printed report; the tag names the section.
inline QStringList filledReportTexts(const QString &tag)
{
    // The position in this list matters, since fillReport picks by index: 0 goes to the attendee
    // row, 1 to the first workforce row, 3 to 6 to the progress rows, 7 and 8 to the tasks, 19 to
    // the photo caption, and 2, 15 to 18 and 20 to columns of the entry row itself. A text
    // inserted in the middle would shift the later ones into other sections, so a new one belongs
    // at the end.
    return { tag + QStringLiteral(" Anwesend Bauherr"),
             tag + QStringLiteral(" Kolonne Nord"),
             QStringLiteral("Ger\u00fcst an der Nordseite gestellt ") + tag,
             tag + QStringLiteral(" Verzug Betonlieferung"),
             tag + QStringLiteral(" Behinderung Kran"),
             tag + QStringLiteral(" Mangel Putzriss"),
             tag + QStringLiteral(" Abnahme Bewehrung"),
             tag + QStringLiteral(" Weisung Zufahrt"),
             tag + QStringLiteral(" Zusatz Winterbau"),
             tag + QStringLiteral(" Massnahme Betonage"),
             tag + QStringLiteral(" Stoff C25"),
             tag + QStringLiteral(" Plan Lieferschein"),
             tag + QStringLiteral(" Telefon Statiker"),
             tag + QStringLiteral(" Bedenken Abdichtung"),
             tag + QStringLiteral(" Bagger Gelb"),
             tag + QStringLiteral(" Pruefung Ebenheit"),
             tag + QStringLiteral(" Eingriff Decke"),
             tag + QStringLiteral(" Vorkommnis Sturm"),
             tag + QStringLiteral(" Notiz Schluessel"),
             tag + QStringLiteral(" Foto Nordwand"),
             tag + QStringLiteral(" Maengelliste offen") };
}

// The companies the rows name: 501 in list 1, 502 in list 2.
inline void insertFilledReportCompanies()
{
    // The ids are fixed because fillReport names 501 and 502 as plain numbers. Without these two
    // companies reportSnapshot would print "unknown company" for its rows.
    insertCompany(501, 1,
                  { QStringLiteral("Rohbau"), QStringLiteral("Hans"), QStringLiteral("Meier"),
                    QStringLiteral("Meier Bau GmbH"), QStringLiteral("Hauptstr. 1"),
                    QStringLiteral("12345"), QStringLiteral("Lindenau") });
    // Covers what the first company does not: empty person names, a list that stops after the
    // company name, an ampersand and an umlaut.
    insertCompany(502, 2,
                  { QStringLiteral("Elektro"), QString(), QString(),
                    QStringLiteral("Strom & S\u00f6hne KG") });
}

// Fills report entryId of the open document straight through SQL; ids of
// the rows start at idBase. picture: a picture file for the photo row
// (none when empty).
inline void fillReport(KVXDocument *document, int entryId, const QString &tag, int idBase,
                       const QString &picture = QString())
{
    const QStringList t = filledReportTexts(tag);
    // The SQL goes to the static database of KVXDocument, while the picture and the models go
    // through the document parameter, so both have to mean the same open document.
    QSqlQuery query(*KVXDocument::database());
    // QVERIFY returns from this function only. After a failure the report stays partly filled, and
    // the caller learns of it by asking QTest::currentTestFailed, as filledReports does.
    QVERIFY(query.prepare(QStringLiteral(
        "UPDATE entry SET inspection_date = '2026-03-05', inspection_time_from = '07:00:00', "
        "inspection_time_to = '16:30:00', env_time = '08:00:00', env_weather1 = 'sonnig', "
        "env_weather2 = 'windig', env_weather3 = '', env_temperature = '12', "
        "env_humidity = '60', progress = :progress, deficiencies = :deficiencies, "
        "tests = :tests, interventions = :interventions, special_incidents = :incidents, "
        "construction_material_sample = 1, notice = :notice, print_notice = 1, "
        "print_telephone_notice = 1 WHERE id = :id")));
    // Bound values need no quoting, so the line break, the single backslash and the euro sign are
    // passed on as they stand here.
    query.bindValue(QStringLiteral(":progress"),
                    t[2] + QStringLiteral("\nzweite Zeile mit Backslash \\ und = und \u20ac"));
    query.bindValue(QStringLiteral(":deficiencies"), t[20]);
    query.bindValue(QStringLiteral(":tests"), t[15]);
    query.bindValue(QStringLiteral(":interventions"), t[16]);
    query.bindValue(QStringLiteral(":incidents"), t[17] + QStringLiteral(" \u2192 Schaden"));
    query.bindValue(QStringLiteral(":notice"), t[18]);
    query.bindValue(QStringLiteral(":id"), entryId);
    // An UPDATE that matches no row is no error in SQL, so a wrong entryId would pass this check;
    // it must be the id of an existing entry row.
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));

    const QVariant none;
    int id = idBase;
    // One counter numbers the rows of all tables: the attendee gets idBase, the workforce rows
    // idBase + 1 and + 2, the time records + 3 to + 5, and the photo, as the last row, + 18. A
    // report thus uses up to 19 ids in a row, and the idBase of another report has to keep at
    // least that distance.
    auto row = [&](const QString &table, QVariantMap values) {
        values.insert(QStringLiteral("id"), id++);
        values.insert(QStringLiteral("entry_id"), entryId);
        insertRow(table, values);
    };
    row(QStringLiteral("entry_attendee"), { { "company_id", 501 }, { "comment", t[0] } });
    // The lambda uses the counter before raising it, so id read here is the id the next row gets.
    // A row call put between these two statements would make the time records point at the wrong
    // row.
    const int workforce1 = id;
    // The 5 persons and 38.5 hours are the sums of the two time records that point here: 3 + 2
    // persons and 24.0 + 14.5 hours. Change them together.
    row(QStringLiteral("entry_workforce"),
        { { "company_id", 501 },
          { "comment", t[1] },
          { "person_count", 5 },
          { "person_type", QStringLiteral("Maurer, Helfer") },
          { "man_hours", 38.5 },
          { "pos", 1 } });
    const int workforce2 = id;
    // The comment contains a soft hyphen (U+00AD), which counts as a character in a comparison
    // even where it is not displayed. The hours are left null here and in the time record of this
    // row.
    row(QStringLiteral("entry_workforce"),
        { { "company_id", 502 },
          { "comment", QStringLiteral("Elektro\u00adarbeiten") },
          { "person_count", 2 },
          { "person_type", QStringLiteral("Monteur") },
          { "man_hours", none },
          { "pos", 2 } });
    // 07:00 to 15:30 is 8.5 hours, less 30 minutes of break 8 hours, times 3 persons 24.0.
    row(QStringLiteral("entry_time_recording"),
        { { "workforce_id", workforce1 },
          { "person_count", 3 },
          { "person_type", "Maurer" },
          { "time_from", "07:00:00" },
          { "time_to", "15:30:00" },
          { "breaks", 30 },
          { "hours", 24.0 } });
    row(QStringLiteral("entry_time_recording"),
        { { "workforce_id", workforce1 },
          { "person_count", 2 },
          { "person_type", "Helfer" },
          { "time_from", "07:00:00" },
          { "time_to", "14:15:00" },
          { "breaks", 15 },
          { "hours", 14.5 } });
    row(QStringLiteral("entry_time_recording"),
        { { "workforce_id", workforce2 },
          { "person_count", 2 },
          { "person_type", "Monteur" },
          { "time_from", none },
          { "time_to", none },
          { "breaks", none },
          { "hours", none } });
    const int types[] = { 1, 2, 4, 3 };
    // Gives type 1 with t[3], company 501 and 2026-03-10; type 2 with t[4], company 502 and
    // 2026-03-11; type 4 with t[5], company 501 and 2026-03-12; and type 3 with t[6], which has
    // neither company nor date. The order in types therefore decides which text belongs to which
    // type.
    for (int i = 0; i < 4; ++i)
        row(QStringLiteral("entry_progress"),
            { { "type", types[i] },
              { "description", t[3 + i] },
              { "company_id", i == 3 ? none : QVariant(501 + i % 2) },
              { "date", i == 3 ? none : QVariant(QStringLiteral("2026-03-1%1").arg(i)) } });
    row(QStringLiteral("entry_task"),
        { { "type", 1 }, { "description", t[7] }, { "company_id", 501 } });
    // The second task has no company, so both the set and the null case occur among the tasks.
    row(QStringLiteral("entry_task"),
        { { "type", 2 }, { "description", t[8] }, { "company_id", none } });
    row(QStringLiteral("entry_constructionmeasure"),
        { { "description", t[9] },
          { "timefrom", "08:00:00" },
          { "timeto", "11:45:00" },
          { "company_id", 501 },
          { "location", QStringLiteral("Achse B-C") },
          { "kks", none } });
    row(QStringLiteral("entry_constructionmaterial"),
        { { "material", t[10] },
          { "quantity", 12.5 },
          { "unit", QStringLiteral("m\u00b3") },
          { "process", QStringLiteral("Pumpe") },
          { "company_id", 501 },
          { "material_temperature", 14 },
          { "conditions", QStringLiteral("trocken") },
          { "workflow", QStringLiteral("in Lagen") },
          { "note", QStringLiteral("W\u00fcrfel") },
          { "document", none } });
    row(QStringLiteral("entry_scheduleddelivery"),
        { { "deliverynumber", t[11] },
          { "deliveryindex", QStringLiteral("b") },
          { "deliverydate", "2026-03-04" },
          { "company_id", 502 },
          { "comment", QStringLiteral("Index b") },
          { "document", QStringLiteral("plan-b.pdf") } });
    row(QStringLiteral("entry_telephone_notice"),
        { { "description", t[12] }, { "company_id", 502 }, { "time", "10:15:00" } });
    row(QStringLiteral("entry_concern"), { { "description", t[13] }, { "company_id", 501 } });
    row(QStringLiteral("entry_equipment"),
        { { "equipment", t[14] },
          { "operating_zone", QStringLiteral("Baugrube") },
          { "company_id", 501 },
          { "entry_time", "07:00:00" },
          { "exit_time", "16:00:00" },
          { "operating_time", 420 },
          { "downtime", 45 },
          { "downtime_reasons", QStringLiteral("Regen") },
          { "comment", QStringLiteral("Tank voll") } });
    // Without a picture no photo row is written and t[19] appears nowhere in the report, so a test
    // that looks for the texts has to leave that one out.
    if (!picture.isEmpty()) {
        // The image comes first because the photo row refers to it by id.
        const int image = KvxTest::shownValue(document->createImage(picture));
        row(QStringLiteral("entry_photo"),
            { { "pos", 1 },
              { "type", 1 },
              { "photo_image_id", image },
              { "caption", t[19] },
              { "comment", QStringLiteral("von Westen") },
              { "company_id", 501 },
              { "date", "2026-03-05" } });
    }
    // The statements above bypassed these models, which would go on showing what they had loaded
    // before; the companies were inserted past them as well.
    document->modelEntryAll()->select();
    document->modelCompany1()->select();
    document->modelCompany2()->select();
}

// A small picture file for the photo rows.
inline QString filledReportPicture(const QTemporaryDir &dir)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    const QString path = dir.filePath(QStringLiteral("nordwand.png"));
    // QImage takes the format from the .png suffix. The empty string after a failed save means "no
    // picture" to fillReport, which then writes no photo row.
    return image.save(path) ? path : QString();
}

// Reports 001 to 012 in the open document with the companies, and the
// reports of the given numbers filled (tag "R" and the number); only report
// 12 has a photo. The ids of the filled reports in the order given; empty
// when a step failed.
inline QList<int> filledReports(KVXDocument *document, const QTemporaryDir &dir,
                                const QList<int> &filled)
{
    QStringList numbers;
    // Pads to three digits, so 7 becomes "007". The lookup below has to pad in the same way to
    // find the report.
    for (int n = 1; n <= 12; ++n)
        numbers << QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    // The numbers are set before the loop, which finds its reports by number.
    setReportNumbers(document, numbers);
    insertFilledReportCompanies();
    QList<int> ids;
    for (int n : filled) {
        QSqlQuery query(*KVXDocument::database());
        if (!query.exec(QStringLiteral("SELECT id FROM entry WHERE number = '%1'")
                            .arg(n, 3, 10, QLatin1Char('0')))
            || !query.next())
            return {};
        ids << query.value(0).toInt();
        // Each report gets a block of 100 ids: report 7 starts at 9700 and report 12 at 10200, far
        // enough apart for the 19 that fillReport may use. A number listed twice would claim the
        // same ids again. The tag is not padded: "R7", not "R007".
        fillReport(document, ids.last(), QStringLiteral("R%1").arg(n), 9000 + 100 * n,
                   n == 12 ? filledReportPicture(dir) : QString());
        // fillReport returns nothing, so its failed checks show only here. An earlier failure in
        // the same test function also sets this flag and ends the filling.
        if (QTest::currentTestFailed())
            return {};
    }
    return ids;
}

// What a report holds, as text, with the document's own ids replaced by what
// they stand for: companies by their names, workforce rows by their comment,
// pictures by their size.
inline QStringList reportSnapshot(const QString &number)
{
    QStringList lines;
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT * FROM entry WHERE number = :number"));
    query.bindValue(QStringLiteral(":number"), number);
    // A missing report gives one telling line instead of an empty list, so two missing reports
    // with different numbers do not compare as equal.
    if (!query.exec() || !query.next())
        return { QStringLiteral("no report ") + number };
    const QSqlRecord entry = query.record();
    const int entryId = query.value(QStringLiteral("id")).toInt();
    // Keeps null apart from an empty string, which leaves nothing after the equals sign.
    auto show = [](const QVariant &value) {
        return value.isNull() ? QStringLiteral("NULL") : value.toString();
    };
    // The columns come from the record itself, so a column added to the table joins the snapshot
    // without a change here. The id and the columns whose names begin with "persistent" are left
    // out.
    for (int i = 0; i < entry.count(); ++i) {
        const QString field = entry.fieldName(i);
        if (field != QLatin1String("id") && !field.startsWith(QLatin1String("persistent")))
            lines << QStringLiteral("entry.") + field + QLatin1Char('=') + show(entry.value(i));
    }
    // A table missing from this list is not compared. Each one needs the columns id and entry_id,
    // which the query below uses.
    const QStringList tables { "entry_attendee",
                               "entry_workforce",
                               "entry_time_recording",
                               "entry_progress",
                               "entry_photo",
                               "entry_task",
                               "entry_constructionmeasure",
                               "entry_constructionmaterial",
                               "entry_scheduleddelivery",
                               "entry_telephone_notice",
                               "entry_concern",
                               "entry_equipment" };
    for (const QString &table : tables) {
        QSqlQuery rows(*KVXDocument::database());
        // The row ids are not printed but still decide the order of the lines: the same rows with
        // their ids in another order give a different snapshot.
        if (!rows.exec(QStringLiteral("SELECT * FROM %1 WHERE entry_id = %2 ORDER BY id")
                           .arg(table)
                           .arg(entryId)))
            return { QStringLiteral("no table ") + table };
        while (rows.next()) {
            QStringList cells;
            const QSqlRecord record = rows.record();
            for (int i = 0; i < record.count(); ++i) {
                const QString field = record.fieldName(i);
                const QVariant value = record.value(i);
                QString cell = show(value);
                QSqlQuery lookup(*KVXDocument::database());
                if (field == QLatin1String("id") || field == QLatin1String("entry_id"))
                    continue;
                // A null company stays "NULL", while an id without a company row becomes "unknown
                // company", so a dangling reference can be told from none.
                if (field == QLatin1String("company_id") && !value.isNull()) {
                    lookup.exec(
                        QStringLiteral("SELECT category, type, company, firstname, lastname "
                                       "FROM company WHERE id = %1")
                            .arg(value.toInt()));
                    // One arg call with five strings fills the places in a single pass, so a "%1"
                    // inside a company name is not replaced by a later value.
                    cell = lookup.next()
                        ? QStringLiteral("%1/%2/%3/%4/%5")
                              .arg(lookup.value(0).toString(), lookup.value(1).toString(),
                                   lookup.value(2).toString(), lookup.value(3).toString(),
                                   lookup.value(4).toString())
                        : QStringLiteral("unknown company");
                } else if (field == QLatin1String("workforce_id")) {
                    // The entry_id condition ties the row to this report: a time record that
                    // points at the workforce of another report reads "unknown workforce".
                    lookup.exec(QStringLiteral("SELECT comment FROM entry_workforce WHERE id = %1 "
                                               "AND entry_id = %2")
                                    .arg(value.toInt())
                                    .arg(entryId));
                    cell = lookup.next() ? lookup.value(0).toString()
                                         : QStringLiteral("unknown workforce");
                } else if (field == QLatin1String("photo_image_id") && !value.isNull()) {
                    // Only width and height go into the text, so different pictures of the same
                    // size read the same.
                    lookup.exec(
                        QStringLiteral("SELECT image_width, image_height FROM image WHERE id = %1")
                            .arg(value.toInt()));
                    cell = lookup.next()
                        ? lookup.value(0).toString() + QLatin1Char('x') + lookup.value(1).toString()
                        : QStringLiteral("unknown image");
                }
                cells << field + QLatin1Char('=') + cell;
            }
            lines << table + QStringLiteral(": ") + cells.join(QStringLiteral("; "));
        }
    }
    return lines;
}

} // namespace KvxTest

#endif // KVX_TESTS_FILLEDREPORT_H
