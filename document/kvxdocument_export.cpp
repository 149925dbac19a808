// Project management on the open document: the master-data export that
// writes a follow-up document, and the pieces of the compaction (the one-time
// clean-up of pictures nothing refers to, and the VACUUM).
//
// The follow-up is written through a connection that the caller makes for it
// ("EXPORTDOC", its database a temporary file); this document is only read,
// except for its own "exportedTo" mark, written once the follow-up is
// complete. The messages keep the main window's translation context, where
// the user meets them.
#include "document/kvxdocument.h"
#include "document/kvxsideconnection.h"

#include "core/kvxmessage.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxwaitingnames.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTime>
#include <QVector>

#include <limits>

namespace {

// Exports in stages that build on each other: writeMasterDataExport has the schema committed, the
// master data copied and committed, a draft entry added in a second transaction, and last of all
// this document marked. Stages that return a KVXError stop the chain when it is an error, while
// the void helpers tell the user about a refused statement and let the export go on. The
// follow-up's connection is handed from step to step, and the open transaction on it is shared
// state: the copying steps rely on one begun before them. Compaction works on this document alone,
// where a row in meta remembers that the picture clean-up has run.
const char WindowContext[] = "KVXMainWindow";

// The project row goes by column name: an upgraded file holds the later
// columns in the order they were added.
const char *const ProjectColumns[] = {
    "id",
    "name",
    "logo_image_id",
    "logo_align",
    "logo2_image_id",
    "logo2_align",
    "headline_left",
    "headline_center",
    "headline_right",
    "footer_left",
    "footer_center",
    "footer_right",
    "createdate",
    "entrycounter",
    "email_subject",
    "email_body",
    "display_empty_categories",
    "projectnumber",
    "projectaddress",
    "projectdescription",
    "show_projectname",
    "show_projectnumber",
    "show_headleft",
    "show_headcenter",
    "show_headright",
    "show_footerleft",
    "show_footercenter",
    "show_footerright",
    "show_projectaddress",
    "show_projectdescription",
    "show_address1",
    "show_address2",
    "show_address3",
    "address1",
    "address2",
    "address3",
};

// The only tables copied whole, each with the only condition it is copied
// under: names and conditions go into SQL text, so nothing else may arrive.
bool isCopyableTable(const QString &table, const QString &condition)
{
    static const QStringList wholeTables
        = { QStringLiteral("id_generator"), QStringLiteral("addresslist"),
            QStringLiteral("addresslist_item"), QStringLiteral("external_entry_number") };
    if (wholeTables.contains(table))
        return condition.isEmpty();
    // Both strings must match to the letter. "company" with an empty condition is refused, and so
    // is "addresslist" with any condition; a new caller needs its exact pair listed here first.
    return table == QLatin1String("company") && condition == QLatin1String("WHERE category > 0");
}

// Fixes the Statement box for the SQL failures that the methods below return, and for those that
// sqlWarning tells at once.
KVXError sqlError(const QSqlError &error)
{
    return databaseError(error, KVXSqlBox::Statement);
}

// A statement that failed while the work goes on.
void sqlWarning(KVXMessage::User &user, const QSqlError &error)
{
    user.tell(sqlError(error));
}

} // namespace

// --- master-data export ---------------------------------------------------------

QString KVXDocument::exportedToPath(bool *found)
{
    // Cleared before the first query, so a failed statement and a missing mark both leave it
    // false. The returned path alone cannot tell a missing mark from one with an empty value;
    // found can.
    if (found)
        *found = false;
    QSqlQuery query(*database());
    if (!query.prepare(QStringLiteral("SELECT key, value FROM meta WHERE key=:key"))) {
        sqlWarning(user(), query.lastError());
        return QString();
    }
    query.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
    if (!query.exec()) {
        sqlWarning(user(), query.lastError());
        return QString();
    }
    if (!query.next())
        return QString();
    if (found)
        *found = true;
    return query.value(1).toString();
}

// True means that the statement ran, not that a mark was there: deleting no row is a success too.
// Afterwards markExportedTo finds no row again, so the next export may leave its own path.
bool KVXDocument::forgetExportedTo()
{
    QSqlQuery unmark(*database());
    if (!unmark.prepare(QStringLiteral("DELETE FROM meta WHERE key = :key")))
        return false;
    unmark.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
    return unmark.exec();
}

