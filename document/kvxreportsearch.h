#ifndef KVXREPORTSEARCH_H
#define KVXREPORTSEARCH_H

#include "document/kvxreportsections.h"

#include <QHash>
#include <QLocale>
#include <QRegExp>
#include <QSet>
#include <QString>
#include <QStringMatcher>
#include <QVariant>
#include <QVector>

#include <array>

class KVXAllEntryTableModel;
class KVXDocument;
class KVXSqlTableModel;
class QSqlDatabase;

// What a full-text search looks for.
struct KVXSearchOptions
{
    QString text;
    bool caseSensitive = false;
    // The text as a word between word boundaries, always case-sensitive; the
    // text keeps the meaning of its regular-expression characters.
    bool wholeWord = false;
    // The text the report's material-sample flag reads as when it is set.
    QString sampleText;
};

// The hits of one report: per result group the number of values that
// match (a value holding the text three times counts once).
struct KVXSearchHits
{
    int entryId = -1;
    QString number;
    std::array<int, KVXReportSections::SearchGroupCount> counts {};
    int total() const;
};

// One full-text search over every daily report of the open document.
//
// It reads what the table models hold, buffered edits included. Reports
// whose section models the document has not built yet hold nothing
// buffered, so their rows are read straight from the file instead of
// building twenty models per report only to look at them once; where
// SQLite's own text tests find exactly what the search finds, SQLite counts
// those rows itself. Table and column names in the statements are the
// section list's own; every value is bound.
class KVXReportSearch
{
public:
    KVXReportSearch(KVXDocument *document, const KVXSearchOptions &options);

    // One entry per row of the all-reports model, in row order.
    QVector<KVXSearchHits> run();

    // A value as the models hand it out: dates and times in the locale's
    // short form, everything else as its plain text.
    bool valueMatches(const QVariant &value);
    // A company id matches through the last name, company or type of its row.
    bool companyMatches(const QVariant &companyId);
    bool matchesText(const QString &text) const;

private:
    int countSection(int section, int entryId);
    void countFileHits(KVXAllEntryTableModel *model);
    void countInSql(int section, KVXSqlTableModel *typed, const QSet<int> &unbuilt,
                    QSqlDatabase &db);
    void countJoinedInSql(int section, KVXSqlTableModel *typed, const QSet<int> &unbuilt,
                          QSqlDatabase &db);

    KVXDocument *m_document;
    KVXSearchOptions m_options;
    QRegExp m_wordPattern;
    QStringMatcher m_matcher;
    QLocale m_locale;
    QHash<int, bool> m_companyHits;
    // The company ids that match, as a JSON array bound to the statements.
    QString m_companyIds;
    bool m_companyIdsReady = false;
    // Hits in the section rows of the reports without models, by section
    // and report id.
    QHash<int, QHash<int, int>> m_fileHits;
    // Set up by countFileHits for the joined reading of countJoinedInSql.
    QString m_prefilter;
    QHash<QString, QVariant> m_prefilterValues;
};

#endif // KVXREPORTSEARCH_H
