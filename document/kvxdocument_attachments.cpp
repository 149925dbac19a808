// Documents attached to report rows are copies in a folder beside the
// document file; a row names its copy by file name in its "document" column.
#include "document/kvxdocument.h"

#include <QSqlQuery>

namespace {
// The tables whose "document" column names attached copies.
const char *const AttachmentTables[] = { "entry_constructionmaterial", "entry_scheduleddelivery" };
} // namespace

bool KVXDocument::isAttachmentNamed(const QString &name)
{
    QSqlDatabase *db = database();
    if (!db || !db->isOpen())
        return true;
    for (const char *table : AttachmentTables) {
        QSqlQuery query(*db);
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE document = :name")
                          .arg(QLatin1String(table)));
        query.bindValue(QStringLiteral(":name"), name);
        // When the document cannot tell, the copy counts as named.
        if (!query.exec() || !query.next() || query.value(0).toInt() != 0)
            return true;
    }
    return false;
}
