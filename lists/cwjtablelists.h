#ifndef CWJTABLELISTS_H
#define CWJTABLELISTS_H

#include <QBitArray>
#include <QDate>
#include <QList>
#include <QString>

class QObject;

// The table list printouts, list kinds 0 to 7, run the way the list dialog's
// print button runs them: construct the kind's printout, read its rows and,
// only when that succeeded, sort them and print them with the kind's columns
// and fractions.
namespace CWjTableLists {

// Every list the list dialog prints: the table lists, then the two lists
// laid out like reports. The numbers are those the list actions pass and
// kvxtool accepts.
enum Kind : int {
    Deficiencies = 0,
    Obstructions = 1,
    Delays = 2,
    Directives = 3,
    AuxiliaryServices = 4,
    Materials = 5,
    Measures = 6,
    Deliveries = 7,
    Workforce = 8,
    Equipment = 9
};

struct Options
{
    // Bit 0 only the current report, bit 1 also rows without a company,
    // bit 2 only the companies of companyIds.
    QBitArray scope = QBitArray(3);
    // Bit 0 by report date (else by company), bit 1 ascending.
    QBitArray sort = QBitArray(2);
    bool dateFilter = false;
    QDate fromDate;
    QDate toDate;
    QList<int> companyIds;
};

struct Result
{
    bool read = false;
    bool written = false;
    int rows = 0;
    int pages = 0;
};

bool is_table_list(Kind kind);
// The shares of the usable width, first column first; empty for another kind.
QList<double> fractions(Kind kind);

Result run(Kind kind, QObject *parent, int currentEntryId, const Options &options, bool pdf,
           const QString &fileName);

} // namespace CWjTableLists

#endif // CWJTABLELISTS_H
