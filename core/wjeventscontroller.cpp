/*
 * Keeps a set of receivers per event id and posts a separate event to each of them. The single
 * controller is created by the first instance() call as a child of the application object and is
 * deleted with it. The post overloads only supply a factory for the event; postToAll looks up the
 * receivers and calls the factory once for each.
 */
#include "core/wjeventscontroller.h"

#include "core/wjevent.h"

#include <QCoreApplication>

namespace {
WjEventsController *s_controller = nullptr;
}

WjEventsController *WjEventsController::instance()
{
    if (!s_controller)
        s_controller = new WjEventsController(QCoreApplication::instance());
    return s_controller;
}

WjEventsController::WjEventsController(QObject *parent)
    : QObject(parent)
{
}

// Cleared so that a later application object in the same process (tests)
// gets a new controller instead of a deleted one.
WjEventsController::~WjEventsController()
{
    if (s_controller == this)
        s_controller = nullptr;
}

bool WjEventsController::subscribe(QObject *receiver, int id)
{
    if (isSubscribed(receiver, id))
        return false;
    return m_subscriptions[id].insert(receiver).second;
}

bool WjEventsController::isSubscribed(QObject *receiver, int id)
{
    const std::set<QObject *> &receivers = m_subscriptions[id];
    return receivers.find(receiver) != receivers.end();
}

void WjEventsController::unsubscribe(QObject *receiver)
{
    // Emptied sets stay in the map; postToAll then finds the id but posts nothing.
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end(); ++it)
        it.value().erase(receiver);
}

template<typename Make> void WjEventsController::postToAll(int id, Make make)
{
    // Unlike operator[], constFind adds no entry for an id that was never subscribed to.
    const auto entry = m_subscriptions.constFind(id);
    if (entry == m_subscriptions.constEnd())
        return;
    // postEvent takes ownership and the queue deletes each event after delivery, so receivers
    // cannot share one. They are visited in the set's pointer order, not in the order they
    // subscribed.
    for (QObject *receiver : entry.value())
        QCoreApplication::postEvent(receiver, make(), Qt::NormalEventPriority);
}

void WjEventsController::post(int id)
{
    // Capturing by reference works because the factory runs before post returns.
    postToAll(id, [&] { return new WjEvent(id); });
}

void WjEventsController::post(int id, QVariant v1)
{
    postToAll(id, [&] { return new WjEvent(id, v1); });
}

void WjEventsController::post(int id, QVariant v1, QVariant v2)
{
    postToAll(id, [&] { return new WjEvent(id, v1, v2); });
}

void WjEventsController::post(int id, QVariant v1, QVariant v2, QVariant v3)
{
    postToAll(id, [&] { return new WjEvent(id, v1, v2, v3); });
}

void WjEventsController::post(int id, QVariant v1, QVariant v2, QVariant v3, QVariant v4)
{
    postToAll(id, [&] { return new WjEvent(id, v1, v2, v3, v4); });
}
