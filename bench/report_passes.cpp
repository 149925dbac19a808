// The passes that touch every row of a document or of one report, timed on
// documents made for them: opening 10,000 reports whose numbers lack the
// draft mark, opening 10,000 photos whose positions need renumbering, and
// locking and deleting one report of many rows. Each line gives the time and
// the time per thousand rows: a pass that is linear keeps the second figure
// when the rows grow.
//
//   kvxbench_reportpasses FOLDER [ROWS...]    default rows: 2000 8000 (lock, delete),
//                                             and 10000 (the two open passes)
//
// The documents are written into FOLDER; nothing else is changed.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool run(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    if (query.exec(sql))
        return true;
    out() << "SQL: " << query.lastError().text() << Qt::endl;
    return false;
}

QString upTo(int first, int last)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < %2) ")
        .arg(first)
        .arg(last);
}

void line(const char *what, int rows, qint64 ms)
{
    out() << what << " " << rows << " rows: " << ms << " ms ("
          << QString::number(rows > 0 ? 1000.0 * ms / rows : 0.0, 'f', 1) << " ms per 1000)"
          << Qt::endl;
}

// A new document whose first report gets what fill writes, saved as path.
template<typename Fill> bool make(const QString &path, Fill fill)
{
    KVXDocument document;
    if (document.newDocument().isError())
        return false;
    const int report = document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    if (!fill(report))
        return false;
    return document.save(path).isOk() && document.close().isOk();
}

qint64 timedOpen(const QString &path)
{
    KVXDocument document;
    QElapsedTimer timer;
    timer.start();
    if (document.open(path).isError())
        return -1;
    const qint64 ms = timer.elapsed();
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    return ms;
}

int drafts(const QString &folder, int rows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("entwuerfe.wj2"));
    if (!make(path, [rows](int) {
            return run(upTo(2, rows)
                       + QStringLiteral(
                           "INSERT INTO entry SELECT n.i, 0, persistent_document, "
                           "persistent_document_ct, printf('%05d', n.i), inspection_date, "
                           "inspection_time_from, inspection_time_to, env_time, env_weather1, "
                           "env_weather2, env_weather3, env_temperature, env_humidity, progress, "
                           "deficiencies, tests, interventions, special_incidents, "
                           "construction_material_sample, notice, print_notice, "
                           "print_telephone_notice FROM n, entry WHERE entry.id = 1"))
                && run(QStringLiteral("UPDATE entry SET number = printf('%05d', id)"));
        }))
        return 1;
    line("open, reports without draft mark", rows, timedOpen(path));
    return 0;
}

int photos(const QString &folder, int rows)
{
    const QString path = QDir(folder).filePath(QStringLiteral("fotos.wj2"));
    if (!make(path, [rows](int report) {
            return run(upTo(1, rows)
                       + QStringLiteral("INSERT INTO entry_photo (id, entry_id, pos, type, "
                                        "caption, comment, date) SELECT i, %1, 0, 1 + i % 5, '', "
                                        "'', '2020-01-01' FROM n")
                             .arg(report));
        }))
        return 1;
    line("open, photos to renumber", rows, timedOpen(path));
    return 0;
}

bool fillReport(int report, int rows)
{
    return run(QStringLiteral("INSERT INTO company (id, category, type, firstname, lastname, "
                              "company, street, plz, city, telephone, telefax, mobile, email) "
                              "SELECT 100 + i, 2, '', '', '', 'Firma ' || i, '', '', '', '', '', "
                              "'', '' FROM (SELECT 1 AS i UNION SELECT 2 UNION SELECT 3)"))
        && run(upTo(1, rows)
               + QStringLiteral("INSERT INTO entry_attendee (id, entry_id, company_id, comment) "
                                "SELECT i, %1, 101 + i % 3, '' FROM n")
                     .arg(report))
        && run(upTo(1, rows)
               + QStringLiteral("INSERT INTO entry_progress (id, entry_id, type, description, "
                                "company_id) SELECT i, %1, 1 + i % 4, '', 101 + i % 3 FROM n")
                     .arg(report))
        && run(QStringLiteral("INSERT OR REPLACE INTO id_generator (id_table, id_counter) VALUES "
                              "('entry_attendee', %1), ('entry_progress', %1), ('company', 200)")
                   .arg(rows));
}

// rows is the size of the report: half attendees, half progress rows.
template<typename Operation>
int onReport(const QString &folder, int rows, const char *what, Operation operation)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bericht.wj2"));
    if (!make(path, [rows](int report) { return fillReport(report, rows / 2); }))
        return 1;
    KVXDocument document;
    if (document.open(path).isError())
        return 1;
    QElapsedTimer timer;
    timer.start();
    const bool ok = operation(document);
    const qint64 ms = timer.elapsed();
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    if (!ok)
        return 1;
    line(what, rows, ms);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    QApplication app(argc, argv);
    KVXServices::install();
    KVXResources::init();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out() << "usage: kvxbench_reportpasses FOLDER [ROWS...]" << Qt::endl;
        return 2;
    }
    const QString folder = args.first();
    QDir().mkpath(folder);
    QList<int> sizes;
    for (const QString &arg : args.mid(1))
        sizes << arg.toInt();
    if (sizes.isEmpty())
        sizes = { 2000, 8000 };
    int failed = 0;
    for (const int rows : sizes) {
        failed += onReport(folder, rows, "lock", [](KVXDocument &document) {
            return document.setEntryLocked(0, true).isOk();
        });
        failed += onReport(folder, rows, "delete",
                           [](KVXDocument &document) { return document.deleteEntry(0); });
    }
    for (const int rows : args.size() > 1 ? sizes : QList<int> { 10000 }) {
        failed += drafts(folder, rows);
        failed += photos(folder, rows);
    }
    return failed == 0 ? 0 : 1;
}
