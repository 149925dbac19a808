#ifndef CWJPRINTOUTEQUIPMENT_H
#define CWJPRINTOUTEQUIPMENT_H

#include "printout/kvxreportlistprintout.h"

#include <QBitArray>
#include <QDate>
#include <QList>
#include <QString>

// One line of the equipment totals by company.
struct CWjEquipmentUsage
{
    int companyId = 0;
    QString company;
    QString equipment;
    int operatingMinutes = 0;
    int performanceMinutes = 0;
    QDate firstDate;
    QDate lastDate;
};

// The equipment deployment list across reports, grouped by equipment and
// company with a totals block under every group of two or more days, and on
// request the totals by company and equipment on pages of their own.
//
// The rows are read once, before the output opens, so an empty choice
// leaves no file behind; the totals by company are read in each pass. Both
// passes advance the same distances everywhere (separator rows included), so
// the page total of the counting pass is the painted one.
class CWjPrintoutEquipment : public KVXReportListPrintout
{
    Q_OBJECT

public:
    CWjPrintoutEquipment(QObject *parent, int currentEntryId, const QList<int> &entryIds);

    PrintResult print(bool pdf, const QBitArray &scope, const QBitArray &sort, bool dateFilter,
                      QDate fromDate, QDate toDate, const QList<int> &companyIds,
                      const int &companyListOutput, QString fileName);

    bool getEquipmentData(CWjTextColumn &equipmentBlocks, CWjTextColumn &dateTimeBlocks,
                          CWjTextColumn &remarkBlocks, const QBitArray &scope,
                          const QBitArray &sort, bool dateFilter, QDate fromDate, QDate toDate,
                          const QList<int> &companyIds);
    void getEquipmentCompanyData(const QBitArray &scope, const QBitArray &sort, bool dateFilter,
                                 QDate fromDate, QDate toDate, const QList<int> &companyIds,
                                 QList<CWjEquipmentUsage> &usages);

    void measure_columns(QPainter *painter, const CWjTextColumn &equipmentBlocks,
                         const CWjTextColumn &dateTimeBlocks, const CWjTextColumn &remarkBlocks,
                         int &w1, int &w2, int &w3);
    bool print_columns(QPainter *painter, const CWjTextColumn &equipmentBlocks,
                       const CWjTextColumn &dateTimeBlocks, const CWjTextColumn &remarkBlocks,
                       const int &w1, const int &w2, const int &w3);
    void print_company_list(QPainter *painter, const QBitArray &scope, const QBitArray &sort,
                            bool dateFilter, QDate fromDate, QDate toDate,
                            const QList<int> &companyIds);

private:
    // The rows of both lists: by machine and company, or byCompany by
    // company and machine. A failed read is shown; false then.
    bool read_equipment(const QBitArray &scope, const QBitArray &sort, bool dateFilter,
                        QDate fromDate, QDate toDate, const QList<int> &companyIds, bool byCompany,
                        KVXListRows &rows);
};

#endif // CWJPRINTOUTEQUIPMENT_H
