#ifndef WJEVENTSCONTROLLER_H
#define WJEVENTSCONTROLLER_H

#include <QMap>
#include <QObject>
#include <QVariant>

#include <set>

class WjEvent;

// The event bus: widgets that hold no pointers to one another post event ids
// with up to four values; every subscriber of the id gets its own copy later,
// through the GUI thread's event queue, in customEvent. Posting never
// delivers at once, also not to the sender itself.
//
// The controller does not own its receivers. A receiver subscribes in its
// constructor and must unsubscribe in its destructor; events still queued
// for a destroyed receiver are dropped by Qt. GUI thread only, no lock.
class WjEventsController : public QObject
{
    Q_OBJECT

public:
    static WjEventsController *instance();
    ~WjEventsController() override;

    // False when the receiver was already subscribed to the id.
    bool subscribe(QObject *receiver, int id);
    // Leaves an (empty) entry for an id not seen before.
    bool isSubscribed(QObject *receiver, int id);
    // Removes the receiver from every id.
    void unsubscribe(QObject *receiver);

    void post(int id);
    void post(int id, QVariant v1);
    void post(int id, QVariant v1, QVariant v2);
    void post(int id, QVariant v1, QVariant v2, QVariant v3);
    void post(int id, QVariant v1, QVariant v2, QVariant v3, QVariant v4);

private:
    explicit WjEventsController(QObject *parent);
    template<typename Make> void postToAll(int id, Make make);

    QMap<int, std::set<QObject *>> m_subscriptions;
};

#endif // WJEVENTSCONTROLLER_H
