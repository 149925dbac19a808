#ifndef KVXREPORTROWS_H
#define KVXREPORTROWS_H

#include "platform/kvxreport.h"

#include <QSqlDatabase>

#include <memory>

// The report engine's rows from a document connection. While a statement
// runs the connection is query_only and bounded in time and value size, and
// both are taken off again afterwards, whatever the statement did.
class KVXDocumentReportRows : public KVXReportRowSource
{
public:
    explicit KVXDocumentReportRows(const QSqlDatabase &database);

    // The open document's connection (or the named connection that older
    // paths open), for a report run from the window.
    static std::shared_ptr<KVXReportRowSource> ofOpenDocument();

    bool isOpen() const override;
    Result read(const QString &statement, int maxValueBytes, const std::function<bool()> &stop,
                const std::function<bool(const QStringList &)> &row) override;

private:
    QSqlDatabase m_database;
};

#endif // KVXREPORTROWS_H
