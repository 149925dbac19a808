#ifndef KVXTYPEDNAMEOFFERS_H
#define KVXTYPEDNAMEOFFERS_H

#include <QList>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>

class KVXDocument;
class QAbstractItemModel;
class QObject;
class QWidget;

// A name typed into a company picker that no entry has, its edit ended by
// anything but the Tab or Return that offer it at once (a click elsewhere,
// the window losing the keyboard, a store): the name is offered in the
// dialog of "Neu..." once the ending is over, and the entry made goes into
// the cell it was typed in.
//
// Here is the one rule for such an offer while it waits: whatever leaves or
// changes its row settles it first, with the row's report still current
// (settle(); the report editor's store before it leaves a report, the
// enlarged table before it closes, the time recording before it opens from
// the table), and a row the user removes takes its offer with it
// (RemovalAsked). The offer itself, its dialog and its store, is
// KVXNewNameOffer's. An offer nothing settled runs once the
// events queued at its making have run, through the keys' hold, so that
// the keys typed on after the ending are the dialog's.
// GUI thread only.
class KVXTypedNameOffers
{
public:
    // mode is the KVXCompanyDialog::Mode of the picker; typedIn the picker.
    static void add(QWidget *typedIn, KVXDocument *document, int mode, const QString &name,
                    const QModelIndex &cell);

    // Runs now, one after the other, the offers waiting for cells of model
    // (for any cell where no model is given).
    static void settle(const QAbstractItemModel *model = nullptr);
    static bool isWaiting(const QAbstractItemModel *model = nullptr);

    // An offer's dialog is up: what leaves its report waits for its end
    // (whenNotAsking), since the dialog's loop runs what was queued before
    // it, a switch of reports among them.
    static bool isAsking();
    // Runs then at once where no offer's dialog is up, else once the last
    // one has ended and its entry is in its cell, unless context went.
    static void whenNotAsking(QObject *context, std::function<void()> then);

    // While the user is asked whether a row goes, the offers for its cells
    // wait, also one that the question's taking the keyboard makes; the row
    // removed (removing(), called before it goes), they go with it, and a
    // row kept has them offered after the question.
    // The program's end, where nobody answers a dialog: every offer still
    // waiting is taken without one, as its name and the cell it was typed
    // into, for the end to keep where the next start names it.
    struct Unasked
    {
        QString name;
        QPersistentModelIndex cell;
    };
    static QList<Unasked> takeUnasked();

    class RemovalAsked
    {
    public:
        RemovalAsked(const QAbstractItemModel *model, int row);
        ~RemovalAsked();
        RemovalAsked(const RemovalAsked &) = delete;
        RemovalAsked &operator=(const RemovalAsked &) = delete;
        void removing();
        // The row asked about, where it still stands in model once the
        // question is answered (moved, it is found where it went); else none:
        // the rows read afresh or the table shown another model under the
        // question, "Ja" is for a row no longer there.
        QModelIndex standing(const QAbstractItemModel *model) const;
        bool holds(const QPersistentModelIndex &cell) const;

    private:
        const QAbstractItemModel *m_model;
        QPersistentModelIndex m_row;
        bool m_removed = false;
    };
};

#endif // KVXTYPEDNAMEOFFERS_H
