#ifndef CWJPRINTOUTMEASURES_H
#define CWJPRINTOUTMEASURES_H

#include "printout/cwjtableprintout.h"

// The list of the important construction measures across reports: the
// measure with its location and KKS text, company, report date and time span.
class CWjPrintoutMeasures : public CWjTablePrintout
{
    Q_OBJECT

public:
    // Measure, company (format 1), report date, time span, report date (ISO,
    // never printed).
    enum Cell { Measure, Company, Date, Time, ReportDate, CellCount };

    CWjPrintoutMeasures(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);

    // "07:30 - 16:00 Uhr", "16:00 Uhr"; empty without either time.
    static QString time_text(const QString &timeFrom, const QString &timeTo);
    // The description with location and KKS text each on a line of its own.
    static QString measure_text(const QString &description, const QString &location,
                                const QString &kks);
};

#endif // CWJPRINTOUTMEASURES_H
