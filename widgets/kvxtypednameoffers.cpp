/*
 * Holds offers to create an entry for a typed name that wait until their dialog can run, and
 * writes the id of a stored entry back into the cell the name was typed in. Adding an offer puts
 * it in a shared list and schedules a later call that finds it again by id, while settling runs
 * the waiting offers at once. A removal question registers itself in a second shared list and
 * holds back the offers of its row until it is answered. Callbacks that must not run during a
 * dialog wait in a third list, emptied when the count of running offers returns to zero.
 */
#include "widgets/kvxtypednameoffers.h"

#include "core/kvxkeysahead.h"
#include "document/kvxdocument.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxnewnameoffer.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

struct Offer
{
    // Ids start at 1, so 0 is free to mean "whichever offer comes first" in takeRunnable().
    quint64 id = 0;
    QPointer<KVXDocument> document;
    int mode = KVXCompanyDialog::PersonOrFirm;
    QString name;
    QPersistentModelIndex cell;
    // The window the name was typed in, to show the dialog over.
    QPointer<QWidget> window;
};

QList<Offer> &waiting()
{
    static QList<Offer> offers;
    return offers;
}

QList<const KVXTypedNameOffers::RemovalAsked *> &removalsAsked()
{
    static QList<const KVXTypedNameOffers::RemovalAsked *> asked;
    return asked;
}

// A count rather than a flag, because offers can nest: with two running, the first to end leaves 1
// and releases nothing.
int g_asking = 0;

QList<std::pair<QPointer<QObject>, std::function<void()>>> &afterAsking()
{
    static QList<std::pair<QPointer<QObject>, std::function<void()>>> then;
    return then;
}

// Counts an offer's dialog as up for as long as it lives; the last one
// gone, what waited for it goes on, once its entry is in the cell.
class Asking
{
public:
    Asking() { ++g_asking; }
    ~Asking()
    {
        if (--g_asking > 0)
            return;
        // The list is emptied before anything is posted, so each callback is posted once. Queued
        // delivery lets runOffer() return first.
        const auto then = std::exchange(afterAsking(), {});
        for (const auto &next : then) {
            if (next.first)
                QMetaObject::invokeMethod(next.first, next.second, Qt::QueuedConnection);
        }
    }
    Asking(const Asking &) = delete;
    Asking &operator=(const Asking &) = delete;
};

void runOffer(const Offer &offer)
{
    // A row gone meanwhile (read afresh, removed) has no cell for the entry.
    if (!offer.document || !offer.cell.isValid())
        return;
    const Asking asking;
    const QPersistentModelIndex cell = offer.cell;
    const KVXNewNameOffer::Made made = KVXNewNameOffer::ask(
        offer.document, offer.mode, offer.name, offer.window, [cell] { return cell.isValid(); });
    // The cell is checked again because its row can vanish while the offer is being asked.
    if (made.outcome == KVXNewNameOffer::Stored && cell.isValid())
        const_cast<QAbstractItemModel *>(cell.model())->setData(cell, made.id, Qt::EditRole);
}

bool isFor(const Offer &offer, const QAbstractItemModel *model)
{
    return !model || offer.cell.model() == model;
}

// Takes the first offer that may run now and is for model, if any.
bool takeRunnable(const QAbstractItemModel *model, quint64 id, Offer *taken)
{
    QList<Offer> &offers = waiting();
    for (int i = 0; i < offers.size(); ++i) {
        const Offer &offer = offers.at(i);
        if ((id && offer.id != id) || !isFor(offer, model))
            continue;
        // A held offer is passed over but stays in the list, so later offers for other rows can
        // still run.
        const bool held = std::any_of(removalsAsked().cbegin(), removalsAsked().cend(),
                                      [&offer](const KVXTypedNameOffers::RemovalAsked *asked) {
                                          return asked->holds(offer.cell);
                                      });
        if (held)
            continue;
        *taken = offers.takeAt(i);
        return true;
    }
    return false;
}