// Counts the columns by parsing the CREATE TABLE text that SQLite keeps in sqlite_master. The name
// is compared in C++ and so case-sensitively. The result is -1 when the query fails or no table
// has that name; copyTableRows treats anything below 1 as not found.
int KVXDocument::tableColumnCount(const QString &table)
{
    QSqlQuery query(*database());
    query.prepare(QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type=:type"));
    query.bindValue(QStringLiteral(":type"), QStringLiteral("table"));
    if (!query.exec())
        return -1;
    while (query.next()) {
        if (query.value(0).toString() == table)
            return parseCreateTableColumns(query.value(1).toString()).size();
    }
    return -1;
}

// Copies by position, not by column name: the values of SELECT * go into an INSERT without a
// column list, so the target's table must have the same number of columns in the same order. It
// begins and commits nothing itself; the rows belong to the transaction that the caller has open
// on the target.
KVXError KVXDocument::copyTableRows(QSqlDatabase target, const QString &table,
                                    const QString &condition)
{
    if (table.isEmpty() || !isCopyableTable(table, condition))
        return KVXError::failure(tr("Die Tabelle „%1“ wird nicht exportiert.").arg(table));
    const int columns = tableColumnCount(table);
    if (columns < 1)
        return KVXError::failure(
            tr("Die Tabelle „%1“ wurde im Dokument nicht gefunden.").arg(table));

    QSqlQuery source(*database());
    // An empty condition leaves a blank at the end, which trimmed() removes: "SELECT * FROM
    // id_generator". With a condition the text is "SELECT * FROM company WHERE category > 0".
    const QString select = QStringLiteral("SELECT * FROM %1 %2").arg(table, condition).trimmed();
    if (!source.prepare(select) || !source.exec())
        return sqlError(source.lastError());
    if (!source.isActive())
        return KVXError::failure(tr("Die Tabelle „%1“ konnte nicht gelesen werden.").arg(table));

    QStringList placeholders;
    // One placeholder for each column that tableColumnCount found, so three columns give "VALUES (
    // ?, ?, ? )". SQLite refuses an INSERT whose number of values differs from the target table's
    // columns.
    for (int i = 0; i < columns; ++i)
        placeholders << QStringLiteral("?");
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES ( %2 )")
                            .arg(table, placeholders.join(QStringLiteral(", ")))))
        return sqlError(insert.lastError());
    // The INSERT is prepared once and bound anew for each row. The first refused row ends the copy
    // with its error, unlike copyMetaRows, which tries the remaining rows as well.
    while (source.next()) {
        for (int i = 0; i < columns; ++i) {
            // Every value arrives as text, a NULL as empty text; the column
            // affinity turns numbers back into numbers.
            const QVariant value = source.value(i);
            insert.bindValue(i, value.isNull() ? QStringLiteral("") : value.toString());
        }
        if (!insert.exec())
            return sqlError(insert.lastError());
    }
    return KVXError();
}

// The caller adds the export failure message after the error returned.
KVXError KVXDocument::writeMasterDataExport(QSqlDatabase exportDb, const QString &exportPath)
{
    if (const KVXError started = startMasterDataExport(exportDb); started.isError())
        return started;
    if (const KVXError copied = copyMasterData(exportDb); copied.isError())
        return copied;
    // Closes the transaction that startMasterDataExport left open. writeDraftEntry begins its own
    // on the same connection, and SQLite does not nest transactions, so this commit has to come
    // first.
    if (!exportDb.commit())
        return sqlError(exportDb.lastError());
    if (const KVXError drafted = writeDraftEntry(exportDb); drafted.isError())
        return drafted;
    // Returns nothing: if the mark cannot be written, the user is told, but the export still
    // counts as successful because the follow-up is already committed.
    markExportedTo(exportPath);
    return KVXError();
}

