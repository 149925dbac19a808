#ifndef KVXENTRYNUMBERPROMPT_H
#define KVXENTRYNUMBERPROMPT_H

#include <QDialog>
#include <QPointer>

class KVXDocument;
class QSpinBox;

// What the two report-number dialogs share: a number spin box bounded by the
// document's number width and a letter spin box. The number comes back
// zero-padded to the document's number width, the index letter as a
// character code (0 for none); the caller joins and checks them.
class KVXEntryNumberPrompt : public QDialog
{
    Q_OBJECT

public:
    void setNumber(const QString &numberText);
    QString number() const;
    void setLetter(char code);
    char letter() const;

public slots:
    void on_pushButtonCancel_clicked();
    void on_pushButtonOK_clicked();

protected:
    KVXEntryNumberPrompt(KVXDocument *document, QWidget *parent);
    // Called once the form is set up, with its two spin boxes.
    void takeSpinBoxes(QSpinBox *number, QSpinBox *letter);

private:
    QPointer<KVXDocument> m_document;
    QSpinBox *m_number = nullptr;
    QSpinBox *m_letter = nullptr;
};

#endif // KVXENTRYNUMBERPROMPT_H
