#ifndef CWJPRINTOUTDELIVERIES_H
#define CWJPRINTOUTDELIVERIES_H

#include "printout/cwjtableprintout.h"

// The list of the plans and documents handed over across reports: number,
// index and document; plan date; to whom, with the comment; report date.
class CWjPrintoutDeliveries : public CWjTablePrintout
{
    Q_OBJECT

public:
    // Delivery, plan-date label, handover text, report-date label, report
    // date and plan date (both ISO, never printed).
    enum Cell { Delivery, PlanDateLabel, Handover, DateLabel, ReportDate, PlanDate, CellCount };

    CWjPrintoutDeliveries(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);
    static QString date_label(const QString &dateText);
    static QString plan_date_label(const QString &dateText);

    // "Number Index", and the document line under it.
    static QString delivery_text(const QString &number, const QString &index,
                                 const QString &document);
    // "Übergeben an: Company" and the comment under it.
    static QString handover_text(const QString &companyText, const QString &comment);
};

#endif // CWJPRINTOUTDELIVERIES_H
