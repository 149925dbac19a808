#ifndef CWJPRINTOUTDIRECTIVES_H
#define CWJPRINTOUTDIRECTIVES_H

#include "printout/cwjtableprintout.h"

// The list of the directives across reports: description, company and report
// date in three columns.
class CWjPrintoutDirectives : public CWjTablePrintout
{
    Q_OBJECT

public:
    CWjPrintoutDirectives(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);
    static QString date_label(const QString &dateText);
};

#endif // CWJPRINTOUTDIRECTIVES_H
