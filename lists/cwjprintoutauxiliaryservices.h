#ifndef CWJPRINTOUTAUXILIARYSERVICES_H
#define CWJPRINTOUTAUXILIARYSERVICES_H

#include "printout/cwjtableprintout.h"

// The list of the additional services across reports: description, company and report
// date in three columns.
class CWjPrintoutAuxiliaryServices : public CWjTablePrintout
{
    Q_OBJECT

public:
    CWjPrintoutAuxiliaryServices(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);
    static QString date_label(const QString &dateText);
};

#endif // CWJPRINTOUTAUXILIARYSERVICES_H
