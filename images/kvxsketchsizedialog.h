#ifndef KVXSKETCHSIZEDIALOG_H
#define KVXSKETCHSIZEDIALOG_H

#include <QDialog>

class QPushButton;
class QSpinBox;

// Edits "sketch/width" and "sketch/height", the canvas of a new sketch. The
// canvas maker refuses sizes it cannot allocate, so the full range is offered.
class KVXSketchSizeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXSketchSizeDialog(QWidget *parent);

    QSpinBox *widthSpinBox() const { return m_spinBoxWidth; }
    QSpinBox *heightSpinBox() const { return m_spinBoxHeight; }

public slots:
    void slotSaveClicked();
    void slotDefaultClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_pushButtonOk;
    QPushButton *m_pushButtonCancel;
    QPushButton *m_pushButtonDefault;
    QSpinBox *m_spinBoxWidth;
    QSpinBox *m_spinBoxHeight;
};

#endif // KVXSKETCHSIZEDIALOG_H
