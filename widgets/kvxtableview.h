#ifndef KVXTABLEVIEW_H
#define KVXTABLEVIEW_H

#include <QBasicTimer>
#include <QMap>
#include <QPair>
#include <QPersistentModelIndex>
#include <QTableView>

class KVXSqlTableModel;
class QToolButton;

// The table view of the program: every sub-table of a daily report, the
// report list, the company and address lists. Over a KVXSqlTableModel (held
// directly or behind one proxy) it adds the add, remove and enlarge buttons,
// the model's cell editors, column width rules, column layouts remembered per
// report, the event bus, the time-recording click and a sort that stores
// buffered edits first and keeps the current row.
//
// Every view subscribes to the bus for its whole life; events reach it
// through the event queue, never while one of its own handlers runs.
class KVXTableView : public QTableView
{
    Q_OBJECT

public:
    enum WidthMode { Fixed = 0, Minimum = 1, Percent = 2 };
    Q_ENUM(WidthMode)
    // Column to (mode, value).
    using WidthRules = QMap<int, QPair<int, int>>;

    explicit KVXTableView(QWidget *parent = nullptr);
    ~KVXTableView() override;

    void setModel(QAbstractItemModel *model) override;
    using QTableView::edit;
    KVXSqlTableModel *sqlModel() const;
    int fieldIndex(const char *field) const;

    void hideAllColumns();
    void setFieldHidden(const QString &field, bool hide);
    void setColumnHidden(int column, bool hide);

    void setFieldWidth(const QString &field, int mode, int value);
    WidthRules widthRules() const { return m_widthRules; }
    void setWidthRules(const WidthRules &rules) { m_widthRules = rules; }
    void adjustColumnWidths();
    // When kept whole, adjustColumnWidths widens every column that is
    // narrower than its title or than the width given for its field (the
    // default-length value), taking the room from columns that have some;
    // then every column but the last, which stretches, widens to show its
    // values up to a third of the table (or the share set below), with the
    // room still spare.
    void setTextsKeptWhole(bool keep) { m_textsKeptWhole = keep; }
    // Values are shown whole up to the table's width divided by this.
    void setContentsLimitDivisor(int divisor) { m_contentsLimitDivisor = qMax(1, divisor); }
    // Where even the whole screen leaves values cut, every column takes its
    // values' width and the table scrolls sideways instead.
    void setScrollsForWholeValues(bool scroll) { m_scrollsForWholeValues = scroll; }
    void setFieldNeed(const QString &field, int width);
    // The width of the columns together when each shows its title (or the
    // width given for its field) and its values up to `limit` whole; with a
    // limit of 0 only the titles.
    int columnsWidthForContents(int limit) const;

    // Whether a widget of a form takes typed characters as its value: an
    // editable line, text, spin box or combo box, or a table with a cell
    // that does (or that starts a row from a key). What Tab from a table's
    // end or start may stop at.
    static bool takesTypedKeys(const QWidget *widget);

    // The cell being edited, if any, takes what its editor shows and
    // closes, as a click elsewhere ends it: before its table goes or its
    // row changes, nothing typed is dropped unasked.
    void commitOpenEdit();

    void setCurrentRow(int row);
    void setEditable(bool editable);
    bool confirmDelete() const { return m_confirmDelete; }
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    void setAddButtonVisible(bool visible);
    void setDeleteButtonVisible(bool visible);
    void setBigviewButtonVisible(bool visible);
    // A character typed into the empty table adds a row, as its add button
    // does, and goes into the row's first cell that takes typed keys.
    // Without it (and wherever no row can be added) such a key is refused.
    void setKeyStartsRow(bool starts) { m_keyStartsRow = starts; }
    bool keyStartsRow() const { return m_keyStartsRow; }
    // Tab from the last cell of the last row adds a row, as the add button
    // does, where the table is its form's only field: going round to the
    // first row would hand the keys meant for a new row to the first one.
    // Shift+Tab and a form with other fields keep their way.
    void setTabAddsRow(bool adds) { m_tabAddsRow = adds; }
    // A key typed before the table held the keyboard (the one that opened
    // its dialog) goes where it would have gone typed into the table: into
    // the first row's first cell that takes keys, or into a new row.
    void takeEarlyKey(QKeyEvent *event);
    // The same for a key typed on a total the table's rows make up (a
    // crew's persons, the sum of its time recording): a key of text starts
    // a row of its own, as the add button does, and goes into it, so that
    // no row the user did not choose takes it; where no row may be added
    // it is refused. Other keys as takeEarlyKey().
    void takeEarlyKeyInNewRow(QKeyEvent *event);
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *bigviewButton() const { return m_bigviewButton; }

    void setSortIndicator(int column, Qt::SortOrder order);
    // Header clicks sort through sortByColumn(int) only; Qt's own sorting
    // would re-select the model and drop its buffered edits.
    void setSortingEnabled(bool enable);
    bool isSortingEnabled() const { return m_sortingEnabled; }

