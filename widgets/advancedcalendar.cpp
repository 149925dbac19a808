/*
 * Keeps a list of dates and looks each painted day up in it, so a new list shows once the cells
 * are redrawn.
 */
#include "widgets/advancedcalendar.h"

#include <QPainter>

AdvancedCalendar::AdvancedCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
}

void AdvancedCalendar::setAvailableDates(const QList<QDate> &dates)
{
    m_availableDates = dates;
    setGridVisible(false);
    updateCells();
}

void AdvancedCalendar::paintCell(QPainter *painter, const QRect &rect, const QDate &date) const
{
    const bool weekend = date.dayOfWeek() == 6 || date.dayOfWeek() == 7;
    // The month number is enough without the year: the grid spans six weeks, too few for the same
    // month to come round again.
    const bool inMonth = date.month() == monthShown();
    const bool listed = isAvailable(date);

    // Without the save and restore, the bold font and pen would stay on the caller's painter.
    painter->save();
    QColor colour;
    // Selection outranks the list for the colour only; a selected listed day still turns bold
    // below.
    if (date == selectedDate()) {
        colour = Qt::red;
        painter->fillRect(rect, QColor(Qt::lightGray).lighter(115));
    } else if (listed) {
        if (inMonth)
            colour = weekend ? QColor(Qt::red) : QColor(Qt::black);
        else
            colour = weekend ? QColor(Qt::red).lighter(140) : QColor(Qt::gray).lighter(105);
    } else if (!inMonth) {
        colour = Qt::lightGray;
    } else {
        colour = weekend ? QColor(Qt::red).lighter(150) : QColor(Qt::gray).lighter(120);
    }
    if (listed) {
        QFont bold;
        bold.setBold(true);
        painter->setFont(bold);
    }
    QPen pen = painter->pen();
    pen.setColor(colour);
    painter->setPen(pen);
    painter->drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, QString::number(date.day()));
    painter->restore();
}
