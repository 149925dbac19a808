#ifndef KVX_TESTS_LISTFIXTURE_H
#define KVX_TESTS_LISTFIXTURE_H

#include "document/kvxdocument.h"
#include "tests/common/printapplication.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// The workforce and equipment fixture on the open document, and the PDF
// readers the list tests look at their output with.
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

inline QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &pdf)
{
    return runTool(QStringLiteral("pdftotext"),
                   { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
}

inline int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), { pdf }));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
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
