#ifndef KVXSEARCHWIDGET_H
#define KVXSEARCHWIDGET_H

#include "document/kvxreportsearch.h"

#include <QIcon>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class KVXAllEntryTableModel;
class KVXDocument;
class QTreeWidgetItem;

namespace Ui {
class KVXSearchWidgetClass;
}

// The full-text search dock: finds a text in every daily report of the open
// document and lists the hits per report and per report section. The search
// itself is the document's (KVXDocument::searchReports); the dock shows it.
class KVXSearchWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXSearchWidget(QWidget *parent = nullptr);
    ~KVXSearchWidget() override;

    // What a hit does on a double-click, as its tool tip and the status
    // text of a single click say.
    static QString openHint();

    // Puts the keyboard into the search text, its old text selected so that
    // the first word typed replaces it.
    void focusSearchText();

signals:
    void entryClicked(int entryId, const QString &text, bool caseSensitive, bool wholeWord);
    // A text for the main window's status bar.
    void hint(const QString &text);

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
    int searchCategory(int category, int row, QTreeWidgetItem *item);
    KVXSearchOptions currentOptions() const;

    Ui::KVXSearchWidgetClass *m_ui;
    KVXDocument *m_document = nullptr;

    // Valid for one search only.
    QVector<KVXSearchHits> m_hits;
    QIcon m_icon;
    QStringList m_categoryTexts;
};

#endif // KVXSEARCHWIDGET_H