// Opens the follow-up with its schema committed on its own, before any row,
// and a transaction begun for the rows.
KVXError KVXDocument::startMasterDataExport(QSqlDatabase exportDb)
{
    if (!KVXSideConnection::open(exportDb, KVXSideConnection::Writing))
        return KVXError::failure(tr("Die Exportdatei konnte nicht angelegt werden."),
                                 exportDb.lastError().text());
    // Set before the first transaction, so that SQLite keeps the file lock it takes for the schema
    // through the later transactions instead of releasing it at each commit. The result is not
    // looked at; the export does not depend on it.
    QSqlQuery(exportDb).exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    if (!exportDb.transaction())
        return KVXError::failure(tr("Die Exportdatei konnte nicht beschrieben werden."),
                                 exportDb.lastError().text());
    // The || stops at a failed createSchema, so a schema that was not fully created is not
    // committed.
    if (!createSchema(exportDb) || !exportDb.commit())
        return sqlError(exportDb.lastError());
    // Still open on return. copyMasterData inserts its rows within it, and writeMasterDataExport
    // commits it once they have all been handled.
    if (!exportDb.transaction())
        return KVXError::failure(tr("Die Exportdatei konnte nicht beschrieben werden."),
                                 exportDb.lastError().text());
    return KVXError();
}

// What the follow-up takes over, in the order its ids and references need.
KVXError KVXDocument::copyMasterData(QSqlDatabase exportDb)
{
    // Brings over the counters as they stand here. If there is a row for the table entry,
    // takeDraftEntryId later raises that copied row by UPDATE, so this copy must precede the
    // draft.
    if (const KVXError copied = copyTableRows(exportDb, QStringLiteral("id_generator"), QString());
        copied.isError())
        return copied;
    if (const KVXError copied = copyMetaRows(exportDb); copied.isError())
        return copied;
    for (const QString &table :
         { QStringLiteral("addresslist"), QStringLiteral("addresslist_item") }) {
        if (const KVXError copied = copyTableRows(exportDb, table, QString()); copied.isError())
            return copied;
    }
    // Does not return an error: a project row that is refused is told to the user and the
    // following steps still run. The same holds for the logos, the predecessor numbers and the
    // exportedFrom note below.
    copyProjectRow(exportDb);
    // Companies whose category is 0, negative or NULL stay behind, since a comparison with NULL
    // does not select a row.
    if (const KVXError copied
        = copyTableRows(exportDb, QStringLiteral("company"), QStringLiteral("WHERE category > 0"));
        copied.isError())
        return copied;
    copyProjectLogos(exportDb);
    if (const KVXError copied
        = copyTableRows(exportDb, QStringLiteral("external_entry_number"), QString());
        copied.isError())
        return copied;
    // Adds this document's own numbers to the inherited ones copied just before. In a chain A, B,
    // C the file C thus gets A's numbers from B's external_entry_number and B's numbers from B's
    // entry table.
    addPredecessorEntryNumbers(exportDb);
    noteExportedFrom(exportDb);
    return KVXError();
}

// The document's own facts, without its export marks; the follow-up starts
// at file version 0.2.
KVXError KVXDocument::copyMetaRows(QSqlDatabase exportDb)
{
    QSqlQuery meta(*database());
    if (!meta.prepare(
            QStringLiteral("SELECT key, value FROM meta WHERE key <> :key1 AND key <> :key2 "
                           "AND key <> :key3")))
        return sqlError(meta.lastError());
    // Both marks describe this document's place in the chain, not the follow-up's. A copied
    // exportedTo would make the follow-up look exported already, and a copied exportedFrom would
    // stand beside the one that noteExportedFrom inserts.
    meta.bindValue(QStringLiteral(":key1"), QStringLiteral("exportedTo"));
    meta.bindValue(QStringLiteral(":key2"), QStringLiteral("exportedFrom"));
    // The names the last run's end left are this document's user's business.
    meta.bindValue(QStringLiteral(":key3"), QString(KVXWaitingNames::MetaKey));
    if (!meta.exec())
        return sqlError(meta.lastError());
    if (!meta.isActive())
        return KVXError::failure(tr("Die Angaben zum Dokument konnten nicht gelesen werden."));
    // A refused row does not end the loop: each one is told to the user and counted, so all the
    // problems show in one run. A count above zero then becomes the error that makes
    // copyMasterData stop.
    int failed = 0;
    QSqlQuery insert(exportDb);
    insert.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES (:key, :value)"));
    while (meta.next()) {
        const QString key = meta.value(0).toString();
        // The version is replaced only while its row passes through. A document without a
        // fileversion row gives the follow-up none from here.
        const QString value = key == QLatin1String("fileversion") ? QStringLiteral("0.2")
                                                                  : meta.value(1).toString();
        insert.bindValue(QStringLiteral(":key"), key);
        insert.bindValue(QStringLiteral(":value"), value);
        if (!insert.exec()) {
            sqlWarning(user(), insert.lastError());
            ++failed;
        }
    }
    return failed > 0 ? KVXError::alreadyShown() : KVXError();
}

