#ifndef KVXFILESIZEDIALOG_H
#define KVXFILESIZEDIALOG_H

#include <QDialog>

class QCheckBox;
class QKeyEvent;
class QPushButton;

// Tells that the opened document has grown beyond the configured size and
// offers the master-data export (OK) and switching the warning off for this
// document (check box). Both flags stay false unless a button or Escape (which
// counts as "Abbrechen") was pressed.
class KVXFileSizeDialog : public QDialog
{
    Q_OBJECT

public:
    KVXFileSizeDialog(QWidget *parent, const QString &text);
    ~KVXFileSizeDialog() override;

    bool dontShowAgain() const { return m_dontShowAgain; }
    bool wasConfirmed() const { return m_confirmed; }

    // The size in MB as the warning counts it (bytes / 1,024,000, rounded down).
    static qint64 sizeInMegabytes(qint64 bytes);
    // True when a file of that size lies strictly above the threshold in MB.
    static bool exceedsThreshold(qint64 bytes, int thresholdMegabytes);

public slots:
    void ok_clicked();
    void cancel_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QCheckBox *m_checkBox;
    bool m_dontShowAgain = false;
    bool m_confirmed = false;
};

#endif // KVXFILESIZEDIALOG_H
