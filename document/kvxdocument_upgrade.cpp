// What opening does beyond the current schema: bringing documents of older
// program versions up to date and tidying an opened one.
//
// The steps look at the tables and columns the working copy really has and
// run whatever is missing. All of them run in one transaction: a failure
// rolls everything back, so the working copy is either fully upgraded or as
// it was, and the next open simply tries again.
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocumentstandins.h"
#include "document/kvxreportsections.h"
#include "document/kvxsideconnection.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace {

// One missing column and the statement that adds it. The existence test uses table and column,
// while statement is run as it stands, so the three must name the same column.
struct AddColumnStep
{
    // The number goes to the test hook and into fallback error texts. It neither orders the steps
    // nor records progress, so gaps in the numbering do no harm.
    int step;
    const char *table;
    const char *column;
    const char *statement;
};

// runUpgradeSteps() walks this table from top to bottom and runs an entry only if its column is
// absent. SQLite accepts ADD of a NOT NULL column only with a default that is not NULL, hence the
// DEFAULT 0 on those flags; rows already there read that default. A column added this way stands
// last in its table, which matters to code that copies by position.
const AddColumnStep addColumnSteps[] = {
    { 1, "entry_photo", "company_id", "ALTER TABLE entry_photo ADD company_id INTEGER" },
    { 2, "entry_scheduleddelivery", "document",
      "ALTER TABLE entry_scheduleddelivery ADD document TEXT" },
    { 3, "kvx", "projectnumber", "ALTER TABLE kvx ADD projectnumber TEXT" },
    { 4, "kvx", "projectaddress", "ALTER TABLE kvx ADD projectaddress TEXT" },
    { 5, "kvx", "projectdescription", "ALTER TABLE kvx ADD projectdescription TEXT" },
    { 6, "kvx", "show_projectname",
      "ALTER TABLE kvx ADD show_projectname INTEGER NOT NULL DEFAULT 0" },
    { 7, "kvx", "show_projectnumber",
      "ALTER TABLE kvx ADD show_projectnumber INTEGER NOT NULL DEFAULT 0" },
    { 8, "kvx", "show_headleft", "ALTER TABLE kvx ADD show_headleft INTEGER NOT NULL DEFAULT 0" },
    { 9, "kvx", "show_headcenter",
      "ALTER TABLE kvx ADD show_headcenter INTEGER NOT NULL DEFAULT 0" },
    { 10, "kvx", "show_headright",
      "ALTER TABLE kvx ADD show_headright INTEGER NOT NULL DEFAULT 0" },
    { 11, "kvx", "show_footerleft",
      "ALTER TABLE kvx ADD show_footerleft INTEGER NOT NULL DEFAULT 0" },
    { 12, "kvx", "show_footercenter",
      "ALTER TABLE kvx ADD show_footercenter INTEGER NOT NULL DEFAULT 0" },
    { 13, "kvx", "show_footerright",
      "ALTER TABLE kvx ADD show_footerright INTEGER NOT NULL DEFAULT 0" },
    { 14, "kvx", "show_projectaddress",
      "ALTER TABLE kvx ADD show_projectaddress INTEGER NOT NULL DEFAULT 0" },
    { 15, "kvx", "show_projectdescription",
      "ALTER TABLE kvx ADD show_projectdescription INTEGER NOT NULL DEFAULT 0" },
    { 16, "kvx", "show_address1", "ALTER TABLE kvx ADD show_address1 INTEGER DEFAULT 0" },
    { 17, "kvx", "show_address2", "ALTER TABLE kvx ADD show_address2 INTEGER DEFAULT 0" },
    { 18, "kvx", "show_address3", "ALTER TABLE kvx ADD show_address3 INTEGER DEFAULT 0" },
    { 19, "kvx", "address1", "ALTER TABLE kvx ADD address1 INTEGER DEFAULT -1" },
    { 20, "kvx", "address2", "ALTER TABLE kvx ADD address2 INTEGER DEFAULT -1" },
    { 21, "kvx", "address3", "ALTER TABLE kvx ADD address3 INTEGER DEFAULT -1" },
    { 22, "kvx", "logo2_image_id",
      "ALTER TABLE kvx ADD COLUMN logo2_image_id INTEGER NOT NULL DEFAULT 0;" },
    { 23, "kvx", "logo2_align",
      "ALTER TABLE kvx ADD COLUMN logo2_align INTEGER NOT NULL DEFAULT 0;" },
};

