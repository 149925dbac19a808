#ifndef CWJPROJECTLOGODIALOG_H
#define CWJPROJECTLOGODIALOG_H

#include <QDialog>

class CWjProjectLogoPanel;
class KVXDocument;
class QPushButton;

// "Logo bearbeiten": the two project logos on a tab each. OK writes both
// panels, each in a transaction of its own; Cancel writes nothing.
class CWjProjectLogoDialog : public QDialog
{
    Q_OBJECT

public:
    CWjProjectLogoDialog(KVXDocument *document, QWidget *parent);

    CWjProjectLogoPanel *panel(int index) const { return index == 0 ? m_panel1 : m_panel2; }

signals:
    // "Einstellungen" asks for the photo size dialog, which belongs to the
    // photo subsystem: whoever opens this dialog connects it.
    void photoSizeRequested();

public slots:
    void settings_clicked();
    void accept_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    CWjProjectLogoPanel *m_panel1;
    CWjProjectLogoPanel *m_panel2;
    QPushButton *m_settingsButton;
    QPushButton *m_cancelButton;
    QPushButton *m_okButton;
};

#endif // CWJPROJECTLOGODIALOG_H
