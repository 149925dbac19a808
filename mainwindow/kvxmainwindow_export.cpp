// Project management on the open document: the master-data export that
// starts a follow-up document, and the compaction of the document file.
//
// The follow-up is written into a temporary file through a connection of its
// own ("EXPORTDOC") and reaches the chosen path only after it was complete and
// the open document was saved; the open document's file is never a target.
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjfiledialogs.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindowstandins.h"
#include "ui_kvxmainwindow.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTime>

#include <limits>

namespace {

const char ExportConnection[] = "EXPORTDOC";
int s_compactionPause = 5000;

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
    return table == QLatin1String("company") && condition == QLatin1String("WHERE category > 0");
}

void sqlWarning(const QSqlError &error)
{
    KVXMessage::warning(nullptr, QStringLiteral("SQL Error"), error.text());
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The path with links and "." / ".." resolved as far as it exists.
QString resolvedPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return folder + QLatin1Char('/') + info.fileName();
}

// Size text of the compaction's report: a number and its unit, where one
// megabyte is 1,024,000 bytes.
struct SizeText
{
    qint64 number = 0;
    bool megabytes = false;
    QString text() const
    {
        return (megabytes ? QStringLiteral("%1 MB") : QStringLiteral("%1 KB")).arg(number);
    }
};

SizeText sizeText(qint64 bytes)
{
    SizeText size;
    size.number = bytes / 1024000;
    size.megabytes = size.number != 0;
    if (!size.megabytes)
        size.number = bytes / 1024;
    return size;
}

bool shrank(const SizeText &before, const SizeText &after)
{
    if (before.megabytes && !after.megabytes)
        return true;
    return before.megabytes == after.megabytes && after.number < before.number;
}

} // namespace

void KVXMainWindow::setCompactionPause(int milliseconds)
{
    s_compactionPause = milliseconds;
}

QString KVXMainWindow::compactionSizeText(qint64 bytes)
{
    return sizeText(bytes).text();
}

bool KVXMainWindow::compactionShrank(qint64 bytesBefore, qint64 bytesAfter)
{
    return shrank(sizeText(bytesBefore), sizeText(bytesAfter));
}

// --- master-data export ---------------------------------------------------------

bool KVXMainWindow::isExportTargetRefused(const QString &target) const
{
    const QString document = m_document->filepath();
    if (target == document)
        return true;
    const QString resolvedTarget = resolvedPath(target);
    const QString resolvedDocument = resolvedPath(document);
    if (resolvedTarget == resolvedDocument)
        return true;
    if (!m_document->filepath_working_copy().isEmpty()
        && resolvedTarget == resolvedPath(m_document->filepath_working_copy()))
        return true;
    // The document's working copy and its backup generations ("X.bak",
    // "X.01.bak", "X.12.bak") belong to the open document as well.
    const QRegularExpression ownFiles(QStringLiteral("^%1(\\.workingcopy|(\\.\\d+)?\\.bak)$")
                                          .arg(QRegularExpression::escape(resolvedDocument)));
    return ownFiles.match(resolvedTarget).hasMatch();
}

QString KVXMainWindow::exportedToPath(bool *found)
{
    if (found)
        *found = false;
    QSqlQuery query(*KVXDocument::database());
    if (!query.prepare(QStringLiteral("SELECT key, value FROM meta WHERE key=:key"))) {
        sqlWarning(query.lastError());
        return QString();
    }
    query.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
    if (!query.exec()) {
        sqlWarning(query.lastError());
        return QString();
    }
    if (!query.next())
        return QString();
    if (found)
        *found = true;
    return query.value(1).toString();
}

int KVXMainWindow::tableColumnCount(const QString &table)
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT name,sql FROM sqlite_master WHERE type=:type"));
    query.bindValue(QStringLiteral(":type"), QStringLiteral("table"));
    if (!query.exec())
        return -1;
    while (query.next()) {
        if (query.value(0).toString() == table)
            return KVXDocument::parseCreateTableColumns(query.value(1).toString()).size();
    }
    return -1;
}

