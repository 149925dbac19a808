#ifndef KVXCOMPLETERTEXTEDIT_H
#define KVXCOMPLETERTEXTEDIT_H

#include <QTextEdit>

class KVXCompleter;
class QLabel;
class QToolButton;

// A multi-line plain-text field with suggestions: the popup offers texts that
// begin with the whole text typed so far, a chosen text replaces the current
// paragraph up to the cursor, and every loss of focus hands the whole text to
// the list. The field keeps its completer even while the list is off.
//
// A text too long to lay out and edit here is shown only in part: the field
// holds the start of it, read-only, under a note of how long it is. A key
// that would change it asks whether the text may be shortened to what is
// shown (default No); only a Yes makes the field editable (textShortened()),
// and the key then goes on as typed.
class KVXCompleterTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit KVXCompleterTextEdit(QWidget *parent = nullptr);
    ~KVXCompleterTextEdit() override;

    // The field does not take the previous completer's ownership back; it
    // deletes the current one in its destructor.
    void setCompleter(KVXCompleter *completer);
    KVXCompleter *completer() const { return m_completer; }
    void setCompleterEnabled(bool on);
    QString textUnderCursor() const;

    QToolButton *toolButton() const { return m_toolButton; }

    // head is the start of a text of wholeLength characters.
    void showTextHead(const QString &head, qint64 wholeLength);
    // The field's text is the whole value again (the caller sets it).
    void showWholeText();
    bool showsTextHead() const { return m_headOf >= 0; }

signals:
    void updateCompleter(const QString &text);
    // The user agreed to keep only the start shown: the field's text is the
    // value from now on.
    void textShortened();

public slots:
    void checkCursorPosition();
    void insertCompletion(const QString &displayText);
    void on_toolButtonCompleter_clicked(bool checked = false);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeToolButton();
    void placeNote();
    bool wouldEdit(QKeyEvent *event) const;
    bool askToShorten();
    // Where the pop-up opens: at the cursor, as wide as its entries.
    QRect popupRect() const;

    KVXCompleter *m_completer = nullptr;
    QToolButton *m_toolButton = nullptr;
    QLabel *m_note = nullptr;
    // The whole length of the text whose start is shown; -1 when the field
    // holds its whole text.
    qint64 m_headOf = -1;
    qint64 m_headLength = 0;
    bool m_readOnlyBefore = false;
};

#endif // KVXCOMPLETERTEXTEDIT_H
