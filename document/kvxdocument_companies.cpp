// What a company that leaves the lists leaves behind in the reports. Draft
// reports name live list rows; finished reports name their frozen copies,
// so only drafts can hold the id of a removed company, and only drafts are
// touched here.
#include "core/companyoutputformat.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsavepoint.h"
#include "document/kvxsqltablemodel.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The section tables whose rows name a company, once each.
QStringList companyTables()
{
    QStringList tables;
    for (const KVXReportSections::Section &section : KVXReportSections::all()) {
        const QString table = QString::fromLatin1(section.table);
        if (section.companies && !tables.contains(table))
            tables << table;
    }
    return tables;
}

const char DraftsCondition[] = "entry_id IN (SELECT id FROM entry WHERE locked = 0)";

qint64 companyIdCounter(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = :tablename"));
    query.bindValue(QStringLiteral(":tablename"), QStringLiteral("company"));
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

} // namespace

int KVXDocument::draftReportsNamingCompany(int companyId)
{
    QSqlDatabase *db = database();
    if (!m_valid || !db->isOpen() || companyId <= 0)
        return 0;
    QStringList parts;
    for (const QString &table : companyTables())
        parts << QStringLiteral("SELECT entry_id FROM %1 WHERE company_id = :id AND %2")
                     .arg(table, QLatin1String(DraftsCondition));
    QSqlQuery query(*db);
    query.prepare(QStringLiteral("SELECT COUNT(DISTINCT entry_id) FROM (%1)")
                      .arg(parts.join(QLatin1String(" UNION ALL "))));
    query.bindValue(QStringLiteral(":id"), companyId);
    if (!query.exec() || !query.next())
        return 0;
    int count = query.value(0).toInt();
    // Rows the editor holds but has not stored yet name the company too.
    QSet<int> pendingReports;
    for (const auto &models : m_entryModels) {
        for (auto it = models.cbegin(); it != models.cend(); ++it) {
            KVXSqlTableModel *model = it.value();
            if (!model || !model->isDirty()
                || !KVXReportSections::isSectionTable(model->tableName())
                || model->fieldIndex(QStringLiteral("company_id")) < 0)
                continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->fieldData(row, QStringLiteral("company_id"), Qt::EditRole).toInt()
                    == companyId)
                    pendingReports.insert(it.key());
            }
        }
    }
    if (!pendingReports.isEmpty()) {
        // Those already counted from the file are not counted twice.
        QSqlQuery stored(*db);
        for (int entryId : qAsConst(pendingReports)) {
            QStringList hits;
            for (const QString &table : companyTables())
                hits << QStringLiteral("SELECT 1 FROM %1 WHERE company_id = :id AND entry_id = "
                                       ":entry")
                            .arg(table);
            stored.prepare(
                QStringLiteral("SELECT EXISTS (%1)").arg(hits.join(QLatin1String(" UNION ALL "))));
            stored.bindValue(QStringLiteral(":id"), companyId);
            stored.bindValue(QStringLiteral(":entry"), entryId);
            if (stored.exec() && stored.next() && !stored.value(0).toBool()
                && !isEntryIdLocked(entryId))
                ++count;
        }
    }
    return count;
}

bool KVXDocument::clearRemovedCompanyFromDrafts(int companyId)
{
    QSqlDatabase *db = database();
    if (!m_valid || !db->isOpen() || companyId <= 0)
        return false;
    {
        // A company still in the file (the removal was not stored) keeps
        // every report that names it.
        QSqlQuery exists(*db);
        exists.prepare(QStringLiteral("SELECT COUNT(*) FROM company WHERE id = :id"));
        exists.bindValue(QStringLiteral(":id"), companyId);
        if (!exists.exec() || !exists.next() || exists.value(0).toInt() != 0)
            return false;
    }
    KVXSavepoint savepoint(this, QStringLiteral("clear_removed_company"));
    for (const QString &table : companyTables()) {
        QSqlQuery clear(*db);
        clear.prepare(
            QStringLiteral("UPDATE %1 SET company_id = NULL WHERE company_id = :id AND %2")
                .arg(table, QLatin1String(DraftsCondition)));
        clear.bindValue(QStringLiteral(":id"), companyId);
        if (!clear.exec())
            return false;
    }
    if (!savepoint.commit())
        return false;

    // The report models built so far show the file again; one with edits
    // not yet stored keeps them and loses only the company.
    for (const auto &models : m_entryModels) {
        for (auto it = models.cbegin(); it != models.cend(); ++it) {
            KVXSqlTableModel *model = it.value();
            if (!model || model->fieldIndex(QStringLiteral("company_id")) < 0
                || isEntryIdLocked(it.key()))
                continue;
            if (!model->isDirty()) {
                model->select();
                continue;
            }
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->fieldData(row, QStringLiteral("company_id"), Qt::EditRole).toInt()
                    == companyId)
                    model->setFieldData(row, QStringLiteral("company_id"), QVariant());
            }
        }
    }
    return true;
}

