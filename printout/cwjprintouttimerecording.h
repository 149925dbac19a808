#ifndef CWJPRINTOUTTIMERECORDING_H
#define CWJPRINTOUTTIMERECORDING_H

#include "document/kvxprintoutreader.h"
#include "printout/cwjpersonsum.h"
#include "printout/kvxreportlistprintout.h"

#include <QBitArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

// One report of the workforce list.
struct CWjEntryDate
{
    int id = 0;
    QString dateText;
};

// The hours of one company line of the totals list.
struct CWjCompanyHours
{
    int companyId = 0;
    QString company;
    double hours = 0.0;
    QDate firstDate;
    QDate lastDate;
};

// The workforce and hours list across reports: every chosen report's
// workforce rows with their time recording as a six-column table, and on
// request the hours of every company on pages of their own.
//
// The readers run again in every pass (column measuring, counting, painting);
// both passes lay the pages out by the same code on the same data, so the
// page total counted first is the one the footers print.
class CWjPrintoutTimeRecording : public KVXReportListPrintout
{
    Q_OBJECT

public:
    CWjPrintoutTimeRecording(QObject *parent, int currentEntryId, const QList<int> &entryIds);

    PrintResult print(bool pdf, const QBitArray &scope, const QBitArray &sort, bool dateFilter,
                      QDate fromDate, QDate toDate, const QList<int> &companyIds,
                      const int &companyListOutput, QString fileName);

    // Readers.
    void getEntries2Print(const QBitArray &scope, const QBitArray &sort, bool dateFilter,
                          QDate fromDate, QDate toDate, QList<CWjEntryDate> &entries);
    CWjPersonSum getTimeRecordingData(int entryId, CWjTextColumn &companyBlocks,
                                      CWjTextColumn &personBlocks, CWjTextColumn &typeBlocks,
                                      CWjTextColumn &timeBlocks, CWjTextColumn &breakBlocks,
                                      CWjTextColumn &hourBlocks, const QBitArray &scope,
                                      const QList<int> &companyIds, double &totalHours);
    void getTimeRecordingCompanyData(const QBitArray &scope, bool dateFilter, QDate fromDate,
                                     QDate toDate, const QList<int> &companyIds,
                                     QList<CWjCompanyHours> &companies);
    QDate getInspectionDate(int entryId);

    // Decimal hours in the locale's number format with "Mannstunden".
    static QString hours_text(double hours);
    // Sets w1 from the usable width; columns 2-6 give way so that the first
    // keeps MinimumFirstColumn. False when even that does not fit.
    bool fit_widths();

    static const int MinimumFirstColumn;

    int w1 = 0;
    int w2 = 30;
    int w3 = 100;
    int w4 = 100;
    int w5 = 70;
    int w6 = 150;
    // The longest word of columns 2-6: how far fit_widths narrows them
    // before it breaks words.
    QVector<int> m_longestWords;
    QVector<int> m_longestValues;
    // The company column's widest block and longest word over the job.
    int m_companyWidest = 0;
    int m_companyLongest = 0;
    // The widest letter of each of the six columns.
    QVector<int> m_letters;

private:
    // The reports a list covers, as the document's readers take it.
    KVXListScope list_scope(const QBitArray &scope, bool dateFilter, const QDate &fromDate,
                            const QDate &toDate) const;
    struct Options
    {
        QBitArray scope;
        QList<int> companyIds;
        bool dateFilter = false;
        QDate fromDate;
        QDate toDate;
    };

    struct ReportData
    {
        QList<CWjTextColumn> lists;
        CWjPersonSum persons;
        double hours = 0.0;
    };
    const ReportData &report_data(int entryId, const Options &options);

    void measure_entries(QPainter *painter, const QList<CWjEntryDate> &entries,
                         const Options &options);
    void print_entries(QPainter *painter, const QList<CWjEntryDate> &entries,
                       const Options &options);
    void print_entry(QPainter *painter, const CWjEntryDate &entry, const Options &options);
    bool print_entry_heading(QPainter *painter, const QFont &font, const CWjTextBlock &heading);
    bool print_columns(QPainter *painter, const QList<CWjTextColumn> &lists);
    void print_company_list(QPainter *painter, const Options &options);

    QHash<int, ReportData> m_reports;
};

#endif // CWJPRINTOUTTIMERECORDING_H
