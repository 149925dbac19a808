#ifndef CWJCOMPANYCOMBOBOX_H
#define CWJCOMPANYCOMBOBOX_H

#include <QComboBox>

class KVXDocument;

// Picks a person or firm of the document's company lists for one cell edit.
// Entry 0, "Neu...", creates a new one on the spot: it is stored in the
// document at once, whether or not the cell edit is committed.
//
// Letters typed into the picker, folded or with its list unfolded (the list
// folds at the first one), are a name: they show in its field as typed and
// pick the first entry whose text, person's name or firm's name begins with
// them. A name no entry has stays; Tab or Return then offers it
// as a new entry, the dialog of "Neu..." filled with it.
//
// The dialog of "Neu..." is never run inside a signal of Qt's: it starts
// once the signal or the key that asked for it has returned, so that the
// edit ending under the dialog (which deletes the picker) leaves no code of
// Qt's running in a deleted picker. The keys typed until the dialog takes
// the keyboard go into it.
class CWjCompanyComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit CWjCompanyComboBox(QWidget *parent = nullptr);

    void setDocument(KVXDocument *document) { m_document = document; }
    KVXDocument *document() const { return m_document; }
    void setKind(int kind) { m_kind = kind; }
    int kind() const { return m_kind; }
    // Whether the picker unfolds its list when it is shown (a cell editor
    // does). A picker among the fields of a form keeps it folded.
    void setOpensOnShow(bool opens) { m_opensOnShow = opens; }
    bool opensOnShow() const { return m_opensOnShow; }

    // While one lives, pickers shown as cell editors stay folded: the keys
    // that opened the cell go on into it, not into a list that swallows
    // them. GUI thread only.
    class OpenedByKeys
    {
    public:
        OpenedByKeys();
        ~OpenedByKeys();
        OpenedByKeys(const OpenedByKeys &) = delete;
        OpenedByKeys &operator=(const OpenedByKeys &) = delete;

    private:
        bool m_before;
    };

    // The name typed that no entry has; empty while the letters name one.
    QString typedName() const { return m_ownName ? m_typed : QString(); }
    // The edit ends with a name typed that no entry has, by whatever ends it
    // (a click elsewhere, the window losing the keyboard, a store of the
    // report): the name is offered in the dialog of "Neu..." as Tab offers
    // it, and the entry made goes into cell. The offer waits with
    // KVXTypedNameOffers, which settles it before anything leaves its row.
    // False when there is no such name to offer.
    bool offerTypedNameAfterEdit(const QModelIndex &cell);
    // Whether the picker offers "Neu..." as its first entry.
    bool offersNew() const;

    // The texts an entry is found by beside its shown text (a person's and
    // a firm's name), as a list of strings under this role.
    static constexpr int NamesRole = Qt::UserRole + 1;

signals:
    void clear();
    // Escape, or letters that name nothing, took back what earlier letters
    // chose where nothing was chosen before them: the cell goes back to the
    // value it held when the edit began.
    void choiceDropped();

public slots:
    void slot_selectedCompanyChanged(int index);
    void slot_selectedPersonChanged(int index);
    void slot_selectedEntryChanged(int index);

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Target { Persons, Firms, ByCategory };
    Target target() const;
    // Starts the dialog once the caller (a signal of Qt's, a key) has
    // returned; the key that asked goes on after an accepted dialog.
    void askForEntry(Target target, const QString &name = QString(), QKeyEvent *goOn = nullptr);
    void createEntry(Target target, const QString &name, int goOnKey);
    // Puts the keys first in line, before the table's own filter.
    void takeKeysFirst();
    bool keyBeforeTheTable(QKeyEvent *event);
    void stepBy(int step);
    void findTyped();
    bool matches(int index, const QString &typed) const;
    void sayNoMatch();
    void forgetTyped();
    void dropLetterChoice();

    KVXDocument *m_document = nullptr;
    int m_kind = 0;
    bool m_opensOnShow = true;
    // Typed letters while folded, to find an entry by.
    QString m_typed;
    // The letters name no entry: the field shows them.
    bool m_ownName = false;
    // A dialog asked for and not yet ended.
    bool m_asking = false;
    // A tip of the typed name is being shown.
    bool m_sayingNoMatch = false;
    bool m_choosingByLetters = false;
    // The entry shown before the first letter, and whether the letters
    // have chosen another one since (it is the cell's value at once).
    int m_beforeTyped = -1;
    bool m_choseByLetters = false;
    QObject *m_firstKeys = nullptr;
};

#endif // CWJCOMPANYCOMBOBOX_H
