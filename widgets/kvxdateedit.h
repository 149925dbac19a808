#ifndef KVXDATEEDIT_H
#define KVXDATEEDIT_H

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QToolButton;

// One-line date entry: typed in the short or long form, or picked in a
// calendar that pops up from the arrow button. Reading never gives an invalid
// date: text that is no date is replaced by the date the field held before
// (today when it held none), and the user is told.
class KVXDateEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate DESIGNABLE true SCRIPTABLE true STORED true)

public:
    explicit KVXDateEdit(QWidget *parent = nullptr);

    // Reading may rewrite the text (to the date held before) and queue the
    // warning.
    QDate date();
    // As date(), but an empty text gives the null date without a warning.
    QDate dateOrNull();
    // Writes the date in the long form; a null or invalid date writes today.
    // Filling the field is no input of the user's, so the document does not
    // count as modified by it.
    void setDate(const QDate &date);

    QCalendarWidget *calendar() const { return m_calendar; }

    // A field that may stay empty (a cell read through dateOrNull): opening
    // the calendar reads it as dateOrNull does, so an empty field stays empty
    // and without a warning while the calendar shows today.
    void setEmptyAllowed(bool allowed) { m_emptyAllowed = allowed; }
    bool emptyAllowed() const { return m_emptyAllowed; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A date was chosen in the calendar. The field never had the focus then,
    // so no focus change will hand the value on: whoever binds the field takes
    // it from here, as from typed text the user has left.
    void valuePicked();

public slots:
    void showFormatWarning();
    void on_calendarWidget_clicked(const QDate &date);
    void on_toolButtonPopup_clicked(bool checked = false);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QDate readDate(bool nullWhenEmpty);
    void writeDate(const QDate &date);
    // Day, month and year in the field's form, whether or not such a day exists.
    static bool looksLikeDate(const QString &text);

    // The date the field last showed or read: what a refused text falls back to.
    QDate m_lastDate;
    // What the user typed that could not be read, for the warning.
    QString m_refusedText;

    QCalendarWidget *m_calendar = nullptr;
    QToolButton *m_popupButton = nullptr;
    bool m_emptyAllowed = false;
};

#endif // KVXDATEEDIT_H
