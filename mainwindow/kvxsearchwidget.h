#ifndef KVXSEARCHWIDGET_H
#define KVXSEARCHWIDGET_H

#include <QHash>
#include <QIcon>
#include <QLocale>
#include <QRegExp>
#include <QSet>
#include <QStringList>
#include <QStringMatcher>
#include <QVariant>
#include <QVector>
#include <QWidget>

class KVXAllEntryTableModel;
class KVXDocument;
class KVXSqlTableModel;
class QSqlDatabase;
class QTreeWidgetItem;

namespace Ui {
class KVXSearchWidgetClass;
}

// The full-text search dock: finds a text in every daily report of the open
// document and lists the hits per report and per report section.
//
// A search reads what the table models hold, buffered edits included. Reports
// whose category models the document has not built yet hold nothing buffered,
// so their rows are read straight from the file instead of building twenty
// models per report only to look at them once; where SQLite's own text tests
// find exactly what the search finds, SQLite counts those rows itself.
class KVXSearchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXSearchWidget(QWidget *parent = nullptr);
    ~KVXSearchWidget() override;

    struct SubTable;

signals:
    void entryClicked(int entryId, const QString &text, bool caseSensitive, bool wholeWord);

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    void on_pushButtonSearch_clicked();
    void on_treeWidgetResult_itemClicked(QTreeWidgetItem *item, int column);
    void on_treeWidgetResult_itemDoubleClicked(QTreeWidgetItem *item, int column);

private:
    void runSearch();
    void searchReports(KVXAllEntryTableModel *model);
    int searchProgress(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchAttendance(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchDisruptions(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchRemarks(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchWorkflow(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchMaterials(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchDeliveries(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int searchEquipment(KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    bool valueMatches(const QVariant &value);
    bool companyMatches(const QVariant &companyId);

    int searchCategory(int category, KVXAllEntryTableModel *model, int row, QTreeWidgetItem *item);
    int countSubTable(const SubTable &table, int entryId);
    void countFileHits(KVXAllEntryTableModel *model);
    void countInSql(const SubTable &table, KVXSqlTableModel *typed, const QSet<int> &unbuilt,
                    QSqlDatabase &db);
    bool matchesText(const QString &text) const;

    Ui::KVXSearchWidgetClass *m_ui;
    KVXDocument *m_document = nullptr;

    // Valid for one search only.
    QString m_text;
    bool m_caseSensitive = false;
    bool m_wholeWord = false;
    QRegExp m_wordPattern;
    QStringMatcher m_matcher;
    QLocale m_locale;
    QHash<int, bool> m_companyHits;
    // The company ids that match, as a list for SQL.
    QString m_companyIdList;
    bool m_companyIdsReady = false;
    // Hits in the sub-table rows of the reports without models, by table
    // and report id.
    QHash<int, QHash<int, int>> m_fileHits;
    QIcon m_icon;
    int m_idColumn = -1;
    int m_sampleColumn = -1;
    QVector<QVector<int>> m_reportColumns;
    QStringList m_categoryTexts;
    QString m_sampleText;
};

#endif // KVXSEARCHWIDGET_H
