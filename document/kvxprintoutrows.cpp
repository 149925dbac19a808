/*
 * Sorts report ids by their stored numbers, splitting each number once into a numeric value and
 * the text after it, so that 9 comes before 10, which plain text order would reverse.
 */
#include "document/kvxprintoutrows.h"

#include "document/kvxdocument.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {
struct NumberKey
{
    qint64 value = 0;
    QString rest;
};

NumberKey keyOf(const QString &stored)
{
    const QString number = KVXDocument::numberTextWithoutSuffix(stored.trimmed());
    const int digits = KVXDocument::leadingDigitCount(number);
    NumberKey key;
    if (digits < 0) {
        // A number without digits is no count: after every counted one.
        key.value = std::numeric_limits<qint64>::max();
        key.rest = number;
        return key;
    }
    // Stopping once the value reaches the int maximum keeps the next multiplication within qint64,
    // however many digits are stored.
    for (int i = 0; i < digits && key.value < std::numeric_limits<int>::max(); ++i)
        key.value = key.value * 10 + number.at(i).digitValue();
    key.rest = number.mid(digits);
    return key;
}
} // namespace

QList<int> KVXPrintoutRows::reportIdsInNumberOrder(const QList<int> &ids)
{
    // Fewer than two ids need no order and return before the database pointer is dereferenced.
    if (ids.size() < 2)
        return ids;
    // Every report's number: one short read, whatever the count of ids.
    QSqlQuery query(*KVXDocument::database());
    QHash<int, NumberKey> keys;
    // If the read fails, keys stays empty and the ids come back in the order given.
    if (query.exec(QStringLiteral("SELECT id, number FROM entry"))) {
        while (query.next())
            keys.insert(query.value(0).toInt(), keyOf(query.value(1).toString()));
    }
    QList<int> sorted = ids;
    std::stable_sort(sorted.begin(), sorted.end(), [&keys](int a, int b) {
        const bool knownA = keys.contains(a);
        const bool knownB = keys.contains(b);
        if (knownA != knownB)
            return knownA;
        // Two unknown ids count as equal, so the stable sort keeps their given order.
        if (!knownA)
            return false;
        const NumberKey ka = keys.value(a);
        const NumberKey kb = keys.value(b);
        if (ka.value != kb.value)
            return ka.value < kb.value;
        if (ka.rest != kb.rest)
            return ka.rest < kb.rest;
        return a < b;
    });
    return sorted;
}