bool KVXMainWindow::copyTableRows(QSqlDatabase target, const QString &table,
                                  const QString &condition)
{
    if (table.isEmpty() || !isCopyableTable(table, condition))
        return false;
    const int columns = tableColumnCount(table);
    if (columns < 1)
        return false;

    QSqlQuery source(*KVXDocument::database());
    const QString select = QStringLiteral("SELECT * FROM %1 %2").arg(table, condition).trimmed();
    if (!source.prepare(select) || !source.exec()) {
        sqlWarning(source.lastError());
        return false;
    }
    if (!source.isActive())
        return false;

    QStringList placeholders;
    for (int i = 0; i < columns; ++i)
        placeholders << QStringLiteral("?");
    QSqlQuery insert(target);
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES ( %2 )")
                            .arg(table, placeholders.join(QStringLiteral(", "))))) {
        sqlWarning(insert.lastError());
        return false;
    }
    while (source.next()) {
        for (int i = 0; i < columns; ++i) {
            // Every value arrives as text, a NULL as empty text; the column
            // affinity turns numbers back into numbers.
            const QVariant value = source.value(i);
            insert.bindValue(i, value.isNull() ? QStringLiteral("") : value.toString());
        }
        if (!insert.exec()) {
            sqlWarning(insert.lastError());
            return false;
        }
    }
    return true;
}

bool KVXMainWindow::writeSchema(QSqlDatabase exportDb)
{
    QFile script(QStringLiteral(":/KVXDatabase/Resources/database_create.sql"));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    const QStringList statements = QString::fromUtf8(script.readAll()).split(QLatin1Char(';'));
    bool written = true;
    for (const QString &part : statements) {
        const QString statement = part.trimmed();
        if (statement.isEmpty())
            continue;
        QSqlQuery query(exportDb);
        if (!query.exec(statement)) {
            written = false;
            break;
        }
    }
    if (!written || !exportDb.commit()) {
        sqlWarning(exportDb.lastError());
        return false;
    }
    return true;
}

bool KVXMainWindow::exportMasterData(QSqlDatabase exportDb, const QString &exportPath)
{
    if (!exportSucceeded(exportDb, exportPath)) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Export-Datenbank konnte nicht erstellt werden!"));
        return false;
    }
    return true;
}

