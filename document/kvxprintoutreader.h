#ifndef KVXPRINTOUTREADER_H
#define KVXPRINTOUTREADER_H

#include "core/kvxerror.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// One row the printouts and lists are handed: its own values by column name
// and, where it names a company, that company's fields. Printouts lay such
// rows out; every statement that fills them lives in this floor.
class KVXPrintRow
{
public:
    QVariant value(const QString &column) const;
    // Trimmed text; empty for NULL or a column the row does not have.
    QString text(const QString &column) const;
    // A stored ISO date; anything after the date is no part of it.
    QDate date(const QString &column) const;
    int id() const { return value(QStringLiteral("id")).toInt(); }
    // Whether the row's company still exists in the company table.
    bool hasCompany() const { return m_hasCompany; }
    // The joined company's id; NULL where there is none.
    QVariant companyId() const;
    // The company's fields under companyFieldNames(), trimmed; every field
    // empty where there is no company, as the output formats expect.
    QMap<QString, QString> companyFields() const;

    // How the columns of one statement's rows are found; shared by its rows.
    struct Columns
    {
        QHash<QString, int> index;
        int companyPresent = -1; // column that is not NULL when the company exists
        int companyFirst = -1; // first of the companyFieldNames() columns
    };
    QSharedPointer<const Columns> m_columns;
    QVector<QVariant> m_values;
    bool m_hasCompany = false;
};

using KVXPrintRows = QList<KVXPrintRow>;

// What a table list across reports asks for; a reversed date range is put
// in order by the caller.
struct KVXListScope
{
    bool currentReport = false;
    int currentEntryId = 0;
    bool dateFilter = false;
    QDate fromDate;
    QDate toDate;
    // Only rows of these companies; empty: no limit.
    QList<int> companyIds;
};

// One table list across reports: the rows of a report section's table
// (each with its report's inspection_date), those whose company exists
// first, then, where asked, the report rows' own texts and the rows without
// a company.
struct KVXListRequest
{
    int kind = 0; // KVXSqlTableModel::TableKind of the section
    QStringList columns;
    // Rows whose text here is empty are left out; empty: every row.
    QString textColumn;
    KVXListScope scope;
    bool withoutCompany = false;
    // A text column of the report row itself listed among the rows without
    // a company (the report's free deficiency text); empty: none.
    QString reportTextColumn;
};

struct KVXListRows
{
    KVXPrintRows withCompany;
    KVXPrintRows reportTexts;
    KVXPrintRows withoutCompany;
};

// What the equipment lists read: every column of an equipment row with its
// report's inspection_date, grouped by machine and company or by company and
// machine, each group by date in the order asked.
struct KVXEquipmentRequest
{
    KVXListScope scope;
    bool withoutCompany = false;
    bool byCompany = false;
    bool ascending = true;
};

namespace KVXPrintoutReader {

// The report row's values of the given columns; no row for an unknown
// report. Column names are the callers' constants and are checked as such.
KVXError entryRows(int entryId, const QStringList &columns, KVXPrintRows &rows);

// The rows of one report section (a KVXSqlTableModel::TableKind of the
// section catalogue) in id order, each with its company where it names one
// that still exists.
KVXError sectionRows(int kind, int entryId, const QStringList &columns, KVXPrintRows &rows);

// The report's workforce rows in their order, each joined to its time
// recordings (tr_person_count, person_type, time_from, time_to, breaks,
// hours; NULL for a row without any) and to its company.
KVXError workforceRows(int entryId, KVXPrintRows &rows);

// The report's photos (id, type, image_width, image_height) by category and
// position; photos without a picture row are left out.
KVXError photoIdents(int entryId, KVXPrintRows &rows);

// One photo with its picture (pos, type, caption, date, comment, image) and
// its company; no row where the photo or its picture is gone.
KVXError photoRows(int photoId, KVXPrintRows &rows);

// Rows read before a failure stay in rows.
KVXError listRows(const KVXListRequest &request, KVXListRows &rows);
KVXError equipmentRows(const KVXEquipmentRequest &request, KVXListRows &rows);

// The reports in scope (id, inspection_date) by date; the current report
// alone, or else the date range where one is set.
KVXError reportDates(const KVXListScope &scope, bool ascending, KVXPrintRows &rows);

// One report's workforce rows with their time recordings for the time
// recording list: the workforce columns (workforce_company_id among them),
// tr_person_count, person_type, time_from, time_to, breaks, hours, and the
// company. Only rows of scope's companies where it names some.
KVXError timeRecordingRows(int entryId, const QList<int> &companyIds, KVXPrintRows &rows);

// Hours by company over the reports in scope: entry_id, company_id (NULL
// without a company), company_name, hours; by company name.
KVXError companyHourRows(const KVXListScope &scope, KVXPrintRows &rows);

// The companies of list 2 a list can be limited to: id, type, company.
KVXError listTwoCompanyRows(KVXPrintRows &rows);

// The ids of every company named as the one with this id, so that a
// company and its frozen copies are chosen together; none for an unknown id.
KVXError sameNameCompanyIds(int companyId, QList<int> &ids);

// Whether a document is open to read from.
bool documentIsOpen();

// The project row with every column (one row, or none in a broken file).
KVXError projectRows(KVXPrintRows &rows);

// A stored picture's bytes (column image); no row for an unknown id.
KVXError imageRows(int imageId, KVXPrintRows &rows);

// The rows of company list 1 or 2 in the user's order of that list, with
// every column of table company.
KVXError companyListRows(int list, KVXPrintRows &rows);
// The statement companyListRows runs: "SELECT * FROM company WHERE
// category==<list> ORDER BY <column> ASC|DESC"; empty for a list other than
// 1 or 2.
QString companyListStatement(int list);

// " AND <table>.company_id IN (3,5)"; a null string for no ids. Only
// numbers reach the statement.
QString companyFilter(const QString &table, const QList<int> &companyIds);

// The one rule of every printout, the lists and the script printouts for a
// long text: up to PrintedLength characters (some 300 pages) it prints whole;
// of a longer one the first PrintedLength characters print, and a note on a
// line of its own tells how many were left out. Every text the functions
// above hand out follows it.
constexpr int PrintedLength = 1000000;

// The text as the rule prints it; wholeLength is the whole text's length in
// characters where text holds only its start (-1: text is whole).
QString printedText(const QString &text, qint64 wholeLength = -1);

// The note that ends a shortened text.
QString shortenedNote(qint64 leftOut);

// The text shown above the technical detail of a failed read.
QString readFailedText();

} // namespace KVXPrintoutReader

#endif // KVXPRINTOUTREADER_H
