#ifndef CWJPERSONSUM_H
#define CWJPERSONSUM_H

#include <QString>
#include <QtGlobal>

class QVariant;

// The persons of time records summed for a printout's totals. A stored count
// is an SQLite integer and may be as large as one: it is read whole (an int
// would turn 2^53 into 0 and drop it from the totals), and a sum that no
// longer fits is refused with a word instead of wrapping.
class CWjPersonSum
{
public:
    // The count of a record as stored; 0 for none or one that is no whole
    // number (ok false then, where the value was not empty).
    static qint64 countOf(const QVariant &value, bool *ok = nullptr);

    // Adds a record's count; false (and the sum stays refused) when the sum
    // would pass what a 64-bit integer holds.
    bool add(qint64 count);
    qint64 value() const { return m_sum; }
    bool refused() const { return m_refused; }
    // The total as printed: empty for none and for a refused sum (whose
    // refusal warnAboutRefusal tells).
    QString text() const;

    // Tells the user that a total was too large to print.
    static void warnAboutRefusal();

private:
    qint64 m_sum = 0;
    bool m_refused = false;
};

#endif // CWJPERSONSUM_H
