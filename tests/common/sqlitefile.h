#ifndef KVX_TESTS_SQLITEFILE_H
#define KVX_TESTS_SQLITEFILE_H

#include <QString>
#include <QStringList>

#include <sqlite3.h>

namespace KvxTest {

// The text the sqlite3 shell prints for a query on a closed document file
// (rows on lines, values between "|", NULL as nothing): what another program
// sees, read through SQLite's own interface on a connection of its own,
// never the program's. In the process, because starting the shell cost more
// than the windows of some tests.
inline QString sqlite(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return QString();
    }
    QStringList lines;
    const auto row = [](void *out, int columns, char **values, char **) -> int {
        QStringList fields;
        for (int i = 0; i < columns; ++i)
            fields << (values[i] ? QString::fromUtf8(values[i]) : QString());
        static_cast<QStringList *>(out)->append(fields.join(QLatin1Char('|')));
        return 0;
    };
    sqlite3_exec(db, sql.toUtf8().constData(), row, &lines, nullptr);
    sqlite3_close(db);
    return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace KvxTest

#endif
