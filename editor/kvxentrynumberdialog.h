#ifndef KVXENTRYNUMBERDIALOG_H
#define KVXENTRYNUMBERDIALOG_H

#include <QDialog>
#include <QPointer>

class KVXDocument;

namespace Ui {
class KVXEntryNumberDialogClass;
}

// Asks for a new number (and index letter) of the current report.
// The number comes back zero-padded to the document's number width, the
// index letter as a character code (0 for none); the caller joins and checks
// them.
class KVXEntryNumberDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXEntryNumberDialog(KVXDocument *document, QWidget *parent = nullptr);
    ~KVXEntryNumberDialog() override;

    void setNumber(const QString &numberText);
    QString number() const;
    void setLetter(char code);
    char letter() const;

public slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();

private:
    Ui::KVXEntryNumberDialogClass *m_ui;
    QPointer<KVXDocument> m_document;
};

#endif // KVXENTRYNUMBERDIALOG_H
