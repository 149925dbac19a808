/*
 * Answers each question with one SELECT on the connection KVXDocument::database() hands out, and
 * reports a missing connection or a failed query through the return value.
 */
#include "document/kvxdocumentreadouts.h"

#include "document/kvxdocument.h"

#include <QSqlQuery>

qint64 documentTableRowCount(const QString &table)
{
    QSqlDatabase *db = KVXDocument::database();
    // Only a name of the program's own list ever goes into the statement.
    if (!db || !KVXDocument::documentTables().contains(table))
        return -1;
    QSqlQuery count(*db);
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !count.next())
        return -1;
    return count.value(0).toLongLong();
}

bool readProjectLogos(KVXProjectLogos *logos)
{
    QSqlDatabase *db = KVXDocument::database();
    if (!db)
        return false;
    QSqlQuery query(*db);
    if (!query.exec(QStringLiteral(
            "SELECT logo_image_id, logo_align, logo2_image_id, logo2_align FROM kvx"))
        || !query.next())
        return false;
    // The struct is written only after a row was fetched, so on false it keeps what the caller had
    // in it; a NULL column reads as 0.
    logos->imageId = query.value(0).toInt();
    logos->alignment = query.value(1).toInt();
    logos->secondImageId = query.value(2).toInt();
    logos->secondAlignment = query.value(3).toInt();
    return true;
}
