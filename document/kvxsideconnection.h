#ifndef KVXSIDECONNECTION_H
#define KVXSIDECONNECTION_H

#include "document/kvxdamagewatch.h"
#include "document/kvxschemawatch.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

// Every SQLite connection to a document goes through here, so that a
// document's schema never decides what runs: a document is outside input,
// and its schema may name SQL functions, or carry rules (CHECK) whose
// expressions cost what their author chose.
namespace KVXSideConnection {
enum Use {
    Writing, // the program's own connection and the files it writes
    Checking, // checked, where SQLite may play a journal or log into it first
    Reading // looked at and checked only
};

// Opens db (driver and name already set) for the use. A connection that
// checks a file evaluates none of its CHECK rules: SQLite's check would run
// each on every row, before the open removed the rules. Every connection
// runs under the time bound of KVXSchemaWatch wherever a span of it holds.
bool open(QSqlDatabase &db, Use use);
} // namespace KVXSideConnection

// A connection of its own to a document file beside the program's one, for
// as long as this object lives: made, opened for the use, and removed again.
// One that checks or reads is all one check: bounded (KVXSchemaWatch) for
// as long as it lives.
class KVXSideConnectionScope
{
public:
    KVXSideConnectionScope(const QString &tag, const QString &path, KVXSideConnection::Use use);
    ~KVXSideConnectionScope();
    KVXSideConnectionScope(const KVXSideConnectionScope &) = delete;
    KVXSideConnectionScope &operator=(const KVXSideConnectionScope &) = delete;

    bool isOpen() const { return m_open; }
    QSqlDatabase database() const { return m_db; }

private:
    KVXDamageWatch::Elsewhere m_elsewhere;
    std::unique_ptr<KVXSchemaWatch::Span> m_bound;
    QString m_name;
    QSqlDatabase m_db;
    bool m_open = false;
};

#endif // KVXSIDECONNECTION_H
