/*
 * Runs one report statement on a document connection and hands its rows, as text, to a callback
 * one at a time. read() first switches the connection to query_only, then holds a StatementBounds
 * object for as long as the statement's query lives, and switches query_only off last. Within
 * these bounds SQLite asks the caller's stop function at intervals whether to go on. Column names
 * and the error text come back in the Result, the rows only through the callback.
 */
#include "document/kvxreportrows.h"

#include "document/kvxdocument.h"
#include "document/kvxsqlitehandle.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
int askStop(void *stop)
{
    return (*static_cast<const std::function<bool()> *>(stop))() ? 1 : 0;
}

// Bounds the time and the value size of the statements on one connection
// while it lives, and takes the bounds off again.
class StatementBounds
{
public:
    StatementBounds(sqlite3 *handle, int maxValueBytes, const std::function<bool()> *stop)
        : m_handle(handle)
    {
        if (!m_handle)
            return;
        // SQLite calls askStop about every 1000 of its virtual machine instructions, and a 1 from
        // it interrupts the statement, which then ends with an error. The handler keeps only the
        // address of the stop function, so that must outlive this object.
        sqlite3_progress_handler(m_handle, 1000, &askStop,
                                 const_cast<std::function<bool()> *>(stop));
        m_length = sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, maxValueBytes);
    }
    ~StatementBounds()
    {
        if (!m_handle)
            return;
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
        sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, m_length);
    }
    StatementBounds(const StatementBounds &) = delete;
    StatementBounds &operator=(const StatementBounds &) = delete;

private:
    sqlite3 *m_handle;
    int m_length = 0;
};
} // namespace

KVXDocumentReportRows::KVXDocumentReportRows(const QSqlDatabase &database)
    : m_database(database)
{
}

std::shared_ptr<KVXReportRowSource> KVXDocumentReportRows::ofOpenDocument()
{
    return std::make_shared<KVXDocumentReportRows>(*KVXDocument::database());
}

bool KVXDocumentReportRows::isOpen() const
{
    return m_database.isOpen();
}

KVXReportRowSource::Result
KVXDocumentReportRows::read(const QString &statement, int maxValueBytes,
                            const std::function<bool()> &stop,
                            const std::function<bool(const QStringList &)> &row)
{
    Result result;
    QSqlQuery guard(m_database);
    // Even a statement that passed the engine's checks cannot write while this holds.
    if (!guard.exec(QStringLiteral("PRAGMA query_only = ON"))) {
        result.readOnly = false;
        result.error = databaseErrorText(guard.lastError());
        return result;
    }
    {
        const StatementBounds bounds(kvxSqliteHandle(m_database), maxValueBytes, &stop);
        QSqlQuery query(m_database);
        query.setForwardOnly(true);
        if (!query.exec(statement)) {
            result.error = databaseErrorText(query.lastError());
        } else {
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i)
                result.columns << record.fieldName(i);
            bool more = true;
            while (more && query.next()) {
                QStringList values;
                values.reserve(record.count());
                for (int i = 0; i < record.count(); ++i)
                    values << query.value(i).toString();
                // A false from the callback ends the reading without an error.
                more = row(values);
            }
            // A step that failed ends the rows like the last one did.
            if (result.error.isEmpty() && query.lastError().isValid())
                result.error = databaseErrorText(query.lastError());
        }
    }
    guard.exec(QStringLiteral("PRAGMA query_only = OFF"));
    return result;
}