// One list, ProjectColumns, yields the SELECT, the INSERT and the placeholders, so index i means
// the same column in all three: 1 is name in the result and ":name" in the INSERT. A column added
// to the list must exist in both files, or the statement that names it fails.
void KVXDocument::copyProjectRow(QSqlDatabase exportDb)
{
    QStringList columns;
    QStringList placeholders;
    for (const char *column : ProjectColumns) {
        columns << QLatin1String(column);
        placeholders << QLatin1Char(':') + QLatin1String(column);
    }
    QSqlQuery project(*database());
    if (!project.exec(QStringLiteral("SELECT %1 FROM kvx").arg(columns.join(QStringLiteral(", ")))))
        return;
    while (project.next()) {
        QSqlQuery insert(exportDb);
        if (!insert.prepare(QStringLiteral("INSERT INTO kvx (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")),
                                     placeholders.join(QStringLiteral(", "))))) {
            sqlWarning(user(), insert.lastError());
            continue;
        }
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant value = project.value(i);
            // A NULL stays NULL here, as a null variant of type String, whereas copyTableRows
            // turns it into empty text. Other values travel as text and get their type back from
            // the column affinity.
            insert.bindValue(placeholders.at(i),
                             value.isNull() ? QVariant(QVariant::String)
                                            : QVariant(value.toString()));
        }
        if (!insert.exec())
            sqlWarning(user(), insert.lastError());
    }
}

// The pictures the project's two logos refer to, under their own ids.
void KVXDocument::copyProjectLogos(QSqlDatabase exportDb)
{
    QSqlDatabase &source = *database();
    for (const char *logoColumn : { "logo_image_id", "logo2_image_id" }) {
        QSqlQuery logo(source);
        int id = 0;
        // The id stays 0 when the query fails, when there is no project row and when the column is
        // NULL, since toInt() makes 0 of it. All these cases are skipped below as "no logo".
        if (logo.exec(QStringLiteral("SELECT %1 FROM kvx").arg(QLatin1String(logoColumn)))
            && logo.next())
            id = logo.value(0).toInt();
        // Only the first row is wanted; the SELECT is ended before the picture itself is read over
        // the same connection.
        logo.finish();
        if (id <= 0)
            continue;
        const QByteArray image = imageData(id);
        const QByteArray thumbnail = thumbnailData(id);
        QSqlQuery details(source);
        if (!details.prepare(QStringLiteral(
                "SELECT image_ct, image_width, image_height, thumbnail_ct, thumbnail_width, "
                "thumbnail_height FROM image WHERE id=:id"))) {
            sqlWarning(user(), details.lastError());
            continue;
        }
        details.bindValue(QStringLiteral(":id"), id);
        if (!details.exec()) {
            sqlWarning(user(), details.lastError());
            continue;
        }
        // A logo id without a row in image is passed over without a message. This check is needed
        // because imageData and thumbnailData return just an empty array for a missing picture.
        if (!details.next())
            continue;
        QSqlQuery insert(exportDb);
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO image (id, image, image_ct, image_width, image_height, thumbnail, "
                "thumbnail_ct, thumbnail_width, thumbnail_height) VALUES (:id, :image, "
                ":image_ct, :image_width, :image_height, :thumbnail, :thumbnail_ct, "
                ":thumbnail_width, :thumbnail_height)"))) {
            sqlWarning(user(), insert.lastError());
            continue;
        }
        // The id is set explicitly instead of letting the table choose one: copyProjectRow has
        // copied the logo columns unchanged, so a logo_image_id of 7 must find picture 7 in the
        // follow-up.
        insert.bindValue(QStringLiteral(":id"), id);
        insert.bindValue(QStringLiteral(":image"), image);
        insert.bindValue(QStringLiteral(":image_ct"), details.value(0).toString());
        insert.bindValue(QStringLiteral(":image_width"), details.value(1).toInt());
        insert.bindValue(QStringLiteral(":image_height"), details.value(2).toInt());
        insert.bindValue(QStringLiteral(":thumbnail"), thumbnail);
        insert.bindValue(QStringLiteral(":thumbnail_ct"), details.value(3).toString());
        insert.bindValue(QStringLiteral(":thumbnail_width"), details.value(4).toInt());
        insert.bindValue(QStringLiteral(":thumbnail_height"), details.value(5).toInt());
        if (!insert.exec())
            sqlWarning(user(), insert.lastError());
    }
}

