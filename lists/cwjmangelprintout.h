#ifndef CWJMANGELPRINTOUT_H
#define CWJMANGELPRINTOUT_H

#include "printout/cwjtableprintout.h"

// The list of the deficiencies across reports: description, company, report
// date and the date by which the row is to be settled. With the rows without
// a company come each report's older free-text deficiencies.
class CWjMangelPrintout : public CWjTablePrintout
{
    Q_OBJECT

public:
    CWjMangelPrintout(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);
    static QString date_label(const QString &dateText);
    static QString due_label(const QString &dateText);
};

#endif // CWJMANGELPRINTOUT_H