// The writer proper: false after a failure that ends the export (its SQL
// warning has been shown; the caller adds the export failure message).
bool KVXMainWindow::exportSucceeded(QSqlDatabase exportDb, const QString &exportPath)
{
    QSqlDatabase &source = *KVXDocument::database();
    const QString predecessorPath = m_document->filepath();

    if (!exportDb.open())
        return false;
    QSqlQuery(exportDb).exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    QSqlQuery(exportDb).exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    if (!exportDb.transaction())
        return false;
    if (!writeSchema(exportDb))
        return false;

    if (!exportDb.transaction())
        return false;
    if (!copyTableRows(exportDb, QStringLiteral("id_generator"), QString()))
        return false;

    {
        QSqlQuery meta(source);
        if (!meta.prepare(QStringLiteral(
                "SELECT key, value FROM meta WHERE key <> :key1 AND key <> :key2"))) {
            sqlWarning(meta.lastError());
            return false;
        }
        meta.bindValue(QStringLiteral(":key1"), QStringLiteral("exportedTo"));
        meta.bindValue(QStringLiteral(":key2"), QStringLiteral("exportedFrom"));
        if (!meta.exec()) {
            sqlWarning(meta.lastError());
            return false;
        }
        if (!meta.isActive())
            return false;
        int failed = 0;
        QSqlQuery insert(exportDb);
        insert.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES (:key, :value)"));
        while (meta.next()) {
            const QString key = meta.value(0).toString();
            const QString value = key == QLatin1String("fileversion") ? QStringLiteral("0.2")
                                                                      : meta.value(1).toString();
            insert.bindValue(QStringLiteral(":key"), key);
            insert.bindValue(QStringLiteral(":value"), value);
            if (!insert.exec()) {
                sqlWarning(insert.lastError());
                ++failed;
            }
        }
        if (failed > 0)
            return false;
    }

    if (!copyTableRows(exportDb, QStringLiteral("addresslist"), QString())
        || !copyTableRows(exportDb, QStringLiteral("addresslist_item"), QString()))
        return false;

    {
        QStringList columns;
        QStringList placeholders;
        for (const char *column : ProjectColumns) {
            columns << QLatin1String(column);
            placeholders << QLatin1Char(':') + QLatin1String(column);
        }
        QSqlQuery project(source);
        if (project.exec(
                QStringLiteral("SELECT %1 FROM kvx").arg(columns.join(QStringLiteral(", "))))) {
            while (project.next()) {
                QSqlQuery insert(exportDb);
                if (!insert.prepare(QStringLiteral("INSERT INTO kvx (%1) VALUES (%2)")
                                        .arg(columns.join(QStringLiteral(", ")),
                                             placeholders.join(QStringLiteral(", "))))) {
                    sqlWarning(insert.lastError());
                    continue;
                }
                for (int i = 0; i < columns.size(); ++i) {
                    const QVariant value = project.value(i);
                    insert.bindValue(placeholders.at(i),
                                     value.isNull() ? QVariant(QVariant::String)
                                                    : QVariant(value.toString()));
                }
                if (!insert.exec())
                    sqlWarning(insert.lastError());
            }
        }
    }

    if (!copyTableRows(exportDb, QStringLiteral("company"), QStringLiteral("WHERE category > 0")))
        return false;

    for (const char *logoColumn : { "logo_image_id", "logo2_image_id" }) {
        QSqlQuery logo(source);
        int id = 0;
        if (logo.exec(QStringLiteral("SELECT %1 FROM kvx").arg(QLatin1String(logoColumn)))
            && logo.next())
            id = logo.value(0).toInt();
        logo.finish();
        if (id <= 0)
            continue;
        const QByteArray image = m_document->imageData(id);
        const QByteArray thumbnail = m_document->thumbnailData(id);
        QSqlQuery details(source);
        if (!details.prepare(QStringLiteral(
                "SELECT image_ct, image_width, image_height, thumbnail_ct, thumbnail_width, "
                "thumbnail_height FROM image WHERE id=:id"))) {
            sqlWarning(details.lastError());
            continue;
        }
        details.bindValue(QStringLiteral(":id"), id);
        if (!details.exec()) {
            sqlWarning(details.lastError());
            continue;
        }
        if (!details.next())
            continue;
        QSqlQuery insert(exportDb);
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO image (id, image, image_ct, image_width, image_height, thumbnail, "
                "thumbnail_ct, thumbnail_width, thumbnail_height) VALUES (:id, :image, "
                ":image_ct, :image_width, :image_height, :thumbnail, :thumbnail_ct, "
                ":thumbnail_width, :thumbnail_height)"))) {
            sqlWarning(insert.lastError());
            continue;
        }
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
            sqlWarning(insert.lastError());
    }

    if (!copyTableRows(exportDb, QStringLiteral("external_entry_number"), QString()))
        return false;
    {
        QSqlQuery numbers(source);
        if (numbers.exec(QStringLiteral("SELECT number FROM entry"))) {
            QSqlQuery insert(exportDb);
            if (!insert.prepare(QStringLiteral("INSERT INTO external_entry_number (number, "
                                               "filepath) VALUES (:number, :filepath)"))) {
                sqlWarning(insert.lastError());
            } else {
                while (numbers.next()) {
                    insert.bindValue(QStringLiteral(":number"), numbers.value(0).toString());
                    insert.bindValue(QStringLiteral(":filepath"), predecessorPath);
                    if (!insert.exec())
                        sqlWarning(insert.lastError());
                }
            }
        }
    }

    {
        QSqlQuery from(exportDb);
        if (!from.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES (:key, :value)"))) {
            sqlWarning(from.lastError());
        } else {
            from.bindValue(QStringLiteral(":key"), QStringLiteral("exportedFrom"));
            from.bindValue(QStringLiteral(":value"), predecessorPath);
            if (!from.exec())
                sqlWarning(from.lastError());
        }
    }
    if (!exportDb.commit()) {
        sqlWarning(exportDb.lastError());
        return false;
    }

    // The follow-up's first report takes the next number and the next id;
    // counters at the end of their range would wrap to negative ones.
    const int highestNumber = m_document->maxEntryNumberValue();
    if (highestNumber >= std::numeric_limits<int>::max()) {
        KVXMessage::critical(this, tr("Bauberichtnummer ungültig "),
                             tr("Die höchste Bauberichtnummer ist zu groß; der Folgebericht "
                                "kann keine Nummer erhalten."));
        return false;
    }
    if (!exportDb.transaction())
        return false;
    int newId = 1;
    {
        QSqlQuery counter(source);
        counter.prepare(QStringLiteral(
            "SELECT id_table, id_counter FROM id_generator WHERE id_table = :tablename"));
        counter.bindValue(QStringLiteral(":tablename"), QStringLiteral("entry"));
        QSqlQuery update(exportDb);
        if (counter.exec() && counter.next()) {
            const qint64 last = counter.value(1).toLongLong();
            if (last < 0 || last >= std::numeric_limits<int>::max()) {
                KVXMessage::critical(this, tr("Nummernvergabe"),
                                     tr("Der Zähler der Tabelle entry steht auf %1; der "
                                        "Folgebericht kann keine Nummer erhalten.")
                                         .arg(last));
                return false;
            }
            newId = int(last + 1);
            update.prepare(QStringLiteral(
                "UPDATE id_generator SET id_counter = :newid WHERE id_table = :tablename"));
            update.bindValue(QStringLiteral(":newid"), newId);
        } else {
            update.prepare(QStringLiteral(
                "INSERT INTO id_generator (id_table, id_counter) VALUES (:tablename, 1)"));
        }
        update.bindValue(QStringLiteral(":tablename"), QStringLiteral("entry"));
        update.exec();
    }
    {
        const QString empty = QStringLiteral("");
        const QString number = tr("%0 (Entwurf)").arg(highestNumber + 1, 3, 10, QLatin1Char('0'));
        const QVector<QPair<const char *, QVariant>> values = {
            { "id", newId },
            { "locked", 0 },
            { "persistent_document", empty },
            { "persistent_document_ct", empty },
            { "number", number },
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
            sqlWarning(insert.lastError());
    }
    if (!exportDb.commit()) {
        sqlWarning(exportDb.lastError());
        return false;
    }

    // The predecessor remembers its first follow-up only, and only once the
    // follow-up is complete: a failed export leaves it as it was.
    QSqlQuery lookup(source);
    if (!lookup.prepare(QStringLiteral("SELECT key, value FROM meta WHERE key=:key"))) {
        sqlWarning(lookup.lastError());
        return true;
    }
    lookup.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
    if (!lookup.exec()) {
        sqlWarning(lookup.lastError());
        return true;
    }
    const bool marked = lookup.next();
    lookup.finish();
    if (!marked) {
        QSqlQuery mark(source);
        if (!mark.prepare(QStringLiteral("INSERT INTO meta (key, value) VALUES (:key, :value)"))) {
            sqlWarning(mark.lastError());
            return true;
        }
        mark.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
        mark.bindValue(QStringLiteral(":value"), exportPath);
        if (!mark.exec())
            sqlWarning(mark.lastError());
    }
    return true;
}

