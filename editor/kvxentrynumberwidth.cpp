#include "editor/kvxentrynumberwidth.h"

#include "document/kvxdocument.h"

namespace KVXEntryNumberWidth {

bool hasDocument(const KVXDocument *document)
{
    // A closed document has no report models left to ask.
    return document && document->state_valid();
}

int current(const KVXDocument *document)
{
    return hasDocument(document) ? document->entryNumberDigitCount(0) : 3;
}

int maximum(int width)
{
    if (width <= 3)
        return 999;
    if (width == 4)
        return 9999;
    return 99999;
}

int numberValue(const QString &numberText, int width)
{
    QString digits = numberText;
    // Without a known width (no report yet) nothing can be told apart as a
    // letter, and cutting would turn "5" into nothing.
    if (width > 0 && digits.size() > width)
        digits.chop(1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, 10);
    // The field clamps what it is given to its range.
    return ok ? int(qMin<uint>(value, 999999u)) : 0;
}

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width < 0 ? 0 : width, 10, QLatin1Char('0'));
}

int letterValue(char code)
{
    if (code == 0)
        return 0;
    return int(static_cast<signed char>(code)) - 96;
}

char letterCode(int value)
{
    return value == 0 ? char(0) : char(value + 96);
}

} // namespace KVXEntryNumberWidth
