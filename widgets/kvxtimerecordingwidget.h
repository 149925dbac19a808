#ifndef KVXTIMERECORDINGWIDGET_H
#define KVXTIMERECORDINGWIDGET_H

#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"

#include <QDialog>
#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QSet>

#include <memory>

class KVXTableView;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The time recording of one workforce row: who worked from when to when with
// how much break, and the man-hours that follow. Edits stay in the report's
// time-recording model until OK stores them (Cancel drops them); the caller
// writes the totals into the workforce row. Modal, GUI thread only.
class KVXTimeRecordingWidget : public QDialog
{
    Q_OBJECT

public:
    explicit KVXTimeRecordingWidget(QWidget *parent = nullptr);
    ~KVXTimeRecordingWidget() override;

    void setDocument(KVXDocument *document) { m_document = document; }
    void setTimeRecordingModel(KVXSqlTableModel *model) { m_model = model; }
    void setEntryId(int entryId) { m_entryId = entryId; }
    void setWorkforceId(int workforceId) { m_workforceId = workforceId; }

    int exec() override;

    int personCount() const { return m_personCount; }
    double manHours() const { return m_manHours; }
    bool hasManHours() const { return m_hasManHours; }
    QString personTypes() const { return m_personTypes; }

    KVXTableView *tableView() const { return m_tableView; }
    QLineEdit *totalField() const { return m_totalHours; }

    // While one lives, the time recording that runs next takes the key as
    // the first one typed into a new crew of its table, as if typed there
    // once it showed: a key on a crew's persons opens the dialog and is not
    // lost, and changes none of the crews already there. GUI thread only.
    class OpenedByKey
    {
    public:
        explicit OpenedByKey(const QKeyEvent &key);
        ~OpenedByKey();
        OpenedByKey(const OpenedByKey &) = delete;
        OpenedByKey &operator=(const OpenedByKey &) = delete;

    private:
        const QKeyEvent *m_before;
    };

public slots:
    void on_pushButtonOk_clicked();
    void on_pushButtonCancel_clicked();
    void slot_addButtonClicked();
    void slot_removeButtonClicked();
    void saveResizedSizes(int column, int oldSize, int newSize);
    void slotRowCountChanged(int oldCount, int newCount);
    void dataChangedHandler(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void slotUpdateHours(const QModelIndex &index, bool cleared);
    void slotHoursChangedByUser(const QModelIndex &index);
    void slotCalculateTotalHours();
    void update_header();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void calculateRowHours(const QModelIndex &index);
    void calculateTotalHours();
    // The total in its field, whole however large.
    void showTotal(const QString &text);
    // The row as tall as its crew needs to show whole, wrapped.
    void fitRowToCrew(int row);
    void calculatePersonCountAndTypes();
    void collectSizes();
    void applySizes();
    bool restoreSizes();
    void saveSizes();
    // Without crewsWhole a crew wider than its column wraps in its row rather
    // than push the other columns out of sight.
    void fitColumnsToWidth(bool crewsWhole = true);
    int rowHeaderWidth() const;
    // What a column needs to show its title and values whole; the crew
    // column's values only withCrew.
    int columnNeed(int column, bool withCrew = true) const;
    int neededTableWidth(bool withCrew = true) const;
    // The widest the dialog can be on its screen.
    int availableWidth() const;
    // Wide enough for every column's need, the longest crew included, and
    // never beyond the screen; otherwise as wide as it is.
    void widenForContent();
    bool askToDiscard();
    // The program's end: the crews stored and their totals handed back as
    // "OK" would, without a box; true when the table held edits.
    bool keepAtEnd();
    // Crews added since the dialog opened but never filled in are dropped
    // before OK stores.
    void dropUntouchedCrews();
    QString fieldOf(const QModelIndex &index) const;

    // Both are the document's: closing it (a close request that came while
    // the dialog was still coming up) frees them under the dialog.
    QPointer<KVXDocument> m_document;
    QPointer<KVXSqlTableModel> m_model;
    int m_entryId = 0;
    int m_workforceId = 0;
    bool m_modified = false;
    bool m_locked = false;
    int m_personCount = 0;
    double m_manHours = 0.0;
    bool m_hasManHours = false;
    QString m_personTypes;
    bool m_adjustColumnsOnShow = false;
    QList<int> m_rowHeights;
    // The ids of the crews stored when the dialog opened.
    QSet<int> m_storedCrews;
    QList<int> m_columnWidths;
    // The key that opened the dialog, until it showed and took it.
    std::unique_ptr<QKeyEvent> m_openingKey;

    KVXTableView *m_tableView = nullptr;
    QLabel *m_lblTotal = nullptr;
    QLineEdit *m_totalHours = nullptr;
    QPushButton *m_pushButtonOk = nullptr;
    QPushButton *m_pushButtonCancel = nullptr;
};

#endif // KVXTIMERECORDINGWIDGET_H