// Turns a NULL column value into an empty string that is not null. Qt binds a null QString as SQL
// NULL, which the NOT NULL text columns of the rebuilt tables would refuse, and that would fail
// the whole upgrade.
QString text(const QVariant &value)
{
    const QString result = value.toString();
    return result.isNull() ? QStringLiteral("") : result;
}

// Runs the statements of one open's upgrade and stops at the first failure,
// which it reports the way every step does.
class StepRunner
{
public:
    // A QSqlDatabase is a handle, so the copy kept here works on the same connection and inside
    // the transaction that upgradeSchema() has begun.
    explicit StepRunner(QSqlDatabase db)
        : m_db(db)
    {
    }

    // Asked before every step that runs; a test may make it fail.
    bool begin(int step)
    {
        // Noted before the hook is asked, so that a failure from here on, including one without a
        // text of its own, can name the step it belongs to.
        m_step = step;
        // An unset hook lets the step run; a hook that returns false stops it before its first
        // statement.
        const auto &fault = kvxHooks().upgradeStepFault;
        if (fault && !fault(step))
            return fail(QSqlError(QString(), QStringLiteral("Schritt %1 abgebrochen").arg(step),
                                  QSqlError::StatementError));
        return true;
    }

    // For statements without parameters. The result is true on success, so calls can be chained
    // with && and a failure keeps the later ones from running.
    bool exec(const QString &statement)
    {
        QSqlQuery query(m_db);
        if (!query.exec(statement))
            return fail(query.lastError());
        return true;
    }

    // For a query that is already prepared and bound. The caller keeps the query and can read its
    // rows afterwards.
    bool exec(QSqlQuery &query)
    {
        if (!query.exec())
            return fail(query.lastError());
        return true;
    }

    // Keeps the error for error() and returns false in every case, so that a caller can leave with
    // "return fail(...)". A later call would replace the error; it stays the first one because
    // callers stop as soon as they see false.
    bool fail(const QSqlError &error)
    {
        // An error without a readable text would give the user an empty message, so one naming the
        // step takes its place.
        m_error = databaseErrorText(error).isEmpty()
            ? QSqlError(QString(), QStringLiteral("Schritt %1").arg(m_step),
                        QSqlError::StatementError)
            : error;
        return false;
    }

    // Returns another handle to the same connection, for steps that have to prepare and bind
    // queries themselves.
    QSqlDatabase db() const { return m_db; }
    QSqlError error() const { return m_error; }

private:
    QSqlDatabase m_db;
    int m_step = 0;
    QSqlError m_error;
};

// Lets entry_progress.date be NULL. SQLite has no ALTER that takes NOT NULL off a column, so the
// rows are parked in a temporary table while the real one is dropped and created again. The order
// matters: the old table may go only after its rows are copied, and the backup only after they are
// back. A failure in between is undone by the rollback in upgradeSchema(), DROP included.
bool rebuildProgressDate(StepRunner &run)
{
    // The columns stand in the same order here, in both SELECT lists and in the new table, because
    // the two INSERTs match them by position and not by name.
    return run.exec(QStringLiteral("CREATE TEMPORARY TABLE entry_progress_backup(id INTEGER NOT "
                                   "NULL PRIMARY KEY,entry_id INTEGER "
                                   "NOT NULL,type INTEGER NOT NULL,description TEXT NOT "
                                   "NULL,company_id INTEGER,date DATE);"))
        && run.exec(
            QStringLiteral("INSERT INTO entry_progress_backup SELECT id,entry_id,type,description,"
                           "company_id,date FROM entry_progress;"))
        && run.exec(QStringLiteral("DROP TABLE entry_progress;"))
        && run.exec(QStringLiteral(
            "CREATE TABLE entry_progress(id INTEGER NOT NULL PRIMARY KEY,entry_id INTEGER NOT "
            "NULL,type "
            "INTEGER NOT NULL,description TEXT NOT NULL,company_id INTEGER,date DATE);"))
        && run.exec(QStringLiteral(
            "INSERT INTO entry_progress SELECT id,entry_id,type,description,company_id,"
            "date FROM entry_progress_backup;"))
        && run.exec(QStringLiteral("DROP TABLE entry_progress_backup;"));
}

