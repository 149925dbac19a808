#ifndef CWJPRINTOUTMATERIALS_H
#define CWJPRINTOUTMATERIALS_H

#include "printout/cwjtableprintout.h"

// The list of the building materials across reports: one sentence gathering
// material, quantity, process, company, temperature, conditions, workflow,
// note and attached document, then company and report date.
class CWjPrintoutMaterials : public CWjTablePrintout
{
    Q_OBJECT

public:
    // Material sentence, company (format 1), report-date label, report date
    // (ISO, never printed).
    enum Cell { Material, Company, DateLabel, ReportDate, CellCount };

    CWjPrintoutMaterials(QObject *parent, int currentEntryId);

    bool read_data(const QBitArray &scope, bool dateFilter, QDate fromDate, QDate toDate,
                   const QList<int> &companyIds);
    static QString date_label(const QString &dateText);

    // The sentence of the first column; companyText is empty for a row
    // without a company.
    static QString material_text(const KVXPrintRow &row, const QString &companyText);
};

#endif // CWJPRINTOUTMATERIALS_H
