#ifndef KVXENTRYINSERTDIALOG_H
#define KVXENTRYINSERTDIALOG_H

#include <QDialog>
#include <QPointer>

class KVXDocument;

namespace Ui {
class KVXEntryInsertDialogClass;
}

// Asks for the number (and index letter) of a report inserted with a chosen number.
// The number comes back zero-padded to the document's number width, the
// index letter as a character code (0 for none); the caller joins and checks
// them.
class KVXEntryInsertDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KVXEntryInsertDialog(KVXDocument *document, QWidget *parent = nullptr);
    ~KVXEntryInsertDialog() override;

    void setNumber(const QString &numberText);
    QString number() const;
    void setLetter(char code);
    char letter() const;

public slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();

private:
    Ui::KVXEntryInsertDialogClass *m_ui;
    QPointer<KVXDocument> m_document;
};

#endif // KVXENTRYINSERTDIALOG_H
