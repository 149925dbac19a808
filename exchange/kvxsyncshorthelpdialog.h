#ifndef KVXSYNCSHORTHELPDIALOG_H
#define KVXSYNCSHORTHELPDIALOG_H

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// A short guide on synchronising documents with another device: a read-only
// text and a close button. The caller sets title and text and runs it.
class KVXSyncShortHelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXSyncShortHelpDialog(QWidget *parent = nullptr);

    void setHelpText(const QString &text);
    QString helpText() const;

public slots:
    void closeClicked();

private:
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_closeButton = nullptr;
};

#endif // KVXSYNCSHORTHELPDIALOG_H
