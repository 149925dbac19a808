#ifndef KVXENTRYWIDGET_H
#define KVXENTRYWIDGET_H

#include <QDate>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class KVXDataWidgetMapper;
class KVXDocument;
enum KVXPhotoCategory : int;
class KVXSqlTableModel;
class KVXTableView;
class QModelIndex;

namespace KVXReportSections {
struct Section;
}

namespace Ui {
class KVXEntryWidgetClass;
}

// The editor of one daily report: binds the report's own fields to the
// current row of the all-reports model and its fourteen sub-tables to the
// report's models. Nothing reaches the database until actionSubmit; leaving a
// report reverts what is still pending, so callers that leave it submit first
// (actionAskForSubmit). The current report is remembered by its id as well as
// by its row, because a store re-sorts the all-reports model.
class KVXEntryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXEntryWidget(QWidget *parent = nullptr);
    ~KVXEntryWidget() override;

    static QString tabTitle(int index);

    int currentRow() const { return m_currentRow; }
    int currentEntryId() const { return m_currentId; }
    bool isDirty() const { return m_dirty; }
    bool hasPrevious() const;
    bool hasNext() const;
    KVXDocument *document() const { return m_document; }
    KVXDataWidgetMapper *mapper() const { return m_mapper; }
    // The form's widgets, for the main window's focus handling and for tests.
    Ui::KVXEntryWidgetClass *form() const { return ui; }
    QList<KVXTableView *> subTableViews() const;

    // Puts the keyboard into the first field of the page shown, or of the
    // first page (the report's date) with firstPage.
    void focusFirstField(bool firstPage);

    // The sketch canvas: "sketch/width" x "sketch/height", white.
    static QPixmap sketchCanvas();

signals:
    void currentRowChanged(int row);
    // Whether the report shown may be changed, deleted and finished: false
    // for a finished (locked) report and where none is shown. Sent at every
    // refresh of the editor, so whoever offers those operations follows it.
    void editableChanged(bool editable);
    // The photos of a category (a KVXPhotoCategory) with row selected; -1:
    // none.
    void displayPhotos(int category, int row);
    void doOpenHelp(int tab);

public slots:
    void updateGui();
    void slotDocumentOpened(KVXDocument *document);
    void slotDocumentClosed(KVXDocument *document);
    void actionToFirst();
    void actionToLast();
    void actionToNext();
    void actionToPrevious();
    void actionToInvalid();
    void actionGoto(int row, int tab = -1);
    bool actionGotoNumber(const QString &number);
    bool actionGotoDate(const QDate &date);
    void actionNew();
    void actionInsert();
    void actionCopy();
    void actionDelete();
    void actionAlterNumber();
    // false when a store failed: the error was shown and the editor stays on
    // the report with its edits.
    bool actionSubmit();
    void actionRevert();
    // Before the shown report is left or what is stored of it handed on: a
    // waiting typed name offered, the edits stored. false when the store was
    // refused: the refusal was shown, and the caller goes no further.
    [[nodiscard]] bool actionAskForSubmit();
    // The program's end: the edits stored as actionAskForSubmit stores them,
    // but no typed name is offered, as nobody is there to answer; the names
    // still waiting are handed back ("name" in "table" of report "number").
    [[nodiscard]] bool keepAtEnd(QStringList *waitingNames);
    void slot_rehighlight();
    void createSketch(KVXPhotoCategory category);

protected:
    void customEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private slots:
    void on_pushButtonRevert_clicked();
    void on_pushButtonFinish_clicked();
    void dataChangedHandler(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void rowsChangedHandler();
    void entryModelReset();
    void on_pushButtonPhotos1_clicked();
    void on_pushButtonPhotos2_clicked();
    void on_pushButtonPhotos3_clicked();
    void on_pushButtonPhotos4_clicked();
    void on_pushButtonPhotos5_clicked();
    void on_pushButtonSketch1_clicked();
    void on_pushButtonSketch2_clicked();
    void on_pushButtonSketch3_clicked();
    void on_pushButton_help1_clicked();
    void on_pushButton_help2_clicked();
    void on_pushButton_help3_clicked();
    void on_pushButton_help4_clicked();
    void on_pushButton_help5_clicked();
    void on_pushButton_help6_clicked();
    void on_pushButton_help7_clicked();
    void on_pushButton_help8_clicked();
    void slot_entrydataConstructionMaterialSample_stateChanged(int state);
    void slot_entrydataPrintNotice_stateChanged(int state);
    void slot_entrydataPrintTelephoneNotice_stateChanged(int state);
    void slot_entrydataWorkforce_startTimeRecording(int row, int workforceID, int entryID);
    void pageShown(int index);

private:
    // A report section the editor shows in a table of its own.
    struct SubTable
    {
        KVXTableView *view;
        const KVXReportSections::Section *section;
    };
    const QList<SubTable> &subTables() const { return m_subTables; }

    void setEditable(bool editable);
    void updateWorkforceCount();
    void setupMapping();
    int idOfRow(int row) const;
    QList<KVXSqlTableModel *> subTableModels(int entryId) const;
    int rowCountAll() const;
    void gotoAndSelect(int row);
    bool mayLeaveReport();
    void reportStoreFailure(KVXSqlTableModel *model);
    QString chosenNumberText(const QString &number, char letter) const;
    bool numberClashes(const QString &numberText, int skipRow);
    bool predecessorAllows(const QString &numberText, QWidget *parent);
    bool reportNumberStore(int failures);
    int rowOfNumberText(const QString &numberText, bool last);
    // Adds a row with its defaults to a section (an index into
    // KVXReportSections::all()) of the shown report.
    void appendSubTableRow(int section);
    void selectInListLater();

    void setReadingTabOrder();
    QWidget *firstFieldOf(QWidget *page) const;
    // The photo, sketch, help and table buttons are no fields.
    static bool isFormButton(const QWidget *widget);

    Ui::KVXEntryWidgetClass *ui;
    QList<SubTable> m_subTables;
    KVXDocument *m_document = nullptr;
    KVXDataWidgetMapper *m_mapper = nullptr;
    int m_currentRow = -1;
    bool m_dirty = false;
    int m_currentId = -1;
    // A store of this report failed: its edits may not be dropped without
    // the user's consent.
    bool m_submitFailed = false;
    // actionSubmit is storing the all-reports model: it moves the list and
    // tells the main window itself when the store is done.
    bool m_storing = false;
    bool m_listSyncPending = false;
};

#endif // KVXENTRYWIDGET_H
