#ifndef CWJPRINTOUTSETTINGS_H
#define CWJPRINTOUTSETTINGS_H

#include <QDialog>

class QPushButton;
class QSpinBox;

// "Druckeinstellungen": the four page margins of every QPainter printout, in
// millimetres. OK stores them with the rest of the printout configuration.
class CWjPrintoutSettings : public QDialog
{
    Q_OBJECT

public:
    explicit CWjPrintoutSettings(QWidget *parent = nullptr);

    QSpinBox *left_spin;
    QSpinBox *right_spin;
    QSpinBox *top_spin;
    QSpinBox *bottom_spin;
    QPushButton *ok_button;
    QPushButton *cancel_button;
    QPushButton *default_button;

public slots:
    void save_clicked();
    void default_clicked();
};

#endif // CWJPRINTOUTSETTINGS_H
