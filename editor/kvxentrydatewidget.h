#ifndef KVXENTRYDATEWIDGET_H
#define KVXENTRYDATEWIDGET_H

#include <QDate>
#include <QList>
#include <QWidget>

class AdvancedCalendar;

namespace Ui {
class KVXEntryDateWidgetClass;
}

// The date-search dock: a click on a day asks the main window for a report of
// that day. When there is none the calendar goes back to the last day that
// led to a report, as long as that day is on the page shown.
class KVXEntryDateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KVXEntryDateWidget(QWidget *parent = nullptr);
    ~KVXEntryDateWidget() override;

    AdvancedCalendar *calendar() const;
    QDate lastDate() const { return m_lastDate; }
    QList<QDate> availableDates() const;

signals:
    // The receiver sets found when it switched to a report of the date; it
    // must be connected directly, as found is read right after the emission.
    void dateSelected(const QDate &date, bool &found);

public slots:
    void setAvailableDates(const QList<QDate> &dates);
    void slot_dateSelected(const QDate &date);
    void on_calendarWidget_clicked(const QDate &date);

private:
    Ui::KVXEntryDateWidgetClass *m_ui;
    QDate m_lastDate;
};

#endif // KVXENTRYDATEWIDGET_H
