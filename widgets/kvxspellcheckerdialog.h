#ifndef KVXSPELLCHECKERDIALOG_H
#define KVXSPELLCHECKERDIALOG_H

#include <QDialog>

class KVXSpellChecker;

namespace Ui {
class KVXSpellCheckerDialog;
}

// Shows one rejected word at a time during a walk over a text field and hands
// the user's decision back to the walk, which changes the text itself. Only
// "Alle ignorieren" and "Zum Wörterbuch hinzufügen" act on the checker.
class KVXSpellCheckerDialog : public QDialog
{
    Q_OBJECT

public:
    enum SpellCheckAction {
        AbortCheck = 0,
        IgnoreOnce = 1,
        IgnoreAll = 2,
        ReplaceOnce = 3,
        ReplaceAll = 4,
        AddToDict = 5
    };
    Q_ENUM(SpellCheckAction)

    // The checker is not owned and must outlive the dialog.
    explicit KVXSpellCheckerDialog(KVXSpellChecker *checker, QWidget *parent = nullptr);
    ~KVXSpellCheckerDialog() override;

    QString replacement() const;

public slots:
    // Runs modally; every way out but the five decision buttons aborts.
    SpellCheckAction checkWord(const QString &word);

protected slots:
    void ignoreOnce();
    void ignoreAll();
    void replaceOnce();
    void replaceAll();
    void add2Dictionary();

private:
    void finish(SpellCheckAction action);

    Ui::KVXSpellCheckerDialog *m_ui;
    KVXSpellChecker *m_checker;
    QString m_word;
    SpellCheckAction m_result = AbortCheck;
};

#endif // KVXSPELLCHECKERDIALOG_H
