/*
 * Opens SQLite connections to document files with settings that depend on their use. The scope
 * class wraps this for side connections: its constructor picks a unique name, starts the time
 * bound where one applies, then opens, and its destructor unregisters the name.
 */
#include "document/kvxsideconnection.h"

#include "document/kvxdocument.h"

#include <QAtomicInt>
#include <QSqlQuery>

bool KVXSideConnection::open(QSqlDatabase &db, Use use)
{
    if (use == Reading) {
        const QString readOnly = QStringLiteral("QSQLITE_OPEN_READONLY");
        const QString options = db.connectOptions();
        // Connect options take effect only at the open. Whole entries are compared, so "A=1"
        // becomes "A=1;QSQLITE_OPEN_READONLY" once, however often this runs.
        if (!options.split(QLatin1Char(';')).contains(readOnly))
            db.setConnectOptions(options.isEmpty() ? readOnly
                                                   : options + QLatin1Char(';') + readOnly);
    }
    if (!db.open())
        return false;
    KVXSchemaWatch::watch(db);
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    if (use != Writing)
        pragma.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
    return true;
}

KVXSideConnectionScope::KVXSideConnectionScope(const QString &tag, const QString &path,
                                               KVXSideConnection::Use use)
{
    // Names of their own, as checks may run on several threads at once.
    static QAtomicInt serial;
    m_name = KVXDocument::connectionName()
        + QStringLiteral("-%1-%2").arg(tag).arg(serial.fetchAndAddRelaxed(1));
    if (use != KVXSideConnection::Writing)
        m_bound.reset(new KVXSchemaWatch::Span(KVXSchemaWatch::fileBytes(path)));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_open = KVXSideConnection::open(m_db, use);
}

KVXSideConnectionScope::~KVXSideConnectionScope()
{
    m_db.close();
    // Qt warns when a name is removed while a handle still uses it, so this handle is dropped
    // first; copies from database() must be gone too.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
