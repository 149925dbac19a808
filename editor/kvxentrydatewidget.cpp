/*
 * Links a calendar with the report shown: a click asks through dateSelected, and slot_dateSelected
 * sets the day from outside. Both record the day in m_lastDate, to which a click without a report
 * returns.
 */
#include "editor/kvxentrydatewidget.h"

#include "ui_kvxentrydatewidget.h"
#include "widgets/advancedcalendar.h"

KVXEntryDateWidget::KVXEntryDateWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KVXEntryDateWidgetClass)
    , m_lastDate(QDate::currentDate())
{
    m_ui->setupUi(this);
}

KVXEntryDateWidget::~KVXEntryDateWidget()
{
    delete m_ui;
}

AdvancedCalendar *KVXEntryDateWidget::calendar() const
{
    return m_ui->calendarWidget;
}

QList<QDate> KVXEntryDateWidget::availableDates() const
{
    return m_ui->calendarWidget->availableDates();
}

void KVXEntryDateWidget::setAvailableDates(const QList<QDate> &dates)
{
    m_ui->calendarWidget->setAvailableDates(dates);
}

void KVXEntryDateWidget::slot_dateSelected(const QDate &date)
{
    m_ui->calendarWidget->setSelectedDate(date);
    m_lastDate = date;
}

void KVXEntryDateWidget::on_calendarWidget_clicked(const QDate &date)
{
    bool found = false;
    emit dateSelected(date, found);
    if (found) {
        m_lastDate = date;
        return;
    }
    AdvancedCalendar *calendar = m_ui->calendarWidget;
    // With 5 March last and March shown, a fruitless click on 9 March of that year reselects the
    // 5th; with April shown, the clicked day stays selected.
    if (m_lastDate.isValid() && m_lastDate.month() == calendar->monthShown()
        && m_lastDate.year() == date.year())
        calendar->setSelectedDate(m_lastDate);
    else
        calendar->setSelectedDate(date);
}
