#ifndef KVX_TESTS_SQLITEFILE_H
#define KVX_TESTS_SQLITEFILE_H

#include "tests/common/forkedchild.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Letters and digits only: a time shows 12:34 for 1234, a number 1.234,00,
// so that a value typed and the file's text of it compare.
inline QString lettersAndDigits(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            result += c;
    }
    return result;
}

// Every value of every table of the document file, letters and digits only.
inline QString fileTexts(const QString &path)
{
    QString all;
    const QStringList tables
        = sqlite(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))
              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &table : tables)
        all += sqlite(path, QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    return lettersAndDigits(all);
}

// Runs statements one after another on a document file through SQLite's own
// interface, on a connection of its own that may write (and make the file);
// the rows of the last statement come back as lines ("a|b", NULL as
// nothing), or as the one line "error: <SQLite's words> in <statement>"
// where a statement failed. Waits up to five seconds for a lock, as another
// program's connection does.
inline QStringList sqliteRows(const QString &file, const QStringList &statements)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return { QStringLiteral("error: ") + error };
    }
    sqlite3_busy_timeout(db, 5000);
    QStringList rows;
    for (const QString &sql : statements) {
        rows.clear();
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *statement = nullptr;
        int result = sqlite3_prepare_v2(db, text.constData(), text.size(), &statement, nullptr);
        while (result == SQLITE_OK && (result = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList fields;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const char *value
                    = reinterpret_cast<const char *>(sqlite3_column_text(statement, i));
                fields << QString::fromUtf8(value, sqlite3_column_bytes(statement, i));
            }
            rows << fields.join(QLatin1Char('|'));
            result = SQLITE_OK;
        }
        const bool failed = result != SQLITE_DONE && result != SQLITE_OK;
        if (failed)
            rows = QStringList { QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db))
                                 + QStringLiteral(" in ") + sql };
        sqlite3_finalize(statement);
        if (failed)
            break;
    }
    sqlite3_close(db);
    return rows;
}

// The project name the file holds.
inline QString projectName(const QString &file)
{
    return sqlite(file, QStringLiteral("SELECT name FROM kvx WHERE id = 1"));
}

// Runs statements on a closed document file as another SQLite program
// does; with walLeft the file is put in write-ahead mode first and the log
// stays beside it, un-checkpointed, as a program that never checkpoints
// leaves it. False when a statement failed.
inline bool runAsOtherProgram(const QString &file, const QStringList &statements,
                              bool walLeft = false)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK;
    if (ok && walLeft)
        ok = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr)
                == SQLITE_OK;
    for (const QString &sql : statements)
        ok = ok
            && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Another program that dies in the middle of a transaction big enough that
// SQLite has written part of it into the file already: the file is torn,
// and its journal beside it holds what the transaction changed (the
// project name, a table of junk, and alsoChanges).
inline bool cutOffTransaction(const QString &file, const char *alsoChanges = "")
{
    const pid_t child = KvxTest::forkAlone();
    if (child < 0)
        return false;
    if (child == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            _exit(2);
        const QByteArray sql = QByteArray("PRAGMA cache_size = 10; BEGIN; "
                                          "UPDATE kvx SET name = 'UNCOMMITTED'; ")
            + alsoChanges
            + " CREATE TABLE junk (x); "
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
              "WHERE i < 400) INSERT INTO junk SELECT randomblob(2000) FROM n;";
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(3);
        // Neither commit nor rollback: killed.
        _exit(0);
    }
    int status = 0;
    return KvxTest::waitForChild(child, &status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Three telephone notes written while their index was out of the schema,
// as a tool that writes the table alone leaves them: SQLite's check names
// the table, and no read of the program notices.
inline bool hideRowsFromIndex(const QString &database)
{
    const QString index = QStringLiteral("entry_telephone_notice_entry_id");
    const QStringList entry
        = sqliteRows(database,
                     { QStringLiteral("SELECT rootpage, sql FROM sqlite_master WHERE name = '%1'")
                           .arg(index) })
              .value(0)
              .split(QLatin1Char('|'));
    if (entry.size() != 2)
        return false;
    QStringList statements {
        QStringLiteral("PRAGMA writable_schema = ON"),
        QStringLiteral("DELETE FROM sqlite_master WHERE name = '%1'").arg(index),
        QStringLiteral("PRAGMA writable_schema = RESET")
    };
    for (int note = 1; note <= 3; ++note)
        statements << QStringLiteral("INSERT INTO entry_telephone_notice VALUES (%1, 1, "
                                     "'Anruf %1', NULL, '10:00:00')")
                          .arg(20 + note);
    statements << QStringLiteral("PRAGMA writable_schema = ON")
               << QStringLiteral("INSERT INTO sqlite_master VALUES ('index', '%1', "
                                 "'entry_telephone_notice', %2, '%3')")
                      .arg(index, entry.at(0), entry.at(1))
               << QStringLiteral("SELECT 1");
    return sqliteRows(database, statements) == QStringList { QStringLiteral("1") };
}

// Saves the document at file once with the user's work in it.
} // namespace KvxTest

#endif
