#ifndef ADVANCEDCALENDAR_H
#define ADVANCEDCALENDAR_H

#include <QCalendarWidget>
#include <QDate>
#include <QList>

// A month calendar that draws the days with a daily report bold. It paints
// every day cell itself: the selected day on a light fill in red, weekends in
// red shades, the days of the neighbouring months paler than those of the
// month shown. Every day stays clickable.
class AdvancedCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit AdvancedCalendar(QWidget *parent = nullptr);

    bool isAvailable(const QDate &date) const { return m_availableDates.contains(date); }
    QList<QDate> availableDates() const { return m_availableDates; }

    // Public so the cell painting can be checked on any painter.
    void paintCell(QPainter *painter, const QRect &rect, const QDate &date) const override;

public slots:
    void setAvailableDates(const QList<QDate> &dates);

private:
    QList<QDate> m_availableDates;
};

#endif // ADVANCEDCALENDAR_H
