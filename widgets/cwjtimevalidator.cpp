#include "widgets/cwjtimevalidator.h"

namespace {

bool allDigits(const QString &text)
{
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Digits that a user types for a time: up to four without a colon, or up to
// two on each side of one.
bool timeShaped(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return text.size() <= 4 && allDigits(text);
    const QString hourPart = text.left(colon);
    const QString minutePart = text.mid(colon + 1);
    return !hourPart.isEmpty() && hourPart.size() <= 2 && allDigits(hourPart)
        && minutePart.size() <= 2 && allDigits(minutePart);
}

} // namespace

CWjTimeValidator::CWjTimeValidator(QObject *parent)
    : QValidator(parent)
{
}

bool CWjTimeValidator::split(const QString &text, int &hour, int &minute)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    QString hourPart = colon < 0 ? text : text.left(colon);
    QString minutePart = colon < 0 ? QString() : text.mid(colon + 1);
    if (hourPart.isEmpty() || !allDigits(hourPart))
        return false;
    // "730" and "1630": the last two digits are the minutes, as a time is
    // written on paper without its colon.
    if (colon < 0 && (hourPart.size() == 3 || hourPart.size() == 4)) {
        minutePart = hourPart.right(2);
        hourPart.chop(2);
    }
    bool ok = false;
    hour = hourPart.toInt(&ok);
    // Very long digit runs do not fit an int; they are no hour either.
    if (!ok || hour > 23)
        return false;
    minute = 0;
    if (minutePart.isEmpty())
        return true;
    if (!allDigits(minutePart))
        return false;
    minute = minutePart.toInt(&ok);
    return ok && minute <= 59;
}

QValidator::State CWjTimeValidator::validate(QString &input, int &) const
{
    if (input.isEmpty())
        return Acceptable;
    int hour = 0;
    int minute = 0;
    if (split(input, hour, minute))
        return Acceptable;
    return timeShaped(input) ? Intermediate : Invalid;
}