void KVXMainWindow::on_actionExportMasterData_triggered()
{
    if (!documentIsOpen())
        return;
    const QString path = m_document->filepath();
    const QString title = tr("Stammdaten Export");
    if (!QFileInfo(path).isWritable()) {
        KVXMessage::warning(this, title,
                            tr("Der Stammdaten Export kann für dieses Dokument nicht durchgeführt "
                               "werden,\nda die Datei %1 schreibgeschützt ist.")
                                .arg(native(path)));
        return;
    }

    if (m_document->upgraded()) {
        const QMessageBox::StandardButton answer = KVXMessage::warning(
            this, title,
            tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nUm den "
               "Stammdaten Export durchführen zu können, muss es jetzt im aktuellen Dateiformat "
               "gespeichert werden.\nSie können das Dokument dann nicht mehr mit füheren "
               "Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return;
        m_document->setUpgraded(false);
        const int saved = m_document->save();
        if (saved != 0) {
            m_document->setUpgraded(true);
            if (saved == 2)
                KVXMessage::critical(this, tr("Fehler"),
                                     tr("Beim Speichern des Dokuments ist ein Fehler "
                                        "aufgetreten!"));
            return;
        }
    }

    bool exportedBefore = false;
    const QString firstFollowUp = exportedToPath(&exportedBefore);
    if (exportedBefore
        && KVXMessage::question(this, tr("Hinweis"),
                                tr("Die Stammdaten dieser Datei wurden bereits exportiert nach "
                                   "%0.\nExport der Stammdaten fortsetzen?")
                                    .arg(native(firstFollowUp)))
            != QMessageBox::Yes)
        return;

    if (g_documentModified
        && KVXMessage::question(this, tr("Hinweis"),
                                tr("Die Datei wird vor dem Exportieren der Stammdaten "
                                   "gespeichert!\nExport der Stammdaten fortsetzen?"))
            != QMessageBox::Yes)
        return;

    const QString target = getSaveFileName(this, title, QString(), tr("Werkjournal (*.wj2)"),
                                           nullptr, QFileDialog::Options(),
                                           FileDialogMasterDataExport, QStringLiteral("wj2"));
    if (target.isEmpty())
        return;
    if (isExportTargetRefused(target)) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Sie können nicht in die Originaldatei exportieren!"));
        return;
    }

    const QString temporary = m_document->getFreeTempFile(QString());
    bool exported = false;
    {
        QSqlDatabase exportDb
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(ExportConnection));
        exportDb.setDatabaseName(temporary);
        exported = exportMasterData(exportDb, target);
        exportDb.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(ExportConnection));
    if (!exported) {
        QFile::remove(temporary);
        return;
    }

    // The writer marked the predecessor (unless it had been exported before);
    // the mark is taken back if the follow-up never reaches its path.
    const bool markedNow = !exportedBefore;
    auto takeBackMark = [this, markedNow](bool wasSaved) {
        if (!markedNow || !documentIsOpen())
            return;
        QSqlQuery unmark(*KVXDocument::database());
        unmark.prepare(QStringLiteral("DELETE FROM meta WHERE key = :key"));
        unmark.bindValue(QStringLiteral(":key"), QStringLiteral("exportedTo"));
        unmark.exec();
        if (wasSaved && m_document->save() != 0)
            g_documentModified = true;
    };
    auto failExport = [&](bool wasSaved) {
        KVXMessage::critical(this, tr("Fehler"),
                             tr("Export-Datenbank konnte nicht erstellt werden!"));
        takeBackMark(wasSaved);
        QFile::remove(temporary);
    };

    // The follow-up is written beside the chosen file before the predecessor
    // is saved and renamed over it afterwards: a file already there is never
    // deleted first, and a copy that cannot be written stops the export
    // before the predecessor's file has changed.
    QSaveFile out(target);
    bool written = false;
    {
        QFile in(temporary);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
            written = true;
            while (written && !in.atEnd()) {
                const QByteArray chunk = in.read(1 << 20);
                written = !chunk.isEmpty() && out.write(chunk) == chunk.size();
            }
        }
    }
    if (!written) {
        out.cancelWriting();
        failExport(false);
        return;
    }

    if (saveDocument(false, true) != 0) {
        out.cancelWriting();
        takeBackMark(false);
        QFile::remove(temporary);
        return;
    }
    if (!out.commit()) {
        failExport(true);
        return;
    }
    if (!QFile::remove(temporary))
        return;

    bool moveSync = false;
    if (isSyncFile(path)) {
        moveSync = KVXMessage::question(
                       this, tr("Dropbox Synchronisation"),
                       tr("Für die Datei\n%1\nist die Dropbox Synchronisation eingeschaltet.\n\n"
                          "Dropbox Synchronisation jetzt ausschalten und für Datei \n%2\n"
                          "einschalten?")
                           .arg(native(path), native(target)))
            == QMessageBox::Yes;
    }
    if (moveSync)
        stopDropboxSync();
    closeDocument(false);
    openDocument(target, true, true);
    if (moveSync) {
        startDropboxSync();
        m_ui->actionStartDropboxSync->setEnabled(false);
        m_ui->actionStopDropboxSync->setEnabled(true);
    }
}

