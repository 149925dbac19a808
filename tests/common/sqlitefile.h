#ifndef KVX_TESTS_SQLITEFILE_H
#define KVX_TESTS_SQLITEFILE_H

#include <QProcess>
#include <QString>
#include <QStringList>

namespace KvxTest {

// The text the sqlite3 shell prints for a query on a closed document file:
// what another program sees, read without the program's own connection.
inline QString sqlite(const QString &file, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { file, sql });
    if (!process.waitForFinished(10000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace KvxTest

#endif
