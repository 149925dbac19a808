/*
 * Keeps a list of names as one value, joined by line breaks, in a single row of the open
 * document's meta table. Reading is also removing: take deletes the row it returns, so keep and
 * forget first take the whole list, change it and store it again.
 */
#include "document/kvxwaitingnames.h"

#include "document/kvxdocument.h"
#include "document/kvxsqlerror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
KVXError sqlError(const QSqlError &error)
{
    return databaseError(error, KVXSqlBox::Statement);
}
} // namespace

KVXError KVXWaitingNames::keep(const QStringList &names)
{
    if (names.isEmpty())
        return KVXError();
    QStringList kept = take();
    for (const QString &name : names) {
        // Drops repeats within the new names too: "A" kept before and "A", "B", "B" given are
        // stored as "A" and "B".
        if (!kept.contains(name))
            kept << name;
    }
    QSqlDatabase *db = KVXDocument::database();
    if (!db || !db->isOpen())
        return KVXError::failure(
            KVXDocument::tr("Die eingegebenen Namen konnten nicht behalten werden."));
    QSqlQuery store(*db);
    if (!store.prepare(
            QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES (:key, :value)")))
        return sqlError(store.lastError());
    store.bindValue(QStringLiteral(":key"), QString(MetaKey));
    store.bindValue(QStringLiteral(":value"), kept.join(QLatin1Char('\n')));
    if (!store.exec())
        return sqlError(store.lastError());
    return KVXError();
}

QStringList KVXWaitingNames::take()
{
    QSqlDatabase *db = KVXDocument::database();
    if (!db || !db->isOpen())
        return {};
    QSqlQuery read(*db);
    if (!read.prepare(QStringLiteral("SELECT value FROM meta WHERE key = :key")))
        return {};
    read.bindValue(QStringLiteral(":key"), QString(MetaKey));
    if (!read.exec() || !read.next())
        return {};
    const QString value = read.value(0).toString();
    // Ends the SELECT before the DELETE on the same table; the value is read first, as the query
    // has no row afterwards.
    read.finish();
    QSqlQuery drop(*db);
    // A name that could not be taken out is named again at the next open
    // rather than lost.
    if (drop.prepare(QStringLiteral("DELETE FROM meta WHERE key = :key"))) {
        drop.bindValue(QStringLiteral(":key"), QString(MetaKey));
        drop.exec();
    }
    return value.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

KVXError KVXWaitingNames::forget(const QString &name)
{
    QStringList kept = take();
    // An unknown name still goes on to keep while others are left, since take has removed their
    // row.
    if (kept.removeAll(name) == 0 && kept.isEmpty())
        return KVXError();
    return keep(kept);
}
