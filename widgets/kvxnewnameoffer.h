#ifndef KVXNEWNAMEOFFER_H
#define KVXNEWNAMEOFFER_H

#include <QString>

#include <functional>

class KVXDocument;
class QWidget;

// The one way a new person or firm is asked for and stored, whoever offers
// it: a company picker at once ("Neu..." from its list, Tab or Return after
// a name no entry has) or the offer that waits for an edit's end
// (KVXTypedNameOffers). Runs the dialog of "Neu...", reads its fields,
// stores the entry in the document's list the dialog names, marks the
// document and words a failed store.
//
// The dialog's loop runs whatever the user or a timer does meanwhile: the
// window it shows over may close, the document go, the rows be read afresh.
// So nothing is kept raw across it, and the place meant for the entry is
// asked whether it still stands (placeStands) before anything is stored:
// an entry whose place went would be an entry no row holds.
// GUI thread only.
class KVXNewNameOffer
{
public:
    enum Outcome {
        NotMade, // cancelled, or nothing to store
        Stored,
        StoreFailed, // the user was told why
        PlaceGone, // the document or the entry's place went under the dialog
    };

    struct Made
    {
        Outcome outcome = NotMade;
        int id = -1;
        bool person = false;
        QString company, name, type;
    };

    // mode is a KVXCompanyDialog::Mode; typedName (may be empty) fills the
    // dialog's field of the name. The dialog and a failure's box show over
    // over while it lives (the active window where none is given);
    // placeStands may be empty where the entry's place is the document alone.
    static Made ask(KVXDocument *document, int mode, const QString &typedName, QWidget *over,
                    const std::function<bool()> &placeStands = {});
};

#endif // KVXNEWNAMEOFFER_H
