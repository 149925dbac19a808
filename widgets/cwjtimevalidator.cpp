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

} // namespace

CWjTimeValidator::CWjTimeValidator(QObject *parent)
    : QValidator(parent)
{
}

bool CWjTimeValidator::split(const QString &text, int &hour, int &minute)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    const QString hourPart = colon < 0 ? text : text.left(colon);
    const QString minutePart = colon < 0 ? QString() : text.mid(colon + 1);
    if (hourPart.isEmpty() || !allDigits(hourPart))
        return false;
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
    return split(input, hour, minute) ? Acceptable : Invalid;
}