    void saveColumnWidths(int entryId);
    void restoreColumnWidths(int entryId);
    bool layoutDone() const { return m_layoutDone; }

signals:
    void right_mouse_btn_signal(const QModelIndex &index);
    void mouseClick4TimeRecording(int row, int workforceId, int entryId);
    void signalButtonAddClicked();
    void signalButtonDeleteClicked();
    void beforeSorting();

public slots:
    void slotButtonAddClicked();
    void slotButtonDeleteClicked();
    void slotButtonBigviewClicked();
    void sortByColumn(int column);
    virtual void rowCountChanged(int oldCount, int newCount);
    void slotSetItemFocus(int row, int column);

protected:
    void customEvent(QEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

protected slots:
    void commitData(QWidget *editor) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Widths that show the columns' values whole as far as the room that no
    // title needs allows; the total stays as it is.
    static QList<int> growToContents(const QList<int> &widths, const QList<int> &needs,
                                     const QList<int> &contents);
    int lastShownColumn() const;
    int contentsLimit() const;
    int contentsWidth(int column) const;
    void growForContents(int column);
    bool isOwnDrag(const QDropEvent *event) const;
    bool isTimeRecordingTable() const;
    bool isInTabPage() const;
    // A workforce cell whose value the time recording writes.
    bool isTimeRecordingCell(const QModelIndex &viewIndex) const;
    // A crew's persons cell where a typed key opens the time recording.
    bool takesTypedPersonCount(const QModelIndex &index) const;
    // Opens the time recording of the cell's crew; by a key, the keys typed
    // on after it go into the recording. A name typed into the table and
    // not yet offered is offered first, and the recording opens only if the
    // cell still stands after that.
    void startTimeRecording(const QModelIndex &viewIndex, bool byKey = false);
    // A key typed into a table without rows: a new row that takes it, or
    // nothing.
    void keyIntoEmptyTable(QKeyEvent *event);
    // A key of text: a new row that takes it, or nothing.
    void keyIntoNewRow(QKeyEvent *event);
    // Whether a key may add a row here: rows started by keys, the add
    // button shown and enabled, the cells editable.
    bool rowsAddedByKeys() const;
    // The first (or last) shown cell of the row, in the order shown, that
    // is a Tab stop and whose editor takes typed keys as its value: text, a
    // number, a duration, a person or firm picked by its letters.
    QModelIndex keyedCell(int row, bool first) const;
    QModelIndex firstKeyedCell(int row) const { return keyedCell(row, true); }
    // A cell Tab stops at: shown, enabled and editable by the model's own
    // flags for its row, and one whose editor the user may change. The one
    // rule of every table; nothing else decides where Tab goes in a table.
    bool isTabStop(const QModelIndex &index) const;
    // A Tab stop whose editor takes typed characters as its value.
    bool takesTypedKeys(const QModelIndex &index) const;
    // The next (or previous) stop after from in its row; past the row's end
    // the next row's first cell that takes typed keys (else its first
    // stop), before the row's start the previous row's last stop; invalid
    // past the table's last (or before its first) one.
    QModelIndex nextTabStop(const QModelIndex &from, bool forward) const;
    QModelIndex rowTabStop(int row, bool first) const;
    // The keyboard to the form's next (or previous) field outside the table.
    void leaveTable(bool forward);
    // The field of this form that Tab past the table's end (or Shift+Tab
    // before its start) reaches: along the form's focus chain, the first
    // one that takes typed keys; the table itself where the form has no
    // other. Buttons, check boxes and tab bars are never that field.
    QWidget *nextFormField(bool forward) const;
    // The keyboard comes in by Tab (or Shift+Tab): onto the first (last)
    // cell that takes keys.
    void enterByTab(bool forward);
    // After a row was added: its first cell for keys (else its first
    // editable one) becomes current, with the keyboard here.
    void enterNewRow(int row);
    int tabIndexForDelegate() const;
    // Converts between the view's model and the KVXSqlTableModel beneath it.
    QModelIndex toView(const QModelIndex &sourceIndex) const;
    QModelIndex toSource(const QModelIndex &viewIndex) const;

    QToolButton *m_addButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_bigviewButton = nullptr;
    bool m_confirmDelete = true;
    bool m_keyStartsRow = false;
    bool m_tabAddsRow = false;
    WidthRules m_widthRules;
    bool m_textsKeptWhole = false;
    int m_contentsLimitDivisor = 3;
    bool m_scrollsForWholeValues = false;
    QMap<int, int> m_fieldNeeds;
    bool m_selectingByCode = false;
    bool m_closingEditor = false;
    bool m_layoutDone = false;
    bool m_sortingEnabled = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QMap<int, QMap<int, int>> m_savedRowHeights;
    QMap<int, QMap<int, int>> m_savedColumnWidths;
    // The editor that a click on a cell of the selected row opens late.
    QBasicTimer m_delayedEdit;
    QPersistentModelIndex m_delayedEditIndex;
    bool m_afterDoubleClick = false;
};

#endif // KVXTABLEVIEW_H
