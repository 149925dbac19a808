/*
 * The tests post events on the shared WjEventsController and check who gets them, in which order
 * and with which values. Receivers subscribe when they are made and write each delivery into a
 * list owned by the test, so that list has to be declared before them and outlive them. Nothing
 * arrives until QCoreApplication::sendPostedEvents() runs, since no event loop is turning; each
 * test therefore posts, delivers by hand and compares the log as text. The controller lives on
 * from test to test, which is why a receiver takes itself off again when it is destroyed.
 */
#include "core/wjevent.h"
#include "core/wjeventscontroller.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// A snapshot of one delivery. The values are copied out because Qt deletes a posted event as soon
// as it has been delivered.
struct Delivery
{
    QString receiver;
    int id;
    QVariantList values;
    // Kept for comparing addresses only; it must not be dereferenced after delivery.
    const WjEvent *event;
};

// Records every bus event it gets into a log shared by all receivers.
class Receiver : public QObject
{
public:
    // An empty id list makes a receiver without subscriptions, which subscriptionRules() uses to
    // subscribe by hand and see the return values.
    Receiver(const QString &name, QList<Delivery> *log, QList<int> ids)
        : m_log(log)
    {
        setObjectName(name);
        for (int id : ids)
            WjEventsController::instance()->subscribe(this, id);
    }
    ~Receiver() override { WjEventsController::instance()->unsubscribe(this); }

    // Posted from inside customEvent when this id arrives.
    int repostOn = 0;
    // Without effect while repostOn is 0, the value that switches reposting off.
    int repostAs = 0;

protected:
    // QObject passes events here from QEvent::User (1000) upwards. The ids in these tests run from
    // 1001 to 1099 and so fall in that range.
    void customEvent(QEvent *event) override
    {
        // The cast is unchecked and holds only as long as nothing but bus events of this class
        // reaches the receiver.
        const auto *e = static_cast<WjEvent *>(event);
        QVariantList values;
        for (int i = 0; i < e->count(); ++i)
            values << e->at(i);
        // Logged before the repost, so the log shows the cause ahead of its effect.
        m_log->append({ objectName(), int(e->type()), values, e });
        if (repostOn && e->type() == repostOn)
            WjEventsController::instance()->post(repostAs, QVariant(objectName()));
    }

private:
    QList<Delivery> *m_log;
};

// Gives one line for each delivery in log order, as receiver:id(values). An event without values
// ends in "()", and a bool is written as "true" or "false".
QStringList summary(const QList<Delivery> &log)
{
    QStringList lines;
    for (const Delivery &d : log) {
        QStringList values;
        for (const QVariant &v : d.values)
            values << v.toString();
        lines << QStringLiteral("%1:%2(%3)").arg(d.receiver).arg(d.id).arg(values.join(','));
    }
    return lines;
}

} // namespace

class TstEventBus : public QObject
{
    Q_OBJECT

private slots:
    void reportSwitchArrivesInPostingOrder();
    void everyReceiverGetsItsOwnCopy();
    void postingNeverDeliversAtOnce();
    void subscriptionRules();
    void unsubscribedReceiverGetsOnlyWhatWasQueued();
    void postingFromAReceiverQueuesBehind();
    void destroyedReceiverLosesQueuedEvents();
};

void TstEventBus::reportSwitchArrivesInPostingOrder()
{
    QList<Delivery> log;
    Receiver editor(QStringLiteral("editor"), &log, { GotoEntryRow });
    Receiver view(QStringLiteral("view"), &log,
                  { SelectEntryRow, SetEditable, SaveColumnWidths, RestoreColumnWidths });
    WjEventsController *bus = WjEventsController::instance();

    // The posts alternate between the two receivers on purpose: the order must hold across
    // receivers, not just within each one. Delivery grouped by receiver would put 1008 ahead of
    // 1001.
    bus->post(SaveColumnWidths, QVariant(17));
    bus->post(GotoEntryRow, QVariant(4));
    bus->post(RestoreColumnWidths, QVariant(23));
    bus->post(TableCurrentRowChanged, QVariant(4), QVariant(3)); // nobody listens
    QCoreApplication::sendPostedEvents();

    // The ids are compared as plain numbers, so renumbering a constant fails here. The fourth post
    // leaves no line, as neither receiver subscribed to it.
    QCOMPARE(summary(log), QStringList({ "view:1007(17)", "editor:1001(4)", "view:1008(23)" }));
}

void TstEventBus::everyReceiverGetsItsOwnCopy()
{
    QList<Delivery> log;
    Receiver first(QStringLiteral("a"), &log, { TableCurrentRowChanged });
    Receiver second(QStringLiteral("b"), &log, { TableCurrentRowChanged });

    WjEventsController::instance()->post(TableCurrentRowChanged, QVariant(5), QVariant(-1));
    QCoreApplication::sendPostedEvents();

    QCOMPARE(log.size(), 2);
    // Which of the two is served first is left open; each must be served once.
    QVERIFY(log.at(0).receiver != log.at(1).receiver);
    // Qt takes ownership of a posted event, so one object cannot be queued for two receivers. Both
    // events are queued at the same time, hence their addresses must differ.
    QVERIFY(log.at(0).event != log.at(1).event);
    QCOMPARE(log.at(0).values, QVariantList({ 5, -1 }));
    QCOMPARE(log.at(1).values, log.at(0).values);
    QCOMPARE(log.at(0).values.at(1).toInt(), -1);

    // The forms with up to four values keep their order.
    Receiver wide(QStringLiteral("w"), &log, { 1099 });
    // The first two receivers are still subscribed, but not to 1099, so from here on only the
    // third one writes to the log.
    log.clear();
    WjEventsController::instance()->post(1099);
    WjEventsController::instance()->post(1099, 1, true, QStringLiteral("x"), 4.5);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(summary(log), QStringList({ "w:1099()", "w:1099(1,true,x,4.5)" }));
}

