#ifndef KVXSQLITEHANDLE_H
#define KVXSQLITEHANDLE_H

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

// The SQLite handle behind a connection of Qt's SQLite driver, or null: for
// what the driver does not offer (incremental reads of a value, limits and
// progress handlers of one statement).
inline sqlite3 *kvxSqliteHandle(const QSqlDatabase &database)
{
    if (!database.driver())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

#endif // KVXSQLITEHANDLE_H