// This document's report numbers count as taken in the follow-up, each
// with the file that holds it.
void KVXDocument::addPredecessorEntryNumbers(QSqlDatabase exportDb)
{
    QSqlQuery numbers(*database());
    if (!numbers.exec(QStringLiteral("SELECT number FROM entry")))
        return;
    QSqlQuery insert(exportDb);
    if (!insert.prepare(QStringLiteral("INSERT INTO external_entry_number (number, "
                                       "filepath) VALUES (:number, :filepath)"))) {
        sqlWarning(user(), insert.lastError());
        return;
    }
    // A number that is refused is told to the user and the rest are still added. The path is the
    // same for every row, because all of these numbers come from this one file.
    while (numbers.next()) {
        insert.bindValue(QStringLiteral(":number"), numbers.value(0).toString());
        insert.bindValue(QStringLiteral(":filepath"), filepath());
        if (!insert.exec())
            sqlWarning(user(), insert.lastError());
    }
}

// The backward link of the pair; markExportedTo writes the forward one. It is a plain INSERT that
// relies on copyMetaRows having left out an older exportedFrom, and it is committed together with
// the copied rows.
void KVXDocument::noteExportedFrom(QSqlDatabase exportDb)
{
    QSqlQuery from(exportDb);
    if (!from.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES (:key, :value)"))) {
        sqlWarning(user(), from.lastError());
        return;
    }
    from.bindValue(QStringLiteral(":key"), QStringLiteral("exportedFrom"));
    from.bindValue(QStringLiteral(":value"), filepath());
    if (!from.exec())
        sqlWarning(user(), from.lastError());
}

// The follow-up's first report, a draft under the next number and the next
// id, in a transaction of its own. Counters at the end of their range would
// wrap to negative ones.
KVXError KVXDocument::writeDraftEntry(QSqlDatabase exportDb)
{
    // Checked before the transaction begins, so a refusal leaves none open. With a highest number
    // of 2147483646 the draft can still be given 2147483647; one higher and the addition below
    // would overflow int.
    const int highestNumber = maxEntryNumberValue();
    if (highestNumber >= std::numeric_limits<int>::max()) {
        return KVXError::critical(
            QCoreApplication::translate(WindowContext, "Bauberichtnummer ungültig "),
            QCoreApplication::translate(WindowContext,
                                        "Die höchste Bauberichtnummer ist zu groß; der "
                                        "Folgebericht kann keine Nummer erhalten."));
    }
    // Keeps the raised counter and the draft that uses its value together, so that they reach the
    // file in one commit.
    if (!exportDb.transaction())
        return KVXError::failure(tr("Die Exportdatei konnte nicht beschrieben werden."),
                                 exportDb.lastError().text());
    const KVXResult<int> newId = takeDraftEntryId(exportDb);
    if (newId.isError())
        return newId.error();
    insertDraftEntry(exportDb, newId.value(), highestNumber + 1);
    if (!exportDb.commit())
        return sqlError(exportDb.lastError());
    return KVXError();
}

