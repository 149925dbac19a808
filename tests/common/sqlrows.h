#ifndef KVX_TESTS_SQLROWS_H
#define KVX_TESTS_SQLROWS_H

#include "document/kvxdocument.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtDebug>
#include <QtTest>

namespace KvxTest {

// Writes a row straight into the open document's file, with the ids the test
// names; a failed statement fails the running test.
inline void insertRow(const QString &table, const QVariantMap &values)
{
    QStringList names;
    QStringList holders;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        holders << QLatin1Char(':') + it.key();
    }
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, names.join(QLatin1Char(',')), holders.join(QLatin1Char(',')))));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(QLatin1Char(':') + it.key(), it.value());
    QVERIFY2(query.exec(), qPrintable(query.lastQuery()));
}

// A company row written straight into the open document's file. fields
// are type, firstname, lastname, company, street, plz, city, telephone,
// telefax, mobile and email in this order; missing ones are written as "".
inline void insertCompany(int id, int category, const QStringList &fields)
{
    QSqlQuery q(*KVXDocument::database());
    q.prepare(QStringLiteral(
        "INSERT INTO company (id, category, type, firstname, lastname, company, street, plz, "
        "city, telephone, telefax, mobile, email) VALUES (:id, :category, :type, :firstname, "
        ":lastname, :company, :street, :plz, :city, :telephone, :telefax, :mobile, :email)"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":category"), category);
    const char *names[] = { ":type", ":firstname", ":lastname", ":company", ":street", ":plz",
                            ":city", ":telephone", ":telefax",  ":mobile",  ":email" };
    for (int i = 0; i < 11; ++i)
        q.bindValue(QLatin1String(names[i]),
                    fields.value(i).isNull() ? QStringLiteral("") : fields.value(i));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// The rows of a query as "a|b c|d" for comparing with the expected text.
inline QString queryRows(const QString &sql)
{
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql))
        return QStringLiteral("error");
    QStringList result;
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        result << fields.join(QLatin1Char('|'));
    }
    return result.join(QLatin1Char(' '));
}

// The rows of one query on a closed document file, each row's values joined
// by "|" (NULL as nothing), read as another program reads the file: through
// a read-only connection of its own, never the program's. values bind the
// query's placeholders in order. A file that does not open or a query that
// fails gives the one row "error: " and why, which no expected row matches.
inline QStringList fileRows(const QString &file, const QString &sql,
                            const QVariantList &values = QVariantList())
{
    static int connections = 0;
    const QString connection = QStringLiteral("KvxTestFileRows%1").arg(++connections);
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            bool ok = query.prepare(sql);
            for (int i = 0; ok && i < values.size(); ++i)
                query.bindValue(i, values.at(i));
            if (ok && query.exec()) {
                while (query.next()) {
                    QStringList fields;
                    for (int i = 0; i < query.record().count(); ++i)
                        fields << query.value(i).toString();
                    rows << fields.join(QLatin1Char('|'));
                }
            } else {
                rows = QStringList { QStringLiteral("error: ") + query.lastError().text() };
            }
        } else {
            rows << QStringLiteral("error: ") + db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// The number a count query on a closed document file gives (fileRows); -1
// where the file does not open or the query fails.
inline int fileCount(const QString &file, const QString &sql)
{
    const QStringList rows = fileRows(file, sql);
    bool ok = false;
    const int count = rows.size() == 1 ? rows.first().toInt(&ok) : -1;
    return ok ? count : -1;
}

// Runs SQL statements (separated by ';', "--" comments allowed) on a closed
// document file through a connection of its own; false after the first
// statement that failed, the rest not run.
inline bool runSql(const QString &file, const QString &sql)
{
    const QString connection = QStringLiteral("KvxTestRunSql");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        ok = db.open();
        QString script;
        for (const QString &line : sql.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--")))
                script += line + QLatin1Char('\n');
        }
        for (const QString &part : script.split(QLatin1Char(';'))) {
            if (!ok || part.trimmed().isEmpty())
                continue;
            QSqlQuery query(db);
            if (!query.exec(part)) {
                qWarning() << query.lastError().text() << part;
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace KvxTest

#endif // KVX_TESTS_SQLROWS_H
