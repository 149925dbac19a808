#ifndef KVXCOMPLETER_H
#define KVXCOMPLETER_H

#include <QCompleter>
#include <QStringList>

#include <functional>

class QKeyEvent;
class QStringListModel;

// Serves one stored suggestion list to one input field: loads it, offers it in
// a popup, stores every new text at once with the list's whole record, and
// drops the highlighted text when Delete is pressed in the popup. Lists are
// found by language, table and field name only; the two numbers are stored
// for the main window's bookkeeping.
class KVXCompleter : public QCompleter
{
    Q_OBJECT

public:
    KVXCompleter(int regIdx, const QString &table, const int &tableNumber, const QString &field,
                 const int &columnNumber, QWidget *widget);
    // Stores the list when it was changed.
    ~KVXCompleter() override;

    void load();
    void save(bool onlyIfModified);
    void reload();
    void updateStoredTableId();

    bool hasStoredTable() const { return m_hasStoredTable; }
    bool hasStoredColumn() const { return m_hasStoredColumn; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool isModified() const { return m_modified; }

    int regIdx() const { return m_regIdx; }
    QString table() const { return m_table; }
    QString field() const { return m_field; }
    QStringList fullTexts() const { return m_fullTexts; }
    QStringList displayTexts() const { return m_displayTexts; }

    // The full text behind a popup entry; the argument itself when none.
    QString fullText(const QString &displayText) const;

    // What the popup shows of a full text: line breaks as " | ", white space
    // folded, at most 60 characters.
    static QString displayText(const QString &fullText);

    // True while the field's focus goes to this completer's own pop-up (it
    // opens, or a window manager makes it the active window): the user is
    // still typing, and the field's text is no suggestion yet.
    bool popupHasFocus() const;
    // Opens the pop-up (QCompleter::complete) so that the focus change its
    // showing brings counts as the pop-up's own.
    void openPopup(const QRect &rect = QRect());

    // A key pressed in the field: the keys the open pop-up acts on pass the
    // field by, Ctrl+E opens the pop-up, every other key goes to the field
    // (fieldKey) first, and the pop-up then follows the text the field
    // matches (fieldText), opened at popupRect (empty: below the field).
    void fieldKeyPress(QKeyEvent *event, const std::function<void(QKeyEvent *)> &fieldKey,
                       const std::function<QString()> &fieldText,
                       const std::function<QRect()> &popupRect);

    // The field is a table cell's editor: Tab and Shift+Tab in the open
    // popup take the highlighted suggestion (or leave the typed text) and
    // go on to the next or previous cell, as they do everywhere in the
    // table. A field of a form keeps Qt's behaviour, which completes and
    // stays.
    void setLeavesCellByTab(bool leaves) { m_leavesCellByTab = leaves; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void updateFromWidget();
    void appendEntry(const QString &text);

private:
    void tellWidgetEnabled();

    bool m_enabled = true;
    bool m_popupOpening = false;
    bool m_leavesCellByTab = false;
    bool m_modified = false;
    QStringList m_fullTexts;
    QStringList m_displayTexts;
    int m_regIdx;
    QString m_table;
    QString m_field;
    int m_tableNumber;
    bool m_hasStoredTable = false;
    int m_columnNumber;
    bool m_hasStoredColumn = false;
    QStringListModel *m_model = nullptr;
};

#endif // KVXCOMPLETER_H
