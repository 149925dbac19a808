#ifndef KVXTIMEEDIT_H
#define KVXTIMEEDIT_H

#include <QLineEdit>
#include <QTime>
#include <QVector>

class KVXTimePickerWidget;
class QToolButton;

// A time of day as "hh:mm", typed or picked from the time picker. A time of
// 00:00 shows as an empty field, and an empty field reads as 00:00:10 through
// time(), the marker every display of times shows as empty.
//
// What the user typed is read as a time or refused where it can be seen: a
// key that can make no time is refused with a tip under the field, and a
// typed text that is no time when it is read ("163", "24") is taken back:
// the field reads as the time it held before the typing and shows it again,
// and a message names what was typed. So a typed time is never stored as
// another one without a word.
class KVXTimeEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime)

public:
    explicit KVXTimeEdit(QWidget *parent = nullptr);

    // Both rewrite an acceptable text as "hh:mm".
    QTime time();
    QTime timeOrNull();
    void setTime(const QTime &time);

    KVXTimePickerWidget *picker() const { return m_picker; }

    static QTime emptyTime() { return QTime(0, 0, 10); }

signals:
    // A time was chosen in the picker. The field never had the focus then, so
    // no focus change will hand the value on: whoever binds the field takes
    // it from here, as from typed text the user has left.
    void valuePicked();

public slots:
    void on_tb_timePicker_clicked(bool checked = false);
    void slot_timePickerWidgetOK(const QTime &time);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTime readTime(const QTime &fallback);
    void refuseTyped(const QString &typed);
    void showInputHint();
    void followEdit(const QString &text);
    void mirror(const QString &text);
    void keepRefusedKey();
    QString asTyped() const;

    KVXTimePickerWidget *m_picker = nullptr;
    QToolButton *m_pickerButton = nullptr;
    // The time the field was given or last read, null for none: what a typed
    // text that is no time reads as.
    QTime m_held;
    // The text as the user typed it: the field's text with the keys the
    // validator refused put in where they were typed (marked in
    // m_refusedAt), so that a refusal quotes what the user typed ("4,5"),
    // not what the field made of it ("45"). It follows the field's text
    // m_mirrored; a change not typed starts it anew.
    QString m_typed;
    QVector<bool> m_refusedAt;
    QString m_mirrored;
    // The field's last two texts: the one before an edit, whichever of
    // Qt's two signals of it comes first.
    QString m_text;
    QString m_textBefore;
    // The key being handled: its text, where it goes, the text before it.
    QString m_keyText;
    int m_keyAt = 0;
    QString m_keyTextBefore;
};

#endif // KVXTIMEEDIT_H