// The three head counts of an old workforce row become time-recording rows.
bool migrateHeadCounts(StepRunner &run)
{
    // This has to run before rebuildWorkforce(), which drops the count1..type3 columns read here,
    // and after entry_time_recording has been created.
    QSqlQuery select(run.db());
    select.prepare(QStringLiteral(
        "SELECT id, entry_id, count1, type1, count2, type2, count3, type3 FROM entry_workforce"));
    if (!run.exec(select))
        return false;
    // The values are held in memory so that the SELECT is finished before the inserts begin.
    struct Row
    {
        int entryId;
        int workforceId;
        int count;
        QString type;
    };
    QList<Row> rows;
    while (select.next()) {
        const QSqlRecord record = select.record();
        for (int i = 1; i <= 3; ++i) {
            // A slot is taken over if it has a count or a type. A row with id 7 and the slots
            // 2/"A", 0/"", 1/"B" gives two recordings, both with workforce_id 7: 2/"A" and 1/"B".
            // A type with count 0 is kept as well.
            const int count = record.value(QStringLiteral("count%1").arg(i)).toInt();
            const QString type = text(record.value(QStringLiteral("type%1").arg(i)));
            if (count > 0 || !type.isEmpty())
                rows.append({ record.value(QStringLiteral("entry_id")).toInt(),
                              record.value(QStringLiteral("id")).toInt(), count, type });
        }
    }
    // Ends the read. SQLite refuses to drop a table that a statement is still reading, and
    // rebuildWorkforce() drops this one next.
    select.finish();
    // The ids can start at 1 because the same step has just created the table empty. The last id
    // given out is also the value stored in id_generator below.
    int counter = 0;
    for (const Row &row : qAsConst(rows)) {
        ++counter;
        QSqlQuery insert(run.db());
        insert.prepare(QStringLiteral(
            "INSERT INTO entry_time_recording (id, entry_id, workforce_id, person_count, "
            "person_type) \t\t\t\t\t\t    VALUES (:id, :entry_id, :workforce_id, :count, :type);"));
        insert.bindValue(QStringLiteral(":id"), counter);
        insert.bindValue(QStringLiteral(":entry_id"), row.entryId);
        insert.bindValue(QStringLiteral(":workforce_id"), row.workforceId);
        insert.bindValue(QStringLiteral(":count"), row.count);
        insert.bindValue(QStringLiteral(":type"), row.type);
        if (!run.exec(insert))
            return false;
    }
    // A counter row left behind for the table (id_table is unique) would make
    // the insert fail on every open, and the document could never be opened.
    QSqlQuery existing(run.db());
    existing.prepare(
        QStringLiteral("SELECT count(*) FROM id_generator WHERE id_table = :tablename"));
    existing.bindValue(QStringLiteral(":tablename"), QStringLiteral("entry_time_recording"));
    if (!run.exec(existing))
        return false;
    // existing.next() moves to the single row that count(*) returns; without that call value(0)
    // would have nothing to read.
    const bool hasCounter = existing.next() && existing.value(0).toInt() > 0;
    // The row was only needed for the test; the query is closed before id_generator is written.
    existing.finish();
    QSqlQuery seed(run.db());
    seed.prepare(hasCounter
                     ? QStringLiteral("UPDATE id_generator SET id_counter = :id WHERE id_table = "
                                      ":tablename")
                     : QStringLiteral("INSERT INTO id_generator (id_table, id_counter)\tVALUES "
                                      "(:tablename, :id);"));
    // Both statements use the same two placeholders, so the binding is the same whichever was
    // chosen. With no recordings carried over the counter is stored as 0; with two it is 2, the
    // highest id in use.
    seed.bindValue(QStringLiteral(":tablename"), QStringLiteral("entry_time_recording"));
    seed.bindValue(QStringLiteral(":id"), counter);
    return run.exec(seed);
}

