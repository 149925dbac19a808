#ifndef KVXKEYSAHEAD_H
#define KVXKEYSAHEAD_H

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QWidget;
class QWindow;

// The keys typed on after a key that opens a dialog belong to that dialog.
// A modal dialog blocks the window it opens over the moment it shows, yet it
// takes the keyboard only once the window system has made it active, tens
// of milliseconds later; Qt drops every key that reaches the blocked window
// meanwhile, before any event filter sees it. Here such keys are held: the
// window the opening key was typed in stays open to keys (to keys only:
// a close request, the mouse, a drag, a touch or a tablet stay blocked, so
// that no window goes under a dialog coming up; the text of an input method,
// which comes as no key, is held with them) from the moment the dialog
// blocks it until the dialog is active, what arrives there is held, and it is handed to the dialog
// in the order typed, as if typed there. Keys the window system still sends to a list that was
// unfolded when the opening key came (Return in a picker's list) are held the same way. A key of
// the dialog that opens a dialog in turn hands the keys after it on again.
//
// This is the one place that keeps keys and gives them again later: a
// message box's hold hands the keys typed while its answer was under way to
// handOn(), so that they too reach a dialog the answer opens, never a
// window under it.
//
// Three ways in, two for the two ways a key opens a dialog:
// - armForKey(): the key's own handling may open the dialog at once (a
//   cell's key that runs exec()). Call it while the key is being handled;
//   keys arriving meanwhile are held, and go on where they were typed once
//   the events queued by then have run, if no dialog came up.
// - openLater(): the dialog is opened once the events queued now have run
//   (after the signal that decided it has returned, or after a commit). The
//   keys are held from this call on; were no dialog shown after all, they go
//   back to the window they were typed in.
// - handOn(): keys already taken off their way (a box's, see above) go on
//   as if typed now, once the events queued by then have run: to the dialog
//   that comes up meanwhile, or else to the window they were typed in.
// GUI thread only.
class KVXKeysAhead : public QObject
{
    Q_OBJECT

public:
    // A key as it was pressed or released, to be given again.
    struct Key
    {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool autoRepeat;
        ushort count;
    };
    static Key keyOf(const QKeyEvent *event);

    static void armForKey(QWidget *typedIn);
    static void openLater(QWidget *typedIn, QObject *context, std::function<void()> open);
    static void handOn(const QList<Key> &keys, QWidget *typedIn);

    // Runs now what openLater() and the others queued and has not run yet,
    // in the order queued: for a caller about to take the window away (a
    // save, a printout) that must let a queued dialog speak first.
    static void runQueued();

    // Keys are held for a dialog that does not take them yet.
    static bool isHolding();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KVXKeysAhead();
    static KVXKeysAhead *instance();

    bool isOurs(const QObject *watched) const;
    bool isOpenersKey(QObject *window, QEvent *event);
    static bool staysBlocked(QEvent::Type type);
    bool holdInputMethod(QObject *watched, QInputMethodEvent *event);
    void expect(QWindow *window);
    void endHoldingUnlessDialog(QWindow *window);
    void startHolding(QWindow *dialog);
    void dialogTakesKeys();
    void replay();
    void endHolding(bool dropKeys);
    void deliver(QWindow *target);

    QPointer<QWindow> m_typedIn;
    // The dialog whose keys are held; none while a dialog is only expected.
    QPointer<QWindow> m_dialog;
    bool m_holding = false;
    bool m_replayPosted = false;
    QList<Key> m_keys;
    // The window a held key is being handed to: its key passes.
    QPointer<QWindow> m_passing;
    // Dialogs queued by openLater() and not opened yet.
    int m_opensAhead = 0;
    // Qt asks a window about a key (ShortcutOverride) before the key
    // itself comes, and some widgets act on the asking (Return in an
    // unfolded list picks there). A dialog opened then was opened by that
    // key: its press that follows is its own, not typed for the dialog.
    QPointer<QObject> m_askedWindow;
    int m_askedKey = 0;
    QPointer<QObject> m_openerWindow;
    int m_openerKey = 0;
    // A dialog that never becomes active (a window system that does not
    // say so) must not keep the keys for good.
    QTimer m_giveUp;
};

#endif // KVXKEYSAHEAD_H