// The id after this document's last entry id, counted in the follow-up's
// id generator.
KVXResult<int> KVXDocument::takeDraftEntryId(QSqlDatabase exportDb)
{
    // Stands when this document has no counter row for entry: the first id is then 1, and the
    // INSERT below starts the counter at the same 1. The two values must stay equal.
    int newId = 1;
    QSqlQuery counter(*database());
    counter.prepare(QStringLiteral(
        "SELECT id_table, id_counter FROM id_generator WHERE id_table = :tablename"));
    counter.bindValue(QStringLiteral(":tablename"), QStringLiteral("entry"));
    QSqlQuery update(exportDb);
    if (counter.exec() && counter.next()) {
        // Read as 64 bits so that a counter beyond the range of int reaches the check with its
        // real value and appears in the message. A counter of 41 gives the id 42; 2147483647 is
        // refused, since its successor does not fit an int.
        const qint64 last = counter.value(1).toLongLong();
        if (last < 0 || last >= std::numeric_limits<int>::max()) {
            return KVXError::critical(
                QCoreApplication::translate(WindowContext, "Nummernvergabe"),
                QCoreApplication::translate(WindowContext,
                                            "Der Zähler der Tabelle entry steht auf %1; der "
                                            "Folgebericht kann keine Nummer erhalten.")
                    .arg(last));
        }
        newId = int(last + 1);
        update.prepare(QStringLiteral(
            "UPDATE id_generator SET id_counter = :newid WHERE id_table = :tablename"));
        update.bindValue(QStringLiteral(":newid"), newId);
    } else {
        update.prepare(QStringLiteral(
            "INSERT INTO id_generator (id_table, id_counter) VALUES (:tablename, 1)"));
    }
    // Both statements name :tablename, so one binding serves either branch. The placeholder :newid
    // exists only in the UPDATE and is bound there.
    update.bindValue(QStringLiteral(":tablename"), QStringLiteral("entry"));
    update.exec();
    return newId;
}

// Column names, placeholders and values all come from one table, in one order, so placeholder i
// belongs to value i and a further column takes a single new line. The names go into the SQL text
// as they are and must remain literals.
void KVXDocument::insertDraftEntry(QSqlDatabase exportDb, int id, int number)
{
    // Empty but not null, so the columns receive empty text. A default-constructed QString would
    // be bound as NULL.
    const QString empty = QStringLiteral("");
    // Pads to at least three digits: 42 becomes "042 (Entwurf)", while 1234 stays "1234
    // (Entwurf)". A translation has to keep the %0, or the number is lost from the text.
    const QString numberText = QCoreApplication::translate(WindowContext, "%0 (Entwurf)")
                                   .arg(number, 3, 10, QLatin1Char('0'));
    const QVector<QPair<const char *, QVariant>> values = {
        { "id", id },
        { "locked", 0 },
        { "persistent_document", empty },
        { "persistent_document_ct", empty },
        { "number", numberText },
        { "inspection_date", QDate::currentDate().toString(Qt::ISODate) },
        { "inspection_time_from", QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) },
        { "inspection_time_to", QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) },
        { "env_time", QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) },
        { "env_weather1", empty },
        { "env_weather2", empty },
        { "env_weather3", empty },
        { "env_temperature", empty },
        { "env_humidity", empty },
        { "progress", empty },
        { "deficiencies", empty },
        { "tests", empty },
        { "interventions", empty },
        { "special_incidents", empty },
        { "construction_material_sample", 0 },
        { "notice", empty },
        { "print_notice", 0 },
        { "print_telephone_notice", 0 },
    };
    QStringList columns;
    QStringList placeholders;
    for (const auto &value : values) {
        columns << QLatin1String(value.first);
        placeholders << QLatin1Char(':') + QLatin1String(value.first);
    }
    QSqlQuery insert(exportDb);
    insert.prepare(
        QStringLiteral("INSERT INTO entry (%1) VALUES (%2)")
            .arg(columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))));
    for (int i = 0; i < values.size(); ++i)
        insert.bindValue(placeholders.at(i), values.at(i).second);
    if (!insert.exec())
        sqlWarning(user(), insert.lastError());
}

// The predecessor remembers its first follow-up only, and only once the
// follow-up is complete: a failed export leaves it as it was.
void KVXDocument::markExportedTo(const QString &exportPath)
{
    QSqlQuery lookup(*database());
    if (!lookup.prepare(QStringLiteral("SELECT key, value FROM meta WHERE key=:key"))) {
        sqlWarning(user(), lookup.lastError());
        return;
    }
    lookup.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
    if (!lookup.exec()) {
        sqlWarning(user(), lookup.lastError());
        return;
    }
    const bool marked = lookup.next();
    // Only the existence of the row matters; the SELECT is ended before the INSERT below writes to
    // the same table.
    lookup.finish();
    if (marked)
        return;
    QSqlQuery mark(*database());
    if (!mark.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES (:key, :value)"))) {
        sqlWarning(user(), mark.lastError());
        return;
    }
    mark.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
    mark.bindValue(QStringLiteral(":value"), exportPath);
    if (!mark.exec())
        sqlWarning(user(), mark.lastError());
}

