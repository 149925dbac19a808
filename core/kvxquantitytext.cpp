#include "kvxquantitytext.h"

#include <cmath>

namespace {

// Up to 2^53 a double holds every whole number; beyond it, no longer.
constexpr double ExactWhole = 9007199254740992.0;
// Below this a quantity shows in the exponent form: "0,0000000001" is as far
// as a reader counts zeros.
constexpr double SmallestPlain = 1e-10;

QString numberText(double quantity, const QLocale &locale)
{
    const double size = std::fabs(quantity);
    if (quantity == 0)
        return locale.toString(0);
    if (size > ExactWhole || size < SmallestPlain)
        return locale.toString(quantity, 'e', QLocale::FloatingPointShortest);
    if (quantity == std::floor(quantity))
        return locale.toString(qlonglong(quantity));
    // Two decimals, unless they would round a quantity to nothing.
    if (size >= 0.005)
        return locale.toString(quantity, 'f', 2);
    return locale.toString(quantity, 'f', QLocale::FloatingPointShortest);
}

} // namespace

QString kvxQuantityText(const QVariant &stored, const QLocale &locale)
{
    if (!stored.isValid() || stored.isNull())
        return QString();
    switch (stored.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return locale.toString(stored.toLongLong());
    case QMetaType::ULongLong:
        return locale.toString(stored.toULongLong());
    default:
        break;
    }
    bool number = false;
    double quantity = 0;
    QString text;
    if (stored.userType() == QMetaType::Double || stored.userType() == QMetaType::Float) {
        quantity = stored.toDouble(&number);
        text = stored.toString();
    } else {
        text = stored.toString().trimmed();
        // A text stored in the quantity's column reads as a number only in
        // the form the store writes numbers in, never with group separators.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        quantity = c.toDouble(text, &number);
    }
    if (!number || !std::isfinite(quantity))
        return text;
    return numberText(quantity, locale);
}
