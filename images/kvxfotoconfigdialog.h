#ifndef KVXFOTOCONFIGDIALOG_H
#define KVXFOTOCONFIGDIALOG_H

#include <QDialog>

class QPushButton;
class QSpinBox;

// Edits "foto/imagesize", the edge of the square into which new photos (and
// project logos) are fitted when they are stored. Nothing is written before OK.
class KVXFotoConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXFotoConfigDialog(QWidget *parent);

    QSpinBox *sizeSpinBox() const { return m_spinBoxSize; }

public slots:
    void save_clicked();
    void default_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_pushButtonOk;
    QPushButton *m_pushButtonCancel;
    QPushButton *m_pushButtonDefault;
    QSpinBox *m_spinBoxSize;
};

#endif // KVXFOTOCONFIGDIALOG_H
