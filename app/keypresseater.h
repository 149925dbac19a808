#ifndef KEYPRESSEATER_H
#define KEYPRESSEATER_H

#include <QObject>

class QDialog;
class QKeyEvent;

// Installed on the application object: a key press that can change what the
// user edits marks the open document as modified. Keys that only move,
// leave, open a menu or walk one (Escape, Tab, arrows, function keys,
// shortcuts), keys that answer a message box or a file dialog, Return that
// takes a dialog's button, and keys typed
// where nothing of the document is edited (the search, a read-only text, a
// table without rows), mark nothing, so that
// they never bring a save question of their own. Keys typed into a dialog's
// fields mark the document once the dialog is accepted: Escape or Cancel
// keeps nothing of them. The key press itself is passed on unchanged.
class KeyPressEater : public QObject
{
    Q_OBJECT

public:
    explicit KeyPressEater(QObject *parent = nullptr);

    // Whether the key, arriving at the receiver, may change what is edited.
    static bool mayChange(const QObject *receiver, const QKeyEvent *key);
    // The dialog whose fields the receiver is among, where what is typed
    // there is kept only when the dialog is accepted (a dialog's table
    // changes its rows as they are typed); none elsewhere.
    static QDialog *keptOnlyOnAccept(const QObject *receiver);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

#endif // KEYPRESSEATER_H