// The three count/type pairs of a workforce row become one count and one
// list of types.
bool rebuildWorkforce(StepRunner &run)
{
    // The backup has the column order of the new table below, since the rows go back with SELECT *
    // and are matched by position.
    if (!run.exec(QStringLiteral("CREATE TEMPORARY TABLE entry_workforce_backup(id INTEGER NOT "
                                 "NULL PRIMARY KEY,entry_id INTEGER NOT "
                                 "NULL,company_id INTEGER,comment TEXT NOT NULL,person_count "
                                 "INTEGER NOT NULL,person_type  TEXT NOT "
                                 "NULL,man_hours REAL);")))
        return false;
    QSqlQuery select(run.db());
    // SELECT * together with access by name copes with old tables that have more columns than are
    // needed here.
    if (!select.exec(QStringLiteral("SELECT * FROM entry_workforce")))
        return run.fail(select.lastError());
    // Records are copies of the rows, so they outlive the query, and the old table can be dropped
    // once it is finished.
    QList<QSqlRecord> records;
    while (select.next())
        records.append(select.record());
    select.finish();
    for (const QSqlRecord &record : qAsConst(records)) {
        const QString type1 = text(record.value(QStringLiteral("type1")));
        const QString type2 = text(record.value(QStringLiteral("type2")));
        const QString type3 = text(record.value(QStringLiteral("type3")));
        // Joins the distinct, non-empty types in slot order. "Maurer", "Maurer", "Helfer" becomes
        // "Maurer, Helfer"; an empty first type followed by "Helfer" becomes just "Helfer", since
        // the separator is added only after existing text.
        QString types = type1;
        auto add = [&types](const QString &type) {
            if (!types.isEmpty())
                types += QStringLiteral(", ");
            types += type;
        };
        if (!type2.isEmpty() && type2 != type1)
            add(type2);
        // Compared with both earlier types, so a type that returns in the third slot is not listed
        // twice.
        if (!type3.isEmpty() && type3 != type1 && type3 != type2)
            add(type3);
        QSqlQuery insert(run.db());
        insert.prepare(QStringLiteral(
            "INSERT INTO entry_workforce_backup (id, entry_id, company_id, comment, "
            "person_count, person_type) VALUES (:id, :entry_id, :company_id, :comment, "
            ":count, :type);"));
        // The id is kept. The time recordings written by migrateHeadCounts() refer to it as
        // workforce_id, and step 38 derives pos from it.
        insert.bindValue(QStringLiteral(":id"), record.value(QStringLiteral("id")).toInt());
        insert.bindValue(QStringLiteral(":entry_id"),
                         record.value(QStringLiteral("entry_id")).toInt());
        insert.bindValue(QStringLiteral(":company_id"),
                         record.value(QStringLiteral("company_id")).toInt());
        insert.bindValue(QStringLiteral(":comment"), text(record.value(QStringLiteral("comment"))));
        // The sum of the three slots: counts 2, 1 and 3 become 6. A NULL count adds 0, because
        // toInt() on it gives 0.
        insert.bindValue(QStringLiteral(":count"),
                         record.value(QStringLiteral("count1")).toInt()
                             + record.value(QStringLiteral("count2")).toInt()
                             + record.value(QStringLiteral("count3")).toInt());
        insert.bindValue(QStringLiteral(":type"), types);
        if (!run.exec(insert))
            return false;
    }
    // Reached only if each row was copied; a failed insert has already returned, leaving the old
    // table in place.
    return run.exec(QStringLiteral("DROP TABLE entry_workforce;"))
        && run.exec(QStringLiteral("CREATE TABLE entry_workforce(id INTEGER NOT NULL PRIMARY "
                                   "KEY,entry_id INTEGER NOT NULL,company_id "
                                   "INTEGER,comment TEXT NOT NULL,person_count INTEGER NOT "
                                   "NULL,person_type  TEXT NOT NULL,man_hours "
                                   "REAL);"))
        && run.exec(
            QStringLiteral("INSERT INTO entry_workforce SELECT * FROM entry_workforce_backup;"))
        && run.exec(QStringLiteral("DROP TABLE entry_workforce_backup;"));
}

