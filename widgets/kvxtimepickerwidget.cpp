#include "widgets/kvxtimepickerwidget.h"

#include "ui_kvxtimepickerwidget.h"

#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"

KVXTimePickerWidget::KVXTimePickerWidget(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMaximizeButtonHint)
    , m_ui(new Ui::KVXTimePickerWidgetClass)
{
    m_ui->setupUi(this);

    for (int hour = 0; hour < 24; ++hour)
        m_hourButtons << findChild<QPushButton *>(QStringLiteral("pb_hour%1").arg(hour));
    for (int minute = 0; minute < 60; minute += 5)
        m_minuteButtons << findChild<QPushButton *>(
            QStringLiteral("pb_time%1").arg(minute, 2, 10, QLatin1Char('0')));

    // Hour buttons are children of the window and minute buttons of the
    // frame, so each kind forms its own exclusive group.
    auto prepare = [](QPushButton *button) {
        button->setFlat(true);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        // Qt 5 refuses the whole sheet when a stray ";" follows the block.
        button->setStyleSheet(
            QStringLiteral(":checked { background-color: blue; \tcolor: white;}"));
    };
    for (int hour = 0; hour < m_hourButtons.size(); ++hour) {
        prepare(m_hourButtons.at(hour));
        connect(m_hourButtons.at(hour), &QPushButton::clicked, this,
                [this, hour]() { hourClicked(hour); });
    }
    for (int i = 0; i < m_minuteButtons.size(); ++i) {
        prepare(m_minuteButtons.at(i));
        connect(m_minuteButtons.at(i), &QPushButton::clicked, this,
                [this, i]() { minuteClicked(i * 5); });
    }
}

KVXTimePickerWidget::~KVXTimePickerWidget()
{
    delete m_ui;
}

bool KVXTimePickerWidget::setTime(const QTime &time)
{
    if (!time.isValid())
        return false;
    m_time = time;
    return true;
}

void KVXTimePickerWidget::uncheckAll(const QList<QPushButton *> &buttons)
{
    // An exclusive button refuses to be unchecked while it is the checked one.
    for (QPushButton *button : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void KVXTimePickerWidget::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_time.isValid())
        return;
    uncheckAll(m_hourButtons);
    uncheckAll(m_minuteButtons);
    m_hourButtons.at(m_time.hour())->setChecked(true);
    const int minute = m_time.minute();
    // Round to the nearest button; 58 and 59 would round into the next hour,
    // so they keep their minute and no button is checked.
    if (minute <= 57) {
        const int index = (minute + 2) / 5;
        m_minuteButtons.at(index)->setChecked(true);
        m_time = QTime(m_time.hour(), index * 5, 0);
    }
}

void KVXTimePickerWidget::hourClicked(int hour)
{
    uncheckAll(m_hourButtons);
    m_hourButtons.at(hour)->setChecked(true);
    m_time = QTime(hour, m_time.isValid() ? m_time.minute() : 0, 0);
}

void KVXTimePickerWidget::minuteClicked(int minute)
{
    m_time = QTime(m_time.isValid() ? m_time.hour() : 0, minute, 0);
    on_pushButtonOK_clicked();
}

void KVXTimePickerWidget::on_pushButtonOK_clicked()
{
    emit okClicked(m_time);
    accept();
    markDocumentModified();
}

void KVXTimePickerWidget::on_pushButtonCancel_clicked()
{
    reject();
}
