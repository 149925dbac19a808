/*
 * Turns stored person counts into 64-bit numbers and adds them up, an overflow ending the sum for
 * good. A refusal is only recorded, so whoever prints text() has to check refused() and call
 * warnAboutRefusal().
 */
#include "printout/cwjpersonsum.h"

#include "core/kvxerror.h"
#include "printout/cwjreaderror.h"

#include <QCoreApplication>
#include <QVariant>

#include <cmath>
#include <limits>

qint64 CWjPersonSum::countOf(const QVariant &value, bool *ok)
{
    if (ok)
        *ok = true;
    // An empty value is a valid count of zero, so ok stays true.
    if (value.isNull() || !value.isValid())
        return 0;
    bool whole = false;
    qint64 count = value.toLongLong(&whole);
    if (!whole && value.type() == QVariant::Double) {
        // A count written as a real: whole only when it is an integer a
        // qint64 holds.
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && d >= -9.2e18 && d <= 9.2e18) {
            count = qint64(d);
            whole = true;
        }
    }
    if (ok)
        *ok = whole;
    return whole ? count : 0;
}

bool CWjPersonSum::add(qint64 count)
{
    if (m_refused)
        return false;
    // Zero and negative counts are skipped as success, so m_sum never shrinks and the subtraction
    // below cannot overflow.
    if (count <= 0)
        return true;
    // Tested before adding, as signed overflow is undefined: with m_sum 5 below the maximum, a
    // count of 10 is refused, and so is each later one.
    if (m_sum > std::numeric_limits<qint64>::max() - count) {
        m_refused = true;
        return false;
    }
    m_sum += count;
    return true;
}

QString CWjPersonSum::text() const
{
    return !m_refused && m_sum > 0 ? QString::number(m_sum) : QString();
}

void CWjPersonSum::warnAboutRefusal()
{
    showReadError(KVXError::warning(
        QCoreApplication::translate("CWjPersonSum", "Personen"),
        QCoreApplication::translate("CWjPersonSum",
                                    "Die Personenzahlen der Zeiterfassung ergeben zusammen mehr, "
                                    "als sich summieren lässt. Die Summen der Personen werden "
                                    "nicht gedruckt.")));
}