// --- compaction -------------------------------------------------------------------

KVXError KVXDocument::deleteUnreferencedImages()
{
    KVXSqlTableModel *meta = modelMeta();
    if (!meta)
        return KVXError::failure(tr("Die Angaben zum Dokument sind nicht geladen; nicht mehr "
                                    "verwendete Bilder wurden nicht entfernt."));
    const int rows = meta->rowCount(QModelIndex(), true);
    // A meta row imageDeletion with the value done ends the method before anything is read or
    // deleted, so the clean-up runs once per document.
    for (int row = 0; row < rows; ++row) {
        if (meta->fieldData(row, QStringLiteral("key"), Qt::DisplayRole).toString()
                == QLatin1String("imageDeletion")
            && meta->fieldData(row, QStringLiteral("value"), Qt::DisplayRole).toString()
                == QLatin1String("done"))
            return KVXError();
    }

    QSqlDatabase &db = *database();
    // Collects every id still in use before the first deletion. If one of the two queries fails,
    // the method returns at once, because an incomplete list would make used pictures look unused.
    // A new column that refers to image must be added here, or its pictures are deleted.
    QList<int> referenced;
    {
        // The braces end the query's life before the deletions start, so this SELECT does not stay
        // open on the connection while rows are removed.
        QSqlQuery logos(db);
        if (!logos.prepare(QStringLiteral("SELECT logo_image_id, logo2_image_id FROM kvx"))
            || !logos.exec())
            return sqlError(logos.lastError());
        const int first = logos.record().indexOf(QStringLiteral("logo_image_id"));
        const int second = logos.record().indexOf(QStringLiteral("logo2_image_id"));
        while (logos.next()) {
            for (int column : { first, second }) {
                const int id = logos.value(column).toInt();
                // A NULL logo reads as 0 and means that none is set.
                if (id > 0)
                    referenced << id;
            }
        }
    }
    {
        QSqlQuery photos(db);
        if (!photos.prepare(QStringLiteral("SELECT photo_image_id FROM entry_photo"))
            || !photos.exec())
            return sqlError(photos.lastError());
        while (photos.next())
            referenced << photos.value(0).toInt();
    }

    // The ids are read completely before the loop, so no SELECT on image is running while its rows
    // are deleted. With pictures 1, 2, 3 and 5, of which 2 and 5 are referenced, the loop deletes
    // 1 and 3.
    const QList<int> ids = imageIds();
    for (int id : ids) {
        if (referenced.contains(id))
            continue;
        // Not marked done: the next compaction looks again for what is left.
        const KVXError deleted = deleteImage(id);
        if (deleted.isError())
            return deleted;
    }

    QSqlQuery mark(db);
    // Written only after each deletion has succeeded. If the mark itself is refused, the user is
    // told and the result is still a success: the pictures are gone, and the next compaction
    // merely searches again.
    if (!mark.exec(
            QStringLiteral("INSERT INTO meta (key, value) VALUES ( 'imageDeletion', 'done' )")))
        sqlWarning(user(), mark.lastError());
    return KVXError();
}

// Reaches only the models that are children of this document, directly or further down, as
// findChildren searches recursively. A model with another parent has to be read to its end by its
// owner.
KVXError KVXDocument::vacuum()
{
    // VACUUM refuses to run while any statement on the connection is still
    // stepping: the models read their rows lazily, so every one of them is
    // read to its end first.
    for (QSqlQueryModel *model : findChildren<QSqlQueryModel *>()) {
        // A single fetchMore() loads just the next batch of rows, so it is repeated until the
        // model has nothing left to fetch.
        while (model->canFetchMore())
            model->fetchMore();
    }
    // SQLite also refuses VACUUM inside a transaction, so the caller must have committed or rolled
    // back on this connection before.
    QSqlQuery vacuum(*database());
    if (vacuum.exec(QStringLiteral("VACUUM")))
        return KVXError();
    return sqlError(vacuum.lastError());
}