// --- compaction -------------------------------------------------------------------

int KVXMainWindow::deleteUnreferencedImages()
{
    KVXSqlTableModel *meta = m_document->modelMeta();
    if (!meta)
        return 1;
    const int rows = meta->rowCount(QModelIndex(), true);
    for (int row = 0; row < rows; ++row) {
        if (meta->fieldData(row, QStringLiteral("key"), Qt::DisplayRole).toString()
                == QLatin1String("imageDeletion")
            && meta->fieldData(row, QStringLiteral("value"), Qt::DisplayRole).toString()
                == QLatin1String("done"))
            return 0;
    }

    QSqlDatabase &db = *KVXDocument::database();
    QList<int> referenced;
    {
        QSqlQuery logos(db);
        if (!logos.prepare(QStringLiteral("SELECT logo_image_id, logo2_image_id FROM kvx"))
            || !logos.exec()) {
            KVXMessage::warning(this, QStringLiteral("SQL Error"), logos.lastError().text());
            return 1;
        }
        const int first = logos.record().indexOf(QStringLiteral("logo_image_id"));
        const int second = logos.record().indexOf(QStringLiteral("logo2_image_id"));
        while (logos.next()) {
            for (int column : { first, second }) {
                const int id = logos.value(column).toInt();
                if (id > 0)
                    referenced << id;
            }
        }
    }
    {
        QSqlQuery photos(db);
        if (!photos.prepare(QStringLiteral("SELECT photo_image_id FROM entry_photo"))
            || !photos.exec()) {
            KVXMessage::warning(this, QStringLiteral("SQL Error"), photos.lastError().text());
            return 1;
        }
        while (photos.next())
            referenced << photos.value(0).toInt();
    }

    const QList<int> ids = m_document->imageIds();
    for (int id : ids) {
        if (!referenced.contains(id))
            m_document->deleteImage(id);
    }

    QSqlQuery mark(db);
    if (!mark.exec(
            QStringLiteral("INSERT INTO meta (key, value) VALUES ( 'imageDeletion', 'done' )")))
        KVXMessage::warning(this, QStringLiteral("SQL Error"), mark.lastError().text());
    return 0;
}