// Quantity and unit arrive; the two ok-flags are folded into their texts.
bool rebuildMaterials(StepRunner &run)
{
    // One text defines both the backup and the final table, so the SELECT * that copies the rows
    // back cannot mix up columns. Change the columns here and both tables follow.
    const QString columns
        = QStringLiteral("(id INTEGER NOT NULL PRIMARY KEY,entry_id INTEGER NOT NULL,material TEXT "
                         "NOT NULL,quantity REAL,unit "
                         "TEXT,process TEXT NOT NULL,company_id INTEGER,material_temperature "
                         "INTEGER NOT NULL,conditions TEXT NOT "
                         "NULL,workflow TEXT NOT NULL,note TEXT NOT NULL,document TEXT);");
    if (!run.exec(QStringLiteral("CREATE TEMPORARY TABLE entry_constructionmaterial_backup")
                  + columns))
        return false;
    QSqlQuery select(run.db());
    if (!select.exec(QStringLiteral("SELECT * FROM entry_constructionmaterial")))
        return run.fail(select.lastError());
    QList<QSqlRecord> records;
    while (select.next())
        records.append(select.record());
    select.finish();
    // The flag columns do not exist in the new table, so a set flag survives as a prefix:
    // conditions "trocken" with conditions_ok = 1 becomes "OK, trocken", and with 0 it stays
    // "trocken". A flag column that the old table lacks reads as an invalid value and counts as
    // not set.
    const QString ok = QStringLiteral("OK, ");
    for (const QSqlRecord &record : qAsConst(records)) {
        QString conditions = text(record.value(QStringLiteral("conditions")));
        if (record.value(QStringLiteral("conditions_ok")).toBool())
            conditions.prepend(ok);
        QString workflow = text(record.value(QStringLiteral("workflow")));
        if (record.value(QStringLiteral("workflow_ok")).toBool())
            workflow.prepend(ok);
        QSqlQuery insert(run.db());
        // quantity and unit are not named, so they are NULL in converted rows: the old table has
        // no quantity to take over.
        insert.prepare(QStringLiteral("INSERT INTO entry_constructionmaterial_backup (id, "
                                      "entry_id, material, process, company_id, "
                                      "material_temperature, conditions, workflow, note, document) "
                                      "VALUES (:id, :entry_id, :material, "
                                      ":process, :company_id, :material_temperature, :conditions, "
                                      ":workflow, :note, :document);"));
        insert.bindValue(QStringLiteral(":id"), record.value(QStringLiteral("id")).toInt());
        insert.bindValue(QStringLiteral(":entry_id"),
                         record.value(QStringLiteral("entry_id")).toInt());
        insert.bindValue(QStringLiteral(":material"),
                         text(record.value(QStringLiteral("material"))));
        insert.bindValue(QStringLiteral(":process"), text(record.value(QStringLiteral("process"))));
        insert.bindValue(QStringLiteral(":company_id"),
                         record.value(QStringLiteral("company_id")).toInt());
        insert.bindValue(QStringLiteral(":material_temperature"),
                         record.value(QStringLiteral("material_temperature")).toInt());
        insert.bindValue(QStringLiteral(":conditions"), conditions);
        insert.bindValue(QStringLiteral(":workflow"), workflow);
        insert.bindValue(QStringLiteral(":note"), text(record.value(QStringLiteral("note"))));
        // Bound as it is and not through text(), because this column may be NULL and a missing
        // document should stay NULL. The column is there to be read, since step 25 adds it before
        // this rebuild runs.
        insert.bindValue(QStringLiteral(":document"), record.value(QStringLiteral("document")));
        if (!run.exec(insert))
            return false;
    }
    return run.exec(QStringLiteral("DROP TABLE entry_constructionmaterial;"))
        && run.exec(QStringLiteral("CREATE TABLE entry_constructionmaterial") + columns)
        && run.exec(QStringLiteral("INSERT INTO entry_constructionmaterial SELECT * FROM "
                                   "entry_constructionmaterial_backup;"))
        && run.exec(QStringLiteral("DROP TABLE entry_constructionmaterial_backup;"));
}
} // namespace

// Runs the steps in one transaction on the working copy. On success m_upgraded tells whether any
// step ran, so an up-to-date document leaves it false. On an error, from a step or from the
// commit, the changes are rolled back and the error is returned for the caller to report.
KVXError KVXDocument::upgradeSchema(const TableMap &tables)
{
    m_upgraded = false;
    beginTransaction();
    KVXError error = runUpgradeSteps(tables);
    if (error.isOk()) {
        if (endTransaction())
            return KVXError();
        // The steps went through but the commit did not, so the detail comes from m_commitError
        // and not from the step runner.
        error = KVXError::failure(
            tr("Das Dokument konnte nicht auf die neue Version gebracht werden."),
            m_commitError.detail());
    }
    // Nothing of this run stays: the working copy is as it was before open.
    QSqlQuery rollback(*database());
    rollback.exec(QStringLiteral("ROLLBACK TRANSACTION"));
    // The ROLLBACK was sent directly and not through endTransaction(), so the depth has to be put
    // back by hand; otherwise a later beginTransaction() would start from a stale count.
    m_transactionDepth = 0;
    // Steps that succeeded before the failure had set this, but their changes are gone.
    m_upgraded = false;
    return error;
}