void runWaiting(quint64 id)
{
    Offer offer;
    if (takeRunnable(nullptr, id, &offer))
        runOffer(offer);
}

void queue(QWidget *typedIn, const Offer &offer)
{
    // The model as the context: an offer for a model gone has no cell.
    QObject *model = const_cast<QAbstractItemModel *>(offer.cell.model());
    // Only the id is captured: if the offer was settled or dropped in the meantime, the late call
    // finds no match and does nothing.
    const quint64 id = offer.id;
    KVXKeysAhead::openLater(typedIn, model, [id] { runWaiting(id); });
}

} // namespace

void KVXTypedNameOffers::add(QWidget *typedIn, KVXDocument *document, int mode, const QString &name,
                             const QModelIndex &cell)
{
    static quint64 next = 0;
    Offer offer;
    offer.id = ++next;
    offer.document = document;
    offer.mode = mode;
    offer.name = name;
    offer.cell = cell;
    offer.window = typedIn ? typedIn->window() : nullptr;
    waiting() << offer;
    queue(typedIn, offer);
}

// Searches from the start after every offer, since the list may change while one runs. Offers held
// by a removal question are still waiting on return.
void KVXTypedNameOffers::settle(const QAbstractItemModel *model)
{
    Offer offer;
    while (takeRunnable(model, 0, &offer))
        runOffer(offer);
}

bool KVXTypedNameOffers::isWaiting(const QAbstractItemModel *model)
{
    return std::any_of(waiting().cbegin(), waiting().cend(),
                       [model](const Offer &offer) { return isFor(offer, model); });
}

bool KVXTypedNameOffers::isAsking()
{
    return g_asking > 0;
}

// Runs the callback before returning when no offer is running. Otherwise it needs a living
// context: one that is null or destroyed by then drops the callback.
void KVXTypedNameOffers::whenNotAsking(QObject *context, std::function<void()> then)
{
    if (!g_asking) {
        then();
        return;
    }
    afterAsking().append({ QPointer<QObject>(context), std::move(then) });
}

KVXTypedNameOffers::RemovalAsked::RemovalAsked(const QAbstractItemModel *model, int row)
    : m_model(model)
    , m_row(model ? model->index(row, 0) : QModelIndex())
{
    removalsAsked() << this;
}

KVXTypedNameOffers::RemovalAsked::~RemovalAsked()
{
    // Unregistering comes first, so this question no longer holds the offers it queues again. An
    // offer queued twice runs once, as the second call no longer finds its id.
    removalsAsked().removeAll(this);
    if (m_removed)
        return;
    // The row stays: its offers, held through the question, come after it.
    for (const Offer &offer : qAsConst(waiting())) {
        if (offer.cell.model() == m_model && m_row.isValid() && offer.cell.row() == m_row.row())
            queue(nullptr, offer);
    }
}

QModelIndex KVXTypedNameOffers::RemovalAsked::standing(const QAbstractItemModel *model) const
{
    if (!model || model != m_model || !m_row.isValid() || m_row.model() != model)
        return QModelIndex();
    return m_row;
}

bool KVXTypedNameOffers::RemovalAsked::holds(const QPersistentModelIndex &cell) const
{
    return cell.model() == m_model && m_row.isValid() && cell.isValid()
        && cell.row() == m_row.row();
}

// Must be called while the row still exists: afterwards its cells are invalid, holds() matches
// nothing and the offers would stay in the list.
void KVXTypedNameOffers::RemovalAsked::removing()
{
    m_removed = true;
    QList<Offer> &offers = waiting();
    offers.erase(std::remove_if(offers.begin(), offers.end(),
                                [this](const Offer &offer) { return holds(offer.cell); }),
                 offers.end());
}

QList<KVXTypedNameOffers::Unasked> KVXTypedNameOffers::takeUnasked()
{
    QList<Unasked> taken;
    for (const Offer &offer : std::exchange(waiting(), {}))
        taken.append({ offer.name, offer.cell });
    return taken;
}