void KVXMainWindow::on_actionCompactDB_triggered()
{
    if (!documentIsOpen())
        return;
    const QString title = tr("Datenbank bereinigen");
    // A document that was never saved has no file to compact into; the save
    // at the end would fail only after the pictures were already removed.
    if (documentIsNew()) {
        KVXMessage::information(this, title,
                                tr("Das Dokument wurde noch nicht gespeichert.\nBitte speichern "
                                   "Sie es zuerst unter einem Dateinamen; danach kann die "
                                   "Datenbank bereinigt werden."));
        return;
    }
    {
        KVXMessage::Request ask;
        ask.icon = QMessageBox::Information;
        ask.title = title;
        ask.text = tr(" Verringern der Datenbankgröße durch Bereinigung der Datenbank\n\n"
                      "Bestimmte Datenbankvorgänge, wie z.B. das Löschen von Daten, führen zur "
                      "Fragmentierung der Datenbank-Datei.\nDurch das Bereinigen der Datenbank "
                      "werden die Tabellendaten zusammenhängend angeordnet und die "
                      "Datenbankdatei-Struktur wird neu organisiert.\nDieser Vorgang kann, "
                      "insbesondere nach dem Löschen von Fotos, zu einer z.T. erheblichen "
                      "Reduzierung der Dateigröße führen.\n");
        ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        ask.buttonTexts = { { QMessageBox::Ok, tr("Datenbank bereinigen") },
                            { QMessageBox::Cancel, tr("Abbrechen") } };
        if (KVXMessage::show(this, ask) != QMessageBox::Ok)
            return;
    }

    // A notice, not a question: it shows while the work runs and takes no answer.
    QMessageBox notice(this);
    notice.setIcon(QMessageBox::NoIcon);
    notice.setStandardButtons(QMessageBox::NoButton);
    notice.setWindowTitle(title);
    notice.setModal(false);
    auto hideNotice = [&notice]() {
        notice.hide();
        QCoreApplication::processEvents();
    };

    if (g_documentModified) {
        KVXMessage::Request ask;
        ask.icon = QMessageBox::Question;
        ask.title = title;
        ask.text = tr("Das Dokument wurde geändert.\nVor dem Bereinigen der Datenbank werden die "
                      "Änderungen gespeichert.\n");
        ask.buttons = QMessageBox::Ok | QMessageBox::Cancel;
        ask.buttonTexts = { { QMessageBox::Ok, tr("Speichern und Bereinigen der Datenbank") },
                            { QMessageBox::Cancel, tr("Abbrechen") } };
        if (KVXMessage::show(this, ask) != QMessageBox::Ok)
            return;
        setWaitCursor();
        notice.setText(tr("Die Datenbank wird jetzt bereinigt.\nDieser Vorgang kann für größere "
                          "Datenbanken einige Minuten dauern\n\nUnterbrechen Sie diesen Vorgang "
                          "nicht und schalten Sie den Computer nicht aus.\n"));
        notice.show();
        QCoreApplication::processEvents();
        sleep(s_compactionPause);
        entryWidget()->actionAskForSubmit();
        const int saved = m_document->save();
        if (saved != 0) {
            if (saved == 2)
                KVXMessage::critical(this, title,
                                     tr("Beim Speichern des Dokuments ist ein Fehler "
                                        "aufgetreten!\nDie Datenbank konnte nicht bereinigt "
                                        "werden.\n"));
            hideNotice();
            restoreCursor();
            return;
        }
        g_documentModified = false;
    } else {
        setWaitCursor();
        notice.setText(tr("Die Datenbank wird jetzt bereinigt.\nDieser Vorgang kann für größere "
                          "Datenbanken mehrere Minuten dauern.\n\nUnterbrechen Sie diesen "
                          "Vorgang nicht und schalten Sie den Computer nicht aus.\n"));
        notice.show();
        QCoreApplication::processEvents();
        sleep(s_compactionPause);
    }

    const QString path = m_document->filepath();
    const SizeText before = sizeText(QFileInfo(path).size());

    if (deleteUnreferencedImages() != 0) {
        hideNotice();
        KVXMessage::critical(this, title,
                             tr("Aufgrund eines SQL-Fehlers konnte die Datenbank nicht bereinigt "
                                "werden."));
        restoreCursor();
        return;
    }

    // VACUUM refuses to run while any statement on the connection is still
    // stepping: the document's models read their rows lazily, so every one of
    // them is read to its end first.
    for (QSqlQueryModel *model : m_document->findChildren<QSqlQueryModel *>()) {
        while (model->canFetchMore())
            model->fetchMore();
    }
    QSqlQuery vacuum(*KVXDocument::database());
    if (!vacuum.exec(QStringLiteral("VACUUM"))) {
        hideNotice();
        restoreCursor();
        KVXMessage::warning(nullptr, QStringLiteral("SQL Error"), vacuum.lastError().text());
        KVXMessage::critical(this, title,
                             tr("Aufgrund eines SQL-Fehlers konnte die Datenbank nicht bereinigt "
                                "werden."));
        return;
    }
    restoreCursor();
    const int saved = m_document->save();
    hideNotice();
    if (saved != 0) {
        if (saved == 2)
            KVXMessage::critical(this, title,
                                 tr("Beim Speichern der bereinigten Datenbank ist ein Fehler "
                                    "aufgetreten!"));
        return;
    }

    const SizeText after = sizeText(QFileInfo(m_document->filepath()).size());
    KVXMessage::information(this, title,
                            shrank(before, after)
                                ? tr("Die Datenbank wurde erfolgreich bereinigt.\nDie Dateigröße "
                                     "wurde von %1 auf %2 reduziert.")
                                      .arg(before.text(), after.text())
                                : tr("Die Datenbank wurde erfolgreich bereinigt.\n"));
}
