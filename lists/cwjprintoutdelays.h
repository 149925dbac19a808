#ifndef CWJPRINTOUTDELAYS_H
#define CWJPRINTOUTDELAYS_H

#include "printout/cwjtableprintout.h"

// The list of the delays across reports: description, company, report date
// and the date by which the row is to be settled.
class CWjPrintoutDelays : public CWjTablePrintout
{
    Q_OBJECT

public:
    CWjPrintoutDelays(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);
    static QString date_label(const QString &dateText);
    static QString due_label(const QString &dateText);
};

#endif // CWJPRINTOUTDELAYS_H