// Asks of a file what upgradeSchema() would do to it, by running the same list of checks without
// the work. A new step added to runUpgradeSteps() is therefore covered here too, as long as it
// goes through step(). A file that cannot be opened is answered with false.
bool KVXDocument::documentFileNeedsUpgrade(const QString &filePath)
{
    KVXSideConnectionScope side(QStringLiteral("format"), filePath, KVXSideConnection::Reading);
    if (!side.isOpen())
        return false;
    // The columns are those of the file on the side connection, not those of the open working
    // copy.
    const TableMap tables = readTableColumnsOf(side.database());
    // A file that is no document (damaged, or another file by now) is not
    // judged older: its open or save says what it is.
    for (const QString &table : KVXDocumentPrivate::essentialTables()) {
        if (!tables.contains(table))
            return false;
    }
    bool wouldChange = false;
    // With the pointer set, step() only notes that something would run, so no statement reaches
    // the working copy and m_upgraded keeps its value.
    const KVXError missing = runUpgradeSteps(tables, &wouldChange);
    // A file that lacks what the upgrade builds on is no current one either.
    return wouldChange || missing.isError();
}

// Compares the table map with the current schema and runs the steps whose table or column is
// missing, in a fixed order because later steps build on earlier ones. With wouldChange set
// nothing is executed; the flag is set to true at the first step that is due and otherwise left
// alone, so the caller must initialise it. Running steps need the transaction that upgradeSchema()
// opens.
KVXError KVXDocument::runUpgradeSteps(const TableMap &initialTables, bool *wouldChange)
{
    // A copy, since it may be read again below. It is not updated after each step, so a check must
    // not rely on it for something an earlier step has changed.
    TableMap tables = initialTables;
    StepRunner run(*database());
    // Also true if the whole table is absent, as value() then gives an empty column map. Where an
    // absent table should get its own message, missing() has to be asked first.
    auto lacks = [&tables](const char *table, const char *column) {
        return !tables.value(QString::fromLatin1(table)).contains(QString::fromLatin1(column));
    };
    auto missing
        = [&tables](const char *table) { return !tables.contains(QString::fromLatin1(table)); };
    auto failed = [&run]() { return databaseError(run.error(), KVXSqlBox::Statement); };
    auto missingTable = [](const QString &table) {
        return KVXError::failure(
            tr("Das Dokument ist unvollständig: die Tabelle „%1“ fehlt.").arg(table));
    };
    // Returns false only on failure, so a condition of the form "lacks(...) && !step(...)" leaves
    // the function on an error and passes over a step that is not needed.
    auto step = [&](int number, const std::function<bool()> &work) {
        if (wouldChange) {
            *wouldChange = true;
            // Reported as success so that the remaining checks still run, including those for
            // tables that must exist.
            return true;
        }
        if (!run.begin(number) || !work())
            return false;
        // Set only after the work succeeded, and never in a mere look.
        m_upgraded = true;
        return true;
    };

    for (const AddColumnStep &add : addColumnSteps) {
        if (lacks(add.table, add.column)
            && !step(add.step, [&] { return run.exec(QString::fromLatin1(add.statement)); }))
            return failed();
    }
    // Without these tables there is nothing sensible to upgrade; the caller
    // reports the failed open.
    if (missing("entry_constructionmaterial"))
        return missingTable(QStringLiteral("entry_constructionmaterial"));
    // Must come before step 39, which reads the document column while it rebuilds this table.
    if (lacks("entry_constructionmaterial", "document") && !step(25, [&] {
            return run.exec(
                QStringLiteral("ALTER TABLE entry_constructionmaterial ADD COLUMN document TEXT;"));
        }))
        return failed();
    if (missing("entry_constructionmeasure"))
        return missingTable(QStringLiteral("entry_constructionmeasure"));
    if (lacks("entry_constructionmeasure", "location") && !step(27, [&] {
            return run.exec(
                QStringLiteral("ALTER TABLE entry_constructionmeasure ADD COLUMN location TEXT;"));
        }))
        return failed();
    if (lacks("entry_constructionmeasure", "kks") && !step(28, [&] {
            return run.exec(
                QStringLiteral("ALTER TABLE entry_constructionmeasure ADD COLUMN kks TEXT;"));
        }))
        return failed();
    if (missing("entry_progress"))
        return missingTable(QStringLiteral("entry_progress"));
    // A date column added here is a plain DATE and may be NULL, so only a column that was already
    // there can need the rebuild in the other branch.
    if (lacks("entry_progress", "date")) {
        if (!step(30, [&] {
                return run.exec(QStringLiteral("ALTER TABLE entry_progress ADD COLUMN date DATE;"));
            }))
            return failed();
    } else {
        // Looked at only, the map read is the file's own and nothing ran.
        if (!wouldChange)
            tables = readTableColumns();
        // The map holds each column's declaration as text; exactly "DATE NOT NULL" marks the older
        // form. After the rebuild it is "DATE", so the next open does not repeat the step.
        if (tables.value(QStringLiteral("entry_progress")).value(QStringLiteral("date"))
                == QLatin1String("DATE NOT NULL")
            && !step(30, [&] { return rebuildProgressDate(run); }))
            return failed();
    }
    if (missing("external_entry_number") && !step(31, [&] {
            return run.exec(QStringLiteral("CREATE TABLE external_entry_number(number TEXT NOT "
                                           "NULL,filepath TEXT NOT NULL);"));
        }))
        return failed();
    if (lacks("entry", "notice")
        && !step(32, [&] { return run.exec(QStringLiteral("ALTER TABLE entry ADD notice TEXT")); }))
        return failed();
    if (lacks("entry", "print_notice") && !step(33, [&] {
            return run.exec(
                QStringLiteral("ALTER TABLE entry ADD print_notice INTEGER NOT NULL DEFAULT 1;"));
        }))
        return failed();
    if (lacks("entry", "print_telephone_notice") && !step(34, [&] {
            return run.exec(QStringLiteral(
                "ALTER TABLE entry ADD print_telephone_notice INTEGER NOT NULL DEFAULT 1;"));
        }))
        return failed();
    if (missing("entry_telephone_notice") && !step(35, [&] {
            return run.exec(QStringLiteral(
                "CREATE TABLE entry_telephone_notice(id INTEGER NOT NULL PRIMARY KEY,entry_id "
                "INTEGER NOT "
                "NULL,description TEXT NOT NULL,company_id INTEGER,time TIME NOT NULL);"));
        }))
        return failed();
    if (missing("entry_concern") && !step(36, [&] {
            return run.exec(
                QStringLiteral("CREATE TABLE entry_concern(id INTEGER NOT NULL PRIMARY "
                               "KEY,entry_id INTEGER NOT NULL,description TEXT NOT NULL,company_id "
                               "INTEGER);"));
        }))
        return failed();
    // The map still describes the workforce table as it was before step 37, so lacks() alone could
    // find a pos that the rebuild has removed.
    bool workforceRebuilt = false;
    if (missing("entry_time_recording")) {
        // Creating, filling and rebuilding form one step, because the absence of
        // entry_time_recording is the sign that the workforce rows still have the old three slots.
        // The recordings are filled before the rebuild drops those slots.
        if (!step(37, [&] {
                return run.exec(QStringLiteral(
                           "CREATE TABLE entry_time_recording(id INTEGER NOT NULL PRIMARY "
                           "KEY,entry_id INTEGER NOT "
                           "NULL,workforce_id INTEGER NOT NULL,person_count INTEGER,person_type "
                           "TEXT NOT "
                           "NULL,time_from TIME,time_to TIME,breaks INTEGER,hours REAL);"))
                    && migrateHeadCounts(run) && rebuildWorkforce(run);
            }))
            return failed();
        workforceRebuilt = true;
    }
    // The rebuilt workforce table has no pos, whatever the old one had.
    if ((workforceRebuilt || lacks("entry_workforce", "pos")) && !step(38, [&] {
            // The added column is 0 in every row; the UPDATE then gives each row its own value.
            // Rows with the ids 3 and 7 get pos 3 and 7: distinct and in id order, though not
            // running from 1.
            return run.exec(QStringLiteral(
                       "ALTER TABLE entry_workforce ADD COLUMN pos INTEGER NOT NULL DEFAULT 0;"))
                && run.exec(QStringLiteral("UPDATE entry_workforce SET pos=id;"));
        }))
        return failed();
    // The missing quantity column is the sign of the old layout with the two ok-flags.
    if (lacks("entry_constructionmaterial", "quantity")
        && !step(39, [&] { return rebuildMaterials(run); }))
        return failed();
    if (missing("entry_equipment") && !step(40, [&] {
            return run.exec(QStringLiteral(
                "CREATE TABLE entry_equipment(id INTEGER NOT NULL PRIMARY KEY,entry_id INTEGER NOT "
                "NULL,equipment TEXT NOT NULL,operating_zone TEXT NOT NULL,company_id "
                "INTEGER,entry_time "
                "TIME,exit_time TIME,operating_time INTEGER,downtime INTEGER,downtime_reasons TEXT "
                "NOT "
                "NULL,comment TEXT NOT NULL);"));
        }))
        return failed();
    return KVXError();
}

