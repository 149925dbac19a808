#ifndef KVXDIALOGKEYHOLD_H
#define KVXDIALOGKEYHOLD_H

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QDialog;
class QKeyEvent;

// The keys typed from the one that opens a dialog until the dialog holds the
// keyboard belong to the dialog: while the dialog is still to come they
// would go into the field that opened it, and once it is up but not yet
// active into a window it blocks. A hold takes them, in order, and hands
// them to the dialog's field with the focus as soon as the dialog shows;
// it ends when the dialog is active or ends, or after a few seconds when no
// dialog was handed to it.
// Made where the opening key is taken; GUI thread only.
//
// Under X the window system keeps sending the keys to the window that had
// the keyboard until the window manager activates the dialog, and Qt drops
// those that reach a window the dialog blocks: once the dialog shows, the
// hold sends them to the dialog's window instead.
class KVXDialogKeyHold : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit KVXDialogKeyHold(QObject *parent = nullptr);
    ~KVXDialogKeyHold() override;

    // The dialog that takes the keys. Without one the hold ends, and keys
    // held go back where they were typed.
    void handTo(QDialog *dialog);
    void giveBack();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QKeyEvent> key;
    };
    bool inDialog(const QObject *object) const;
    void deliver(std::unique_ptr<QKeyEvent> key, QObject *receiver);
    void flush();
    void end();

    QPointer<QDialog> m_dialog;
    bool m_shown = false;
    bool m_ended = false;
    std::vector<Held> m_held;
};

#endif // KVXDIALOGKEYHOLD_H
