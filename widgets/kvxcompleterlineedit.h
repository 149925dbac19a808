#ifndef KVXCOMPLETERLINEEDIT_H
#define KVXCOMPLETERLINEEDIT_H

#include <QLineEdit>

class KVXCompleter;
class QToolButton;

// A one-line field that offers its stored suggestions while the user types
// (Ctrl+E or the arrow button open them on demand) and hands its text to the
// list when editing is finished. A field whose list is switched off has no
// completer at all.
class KVXCompleterLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit KVXCompleterLineEdit(QWidget *parent = nullptr);

    void setCompleterInfo(int regIdx, const QString &table, const int &tableNumber,
                          const QString &field, const int &columnNumber);
    // (Re)creates the completer from the stored list.
    void initCompleter();
    // Takes ownership; the previous completer is deleted (and so stored when
    // it was changed).
    void setCompleter(KVXCompleter *completer);
    KVXCompleter *completer() const { return m_completer; }
    void setCompleterEnabled(bool on);

    QToolButton *toolButton() const { return m_toolButton; }

public slots:
    void on_toolButtonCompleter_clicked(bool checked = false);
    void insertCompletion(const QString &displayText);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_toolButton = nullptr;
    int m_regIdx = -1;
    QString m_table;
    QString m_field;
    int m_tableNumber = -1;
    int m_columnNumber = -1;
    KVXCompleter *m_completer = nullptr;
};

#endif // KVXCOMPLETERLINEEDIT_H