// Work on the data of an opened document, as opposed to its schema. Without the model of all
// reports neither pass runs.
void KVXDocument::runOpenPasses()
{
    if (!m_modelEntryAll)
        return;
    const int rows = m_modelEntryAll->rowCount(QModelIndex(), true);
    // Only files of these two versions have their locked reports treated; reports with locked = 0
    // are skipped. The photo positions below are checked whatever the version.
    if (m_fileVersion == QLatin1String("0.1") || m_fileVersion == QLatin1String("0.0")) {
        for (int row = 0; row < rows; ++row) {
            if (m_modelEntryAll->fieldData(row, QStringLiteral("locked"), Qt::EditRole).toInt()
                == 0)
                continue;
            // Called first, with the report's id, so that its models exist when
            // freezeEntryCompanies() works on the row.
            ensureEntryModels(
                m_modelEntryAll->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt());
            freezeEntryCompanies(row);
            markDocumentModified();
        }
    }
    renumberPhotoPositions();
}

// Photo positions of every report and category run 1..n, in the order the
// photo models show them. The positions are written in the file in one
// transaction: through the models each change walked the model's growing
// edit buffer, which made ten thousand photos take a quarter of a minute.
void KVXDocument::renumberPhotoPositions()
{
    // The ORDER BY carries the method: it brings each report and category together and settles
    // equal positions by rowid, so the result is the same each time. Photos whose report no longer
    // exists are left out.
    QSqlQuery query(*database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT rowid, entry_id, type, pos FROM entry_photo WHERE type BETWEEN 1 AND 5 "
            "AND entry_id IN (SELECT id FROM entry) ORDER BY entry_id, type, pos, rowid")))
        return;
    // Changes are collected first and written after the read has ended, because updating a table
    // while a SELECT walks it can disturb the rows still to come.
    QVector<QPair<qint64, int>> changes;
    QSet<int> reports;
    // No selected row has type -1, so the first row always opens a new group.
    int entryId = -1;
    int type = -1;
    int expected = 0;
    while (query.next()) {
        const int rowEntry = query.value(1).toInt();
        const int rowType = query.value(2).toInt();
        if (rowEntry != entryId || rowType != type) {
            entryId = rowEntry;
            type = rowType;
            expected = 0;
        }
        // Positions 1, 1, 4 in one group are expected to be 1, 2, 3, so the second and third rows
        // are noted with 2 and 3. A NULL pos reads as 0, which never matches, and gets a number
        // too. Rows already right cost no write.
        ++expected;
        if (query.value(3).toInt() != expected) {
            changes.append({ query.value(0).toLongLong(), expected });
            reports.insert(entryId);
        }
    }
    query.finish();
    if (changes.isEmpty())
        return;

    {
        // Lives only in this inner block, so the transaction is over before the models below read
        // the table again.
        KVXTransactionGuard guard(this);
        QSqlQuery write(*database());
        // Prepared once and bound anew for each row, which spares parsing the statement for every
        // photo.
        if (!write.prepare(QStringLiteral("UPDATE entry_photo SET pos = :pos WHERE rowid = :row")))
            return;
        for (const auto &change : qAsConst(changes)) {
            write.bindValue(QStringLiteral(":pos"), change.second);
            write.bindValue(QStringLiteral(":row"), change.first);
            if (!write.exec())
                break;
        }
    }
    // Photo models already built read the new positions.
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        if (!KVXReportSections::at(index).photoCategory)
            continue;
        // Only reports with a changed position are read again. value() gives a null pointer for a
        // report without a built model, and such a model will read the new positions when it is
        // made.
        for (const int id : qAsConst(reports)) {
            if (KVXSqlTableModel *model = m_entryModels[index].value(id))
                model->select();
        }
    }
}

// Only shows the message. It does not look at m_upgraded, so the caller decides whether it
// applies.
void KVXDocument::tellUpgrade()
{
    user().tell(KVXError::warning(
        tr("Datei-Warnung"),
        tr("Sie öffnen ein Dokument, das mit einer früheren Programmversion erstellt "
           "wurde.\nWenn Sie das Dokument speichern, wird es im aktuellen Dateiformat "
           "gespeichert.\nSie können das Dokument dann nicht mehr mit füheren "
           "Programmversionen "
           "bearbeiten.\n")));
}
