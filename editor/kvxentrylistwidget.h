#ifndef KVXENTRYLISTWIDGET_H
#define KVXENTRYLISTWIDGET_H

#include <QDate>
#include <QModelIndex>
#include <QWidget>

class KVXAllEntryTableModel;
class KVXDocument;
class KVXTableView;
class QtPieMenu;

namespace Ui {
class KVXEntryListWidgetClass;
}

// The report list dock: every report of the open document with its number
// and date, newest number on top. A change of the current row is the report
// switch of the whole program: the list posts, in this order, the save of the
// column layouts under the report left, the editor's move to the new row and
// the restore of the layouts under the report reached, and hands the new
// report's date to the calendar in between. A right press opens a pie menu
// whose six actions act on the selected report.
//
// Only the user chooses the report: a change of the current row is a switch
// while the list handles the user's click or key; any other change (the
// focus coming in, a re-read, a sort, the editor's own selection) is not, and
// leaves the list on the editor's report.
//
// Every row number here is a row of the all-reports model, which the view
// shows without a proxy. The list takes row-change events of the bus only
// from its own view: every table view posts them, without a sender.
class KVXEntryListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXEntryListWidget(QWidget *parent = nullptr);
    ~KVXEntryListWidget() override;

    KVXAllEntryTableModel *model() const { return m_model; }
    KVXTableView *tableView() const;
    QtPieMenu *pieMenu() const { return m_pieMenu; }
    int pieRow() const { return m_pieRow; }

signals:
    void doEntryAllDisplay(int row);
    void doEntryAllPrint(int row);
    void doEntryAllPdf(int row);
    void doEntryAllCopy(int row);
    void doEntryAllDelete(int row);
    void doEntryAllMail(int row);
    void dateSelected(const QDate &date);
    void rowChangedToLockedEntry();
    void rowChangedToUnlockedEntry();

public slots:
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    void slot_entryWidget_currentRowChanged(int row);
    void rowChanged(const QModelIndex &current, const QModelIndex &previous);
    void on_tableViewEntriesAll_clicked(const QModelIndex &index);
    void display_piemenu(const QModelIndex &index);
    void slotEntryDisplay();
    void slotEntryPrint();
    void slotEntryPdf();
    void slotEntryCopy();
    void slotEntryDelete();
    void slotEntryMail();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariant idOfRow(int row) const;
    bool isRowLocked(int row) const;
    void emitDateOfRow(int row);
    void bindSelectionModel();
    void releaseSelectionModel();
    void noteViewCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    // Puts the list's current row back on the editor's report.
    void followEditorLater();

    KVXAllEntryTableModel *m_model = nullptr;
    QtPieMenu *m_pieMenu = nullptr;
    int m_pieRow = -1;
    Ui::KVXEntryListWidgetClass *m_ui = nullptr;
    bool m_rowChangePending = false;
    int m_currentRow = -1;
    int m_previousRow = -1;
    // The rows of the own view's last announced change of its current index,
    // which its own row-change event carries; NoRow once that event came.
    static constexpr int NoRow = -2;
    int m_viewCurrentRow = NoRow;
    int m_viewPreviousRow = NoRow;
    // The list is handling a click or key of the user's.
    bool m_userChoosing = false;
    bool m_followPending = false;
    // The report the editor shows, by its row.
    int m_editorRow = -1;
};

#endif // KVXENTRYLISTWIDGET_H
