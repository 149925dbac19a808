#ifndef KVXCOMPLETERTEXTEDIT_H
#define KVXCOMPLETERTEXTEDIT_H

#include <QTextEdit>

class KVXCompleter;
class QToolButton;

// A multi-line plain-text field with suggestions: the popup offers texts that
// begin with the whole text typed so far, a chosen text replaces the current
// paragraph up to the cursor, and every loss of focus hands the whole text to
// the list. The field keeps its completer even while the list is off.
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

signals:
    void updateCompleter(const QString &text);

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
    // Where the pop-up opens: at the cursor, as wide as its entries.
    QRect popupRect() const;

    KVXCompleter *m_completer = nullptr;
    QToolButton *m_toolButton = nullptr;
};

#endif // KVXCOMPLETERTEXTEDIT_H
