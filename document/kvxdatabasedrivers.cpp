/*
 * Passes on Qt's own list of SQL driver names unchanged.
 */
#include "document/kvxdatabasedrivers.h"

#include <QSqlDatabase>

QStringList availableDatabaseDrivers()
{
    return QSqlDatabase::drivers();
}
