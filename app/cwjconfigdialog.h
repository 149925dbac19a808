#ifndef CWJCONFIGDIALOG_H
#define CWJCONFIGDIALOG_H

#include <QDialog>

class CWjTextDemo;
class QPushButton;

// "Schriftarten ändern": the four printout fonts a user chooses (page header,
// headings, body text, page footer) on sample lines. Only OK stores them in
// the configuration and writes it to the settings.
class CWjConfigDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CWjConfigDialog(QWidget *parent = nullptr);

    CWjTextDemo *headerSample() const { return m_headerDemo; }
    CWjTextDemo *titleSample() const { return m_titleDemo; }
    CWjTextDemo *contentsSample() const { return m_contentsDemo; }
    CWjTextDemo *footerSample() const { return m_footerDemo; }

public slots:
    void accept_clicked();
    void default_clicked();
    void header_clicked();
    void title_clicked();
    void contents_clicked();
    void footer_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseFont(CWjTextDemo *sample, const QString &title);

    QPushButton *m_cancelButton;
    QPushButton *m_okButton;
    QPushButton *m_defaultButton;
    CWjTextDemo *m_headerDemo;
    CWjTextDemo *m_titleDemo;
    CWjTextDemo *m_contentsDemo;
    CWjTextDemo *m_footerDemo;
    QPushButton *m_headerButton;
    QPushButton *m_titleButton;
    QPushButton *m_contentsButton;
    QPushButton *m_footerButton;
};

#endif // CWJCONFIGDIALOG_H
