#ifndef KVXTIMEPICKERWIDGET_H
#define KVXTIMEPICKERWIDGET_H

#include <QDialog>
#include <QList>
#include <QTime>

class QPushButton;

namespace Ui {
class KVXTimePickerWidgetClass;
}

// A small window with one button per hour and one per five minutes. An hour
// click keeps it open; a minute click chooses the time and closes it.
class KVXTimePickerWidget : public QDialog
{
    Q_OBJECT

public:
    explicit KVXTimePickerWidget(QWidget *parent = nullptr);
    ~KVXTimePickerWidget() override;

    // False (and the selected time unchanged) for an invalid time.
    bool setTime(const QTime &time);
    QTime time() const { return m_time; }

    QPushButton *hourButton(int hour) const { return m_hourButtons.value(hour); }
    QPushButton *minuteButton(int minute) const { return m_minuteButtons.value(minute / 5); }

signals:
    void okClicked(const QTime &time);

public slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void hourClicked(int hour);
    void minuteClicked(int minute);
    static void uncheckAll(const QList<QPushButton *> &buttons);

    Ui::KVXTimePickerWidgetClass *m_ui;
    QTime m_time;
    QList<QPushButton *> m_hourButtons;
    QList<QPushButton *> m_minuteButtons;
};

#endif // KVXTIMEPICKERWIDGET_H
