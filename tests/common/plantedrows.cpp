/*
 * Tests a source rule both ways: on planted lines it must report just the expected one, on the
 * real tree nothing. The planted checks rely on rules writing their finds as offence() does.
 */
#include "tests/common/plantedrows.h"

#include <QtTest>

namespace KvxTest {

QString offence(const QString &file, int line, const QString &code)
{
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(code.trimmed());
}

void comparePlanted(const SourceRule &rule, const QString &file, const QStringList &lines,
                    int found)
{
    QMap<QString, QStringList> sources;
    sources.insert(file, lines);
    const QStringList offenders = rule(sources);
    // A wrong count returns here, so first() below never meets an empty list.
    QVERIFY2(offenders.size() == (found ? 1 : 0), qPrintable(offenders.join(QLatin1Char('\n'))));
    if (found)
        QVERIFY2(offenders.first().startsWith(file + QStringLiteral(":%1: ").arg(found)),
                 qPrintable(offenders.first()));
}

void comparePlantedLine(const SourceRule &rule, const QString &file, const QString &line,
                        bool found)
{
    comparePlanted(rule, file, { QStringLiteral("{"), line }, found ? 2 : 0);
}

void compareCleanTree(const SourceRule &rule, const QMap<QString, QStringList> &sources,
                      const QStringList &holds)
{
    QVERIFY(sources.size() > 50);
    for (const QString &file : holds)
        QVERIFY2(sources.contains(file), qPrintable(file));
    const QStringList offenders = rule(sources);
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char('\n'))));
}

} // namespace KvxTest
