/*
 * Converts between signed minutes and their text, handling the sign apart from the amount in both
 * directions.
 */
#include "core/kvxduration.h"

#include <QRegularExpression>

#include <climits>
#include <cstdlib>

// The value is widened before its absolute value is taken, because INT_MIN has no positive
// counterpart in int.
QString kvxDurationText(int minutes)
{
    // The sign stands once in front: integer division and remainder of a
    // negative number would each carry it ("-1:-30").
    const qint64 amount = std::llabs(qint64(minutes));
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QStringLiteral("-") : QString())
        .arg(amount / 60)
        .arg(amount % 60, 2, 10, QLatin1Char('0'));
}

bool kvxParseDuration(const QString &text, int *minutes)
{
    static const QRegularExpression form(QStringLiteral("^(-?)([0-9]+):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const qint64 hours = match.captured(2).toLongLong(&ok);
    // Bounding the hours first keeps the multiplication from overflowing. With a 32-bit int,
    // 35791394 hours pass here, and the later check accepts 35791394:07 but refuses 35791394:08.
    if (!ok || hours > INT_MAX / 60)
        return false;
    const qint64 amount = hours * 60 + match.captured(3).toInt();
    if (amount > INT_MAX)
        return false;
    if (minutes)
        *minutes = int(match.captured(1).isEmpty() ? amount : -amount);
    return true;
}
