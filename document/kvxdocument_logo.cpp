// The two project logos of the page header: the project row names each by
// its picture in the image store, with its alignment (1 left, 2 centred,
// 3 right). The pictures themselves are stored like every other picture.
#include "document/kvxdocument.h"

#include <QSqlQuery>

KVXError KVXDocument::setProjectLogo(int logoIndex, int imageId, int alignment)
{
    if (logoIndex != 0 && logoIndex != 1)
        return KVXError::failure(tr("Es gibt nur ein erstes und ein zweites Projektlogo."));
    // The project table has one row.
    QSqlQuery query(*database());
    query.prepare(
        logoIndex == 0
            ? QStringLiteral("UPDATE kvx SET logo_image_id=:image_id,logo_align=:align")
            : QStringLiteral("UPDATE kvx SET logo2_image_id=:image_id,logo2_align=:align"));
    query.bindValue(QStringLiteral(":image_id"), imageId);
    query.bindValue(QStringLiteral(":align"), alignment);
    if (query.exec())
        return KVXError();
    return databaseError(query.lastError());
}