KVXResult<int> KVXDocument::appendCompanies(const QList<NewCompany> &companies)
{
    QSqlDatabase *db = database();
    if (!m_valid || !db->isOpen())
        return KVXError::failure(
            tr("Es ist kein Dokument geöffnet; die Firmen wurden nicht angelegt."));
    if (companies.isEmpty())
        return 0;
    // Column names go into the statement: only those of the schema.
    const QStringList &fields = companyFieldNames();
    for (const NewCompany &company : companies) {
        if (company.list != 1 && company.list != 2)
            return KVXError::failure(
                tr("Eine Firma gehört in Liste 1 oder 2; die Firmen wurden nicht angelegt."));
        for (auto it = company.values.cbegin(); it != company.values.cend(); ++it) {
            if (!fields.contains(it.key()))
                return KVXError::failure(
                    tr("Das Feld „%1“ gibt es bei Firmen nicht; die Firmen wurden nicht angelegt.")
                        .arg(it.key()));
        }
    }
    const KVXResult<int> ids = reserveIds(QStringLiteral("company"), companies.size());
    if (ids.isError())
        return ids.error();
    QStringList placeholders;
    for (int i = 0; i < fields.size(); ++i)
        placeholders << QStringLiteral(":f%1").arg(i);
    QSqlQuery insert(*db);
    if (!insert.prepare(
            QStringLiteral("INSERT INTO company (id, category, %1) VALUES (:id, "
                           ":category, %2)")
                .arg(fields.join(QLatin1Char(',')), placeholders.join(QLatin1Char(',')))))
        return databaseError(insert.lastError());
    int id = ids.value();
    for (const NewCompany &company : companies) {
        insert.bindValue(QStringLiteral(":id"), id++);
        insert.bindValue(QStringLiteral(":category"), company.list);
        for (int i = 0; i < fields.size(); ++i) {
            // Every column is NOT NULL: a field not named is an empty text.
            const QString value = company.values.value(fields.at(i));
            insert.bindValue(placeholders.at(i), value.isNull() ? QStringLiteral("") : value);
        }
        if (!insert.exec())
            return databaseError(insert.lastError());
    }
    for (KVXSqlTableModel *model : { m_modelCompany1, m_modelCompany2 }) {
        if (model) {
            model->select();
            model->fetchAll();
        }
    }
    return companies.size();
}

KVXDocument::CompanyIdMark KVXDocument::companyIdMark() const
{
    QSqlDatabase *db = database();
    if (!m_valid || !db->isOpen())
        return CompanyIdMark();
    return { writtenRowCount(), companyIdCounter(*db) };
}

bool KVXDocument::returnCompanyIdDraws(const CompanyIdMark &mark)
{
    QSqlDatabase *db = database();
    if (!m_valid || !db->isOpen() || mark.written < 0 || mark.counter < 0)
        return false;
    for (const KVXSqlTableModel *model : { m_modelCompany1, m_modelCompany2 }) {
        if (model && model->isDirty())
            return false;
    }
    const qint64 counter = companyIdCounter(*db);
    const qint64 written = writtenRowCount();
    // Every draw writes the counter's one row once; anything else written
    // since (a list stored by a sorting header, by "Drucken") is kept, and
    // so are the ids it may name.
    if (counter <= mark.counter || written - mark.written != counter - mark.counter)
        return false;
    QSqlQuery write(*db);
    write.prepare(QStringLiteral(
        "UPDATE id_generator SET id_counter = :counter WHERE id_table = :tablename"));
    write.bindValue(QStringLiteral(":counter"), mark.counter);
    write.bindValue(QStringLiteral(":tablename"), QStringLiteral("company"));
    if (!write.exec() || write.numRowsAffected() != 1)
        return false;
    // The counter is back where the saved file may have it: the rows
    // written for the draws and their return are no unsaved work.
    m_savedRowCount += writtenRowCount() - mark.written;
    return true;
}
