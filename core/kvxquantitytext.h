#ifndef KVXQUANTITYTEXT_H
#define KVXQUANTITYTEXT_H

#include <QLocale>
#include <QString>
#include <QVariant>

// A stored quantity as the program shows it everywhere (the report and list
// printouts, the script printouts, the report's table): in the locale's form,
// whole numbers grouped and without decimals ("1.000.000"), others with two
// ("1.000,50"). A quantity that is not zero never shows as zero: one below a
// hundredth shows as many decimals as it has ("0,0000001"). A number a double
// no longer holds to the last whole (beyond 2^53) and a very small one show
// their own significant digits with an exponent ("1E+300") rather than
// hundreds of digits the value never had. A text that is no number ("2
// Paletten", "1,5") shows as it was typed; nothing shows nothing.
QString kvxQuantityText(const QVariant &stored, const QLocale &locale = QLocale());

#endif // KVXQUANTITYTEXT_H
