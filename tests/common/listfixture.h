#ifndef KVX_TESTS_LISTFIXTURE_H
#define KVX_TESTS_LISTFIXTURE_H

#include "document/kvxdocument.h"
#include "tests/common/pdfreader.h"

#include <QBitArray>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The workforce and equipment fixture on the open document, and the page
// numbers the list tests look for in their output.
namespace KvxTest {

inline bool execSql(const QString &sql)
{
    QSqlQuery q(*KVXDocument::database());
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

inline bool loadListFixture()
{
    QFile file(qEnvironmentVariable("KVX_SOURCE_DIR")
               + QStringLiteral("/tests/fixtures/workforce-equipment.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString all = QString::fromUtf8(file.readAll());
    QStringList lines;
    for (const QString &line : all.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("--")))
            lines << line;
    }
    for (const QString &statement : lines.join(QLatin1Char('\n')).split(QStringLiteral(";\n"))) {
        if (!statement.trimmed().isEmpty() && !execSql(statement))
            return false;
    }
    return true;
}

// A scope of list sections from a pattern such as "0110": bit i set for '1'.
inline QBitArray bits(const char *pattern)
{
    const int n = int(qstrlen(pattern));
    QBitArray b(n);
    for (int i = 0; i < n; ++i)
        b.setBit(i, pattern[i] == '1');
    return b;
}

// Every "Seite k/N" of the text, as (k, N).
inline QList<QPair<int, int>> pageNumbers(const QString &text)
{
    QList<QPair<int, int>> numbers;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("Seite (\\d+)/(\\d+)")).globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        numbers << qMakePair(m.captured(1).toInt(), m.captured(2).toInt());
    }
    return numbers;
}

} // namespace KvxTest

#endif // KVX_TESTS_LISTFIXTURE_H