void TstEventBus::postingNeverDeliversAtOnce()
{
    QList<Delivery> log;
    Receiver self(QStringLiteral("self"), &log, { SetEditable });
    WjEventsController::instance()->post(SetEditable, QVariant(true));
    // A direct call into the receiver would already have filled the log, even though poster and
    // receiver share a thread.
    QVERIFY(log.isEmpty());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(summary(log), QStringList({ "self:1006(true)" }));
}

void TstEventBus::subscriptionRules()
{
    QList<Delivery> log;
    WjEventsController *bus = WjEventsController::instance();
    Receiver list(QStringLiteral("list"), &log, {});
    QVERIFY(bus->subscribe(&list, TableCurrentRowChanged));
    // A second subscription is refused and must not count twice: the single post below has to give
    // exactly one line.
    QVERIFY(!bus->subscribe(&list, TableCurrentRowChanged));
    QVERIFY(bus->isSubscribed(&list, TableCurrentRowChanged));

    // Asking about a new id leaves an empty entry; posting to it does nothing.
    QVERIFY(!bus->isSubscribed(&list, 1004));
    bus->post(1004, QVariant(1));

    bus->post(TableCurrentRowChanged, QVariant(2), QVariant(1));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(summary(log), QStringList({ "list:1002(2,1)" }));

    // Unsubscribing a stranger changes nothing.
    QObject stranger;
    // The controller has never seen this object, and the subscription of the other receiver has to
    // survive the call.
    bus->unsubscribe(&stranger);
    QVERIFY(bus->isSubscribed(&list, TableCurrentRowChanged));
}

void TstEventBus::unsubscribedReceiverGetsOnlyWhatWasQueued()
{
    QList<Delivery> log;
    WjEventsController *bus = WjEventsController::instance();
    Receiver view(QStringLiteral("view"), &log, { SaveColumnWidths, RestoreColumnWidths });

    bus->post(SaveColumnWidths, QVariant(1));
    // Called without an id, this ends both subscriptions at once. The event with value 1 is
    // already in the queue for this receiver and still arrives, while 2 and 3 find nobody.
    bus->unsubscribe(&view);
    QVERIFY(!bus->isSubscribed(&view, SaveColumnWidths));
    QVERIFY(!bus->isSubscribed(&view, RestoreColumnWidths));
    bus->post(SaveColumnWidths, QVariant(2));
    bus->post(RestoreColumnWidths, QVariant(3));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(summary(log), QStringList({ "view:1007(1)" }));
}

void TstEventBus::postingFromAReceiverQueuesBehind()
{
    QList<Delivery> log;
    WjEventsController *bus = WjEventsController::instance();
    Receiver list(QStringLiteral("list"), &log, { TableCurrentRowChanged });
    list.repostOn = TableCurrentRowChanged;
    list.repostAs = GotoEntryRow;
    Receiver editor(QStringLiteral("editor"), &log, { GotoEntryRow, SelectEntryRow });

    bus->post(TableCurrentRowChanged, QVariant(1), QVariant(0));
    // Queued before delivery starts, so it stands ahead of the event that the first receiver posts
    // from inside its handler.
    bus->post(SelectEntryRow, QVariant(9));
    // The pass that delivers the queued events does not reach the new one.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(summary(log), QStringList({ "list:1002(1,0)", "editor:1003(9)" }));
    QCoreApplication::sendPostedEvents();
    // The value "list" is the object name of the receiver that reposted, which shows where the
    // late event came from.
    QCOMPARE(summary(log),
             QStringList({ "list:1002(1,0)", "editor:1003(9)", "editor:1001(list)" }));
}

void TstEventBus::destroyedReceiverLosesQueuedEvents()
{
    QList<Delivery> log;
    WjEventsController *bus = WjEventsController::instance();
    Receiver stays(QStringLiteral("stays"), &log, { SaveColumnWidths });
    // Made on the heap so that it can be destroyed between two posts while the other receiver
    // stays.
    auto *goes = new Receiver(QStringLiteral("goes"), &log, { SaveColumnWidths });
    bus->post(SaveColumnWidths, QVariant(8));
    // Qt drops the events still queued for an object when it is destroyed, so value 8 is lost for
    // this receiver only. Its destructor also unsubscribes it, and the next post no longer
    // addresses it.
    delete goes;
    bus->post(SaveColumnWidths, QVariant(9));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(summary(log), QStringList({ "stays:1007(8)", "stays:1007(9)" }));
}

QTEST_GUILESS_MAIN(TstEventBus)
#include "tst_eventbus.moc"
