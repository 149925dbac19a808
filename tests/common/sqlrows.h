#ifndef KVX_TESTS_SQLROWS_H
#define KVX_TESTS_SQLROWS_H

#include "document/kvxdocument.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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

} // namespace KvxTest

#endif // KVX_TESTS_SQLROWS_H
