#ifndef KVXDIALOGEDITS_H
#define KVXDIALOGEDITS_H

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

// The dialogs open over the document whose fields edit it (the project data
// and its company lists, the time recording, the enlarged table, a cell's
// dialogs): each is here for as long as it runs. The program's end, where
// nobody answers "OK" any more, asks every one to put what its fields hold
// into the document as its OK would, so that the store the next start
// offers has it; and a store is not taken for untouched while a dialog held
// typed text.
//
// A dialog registers with an Open for as long as it runs; keep() runs
// without a dialog or a question of its own (the end answers any box). The
// end calls keepAll() once; GUI thread only.
class KVXDialogEdits
{
public:
    // Puts what the dialog's fields hold into the document; true when they
    // held something the document did not (typed text, a changed choice).
    using Keep = std::function<bool()>;

    class Open
    {
    public:
        // what: the dialog's title as the user knows it, for the tests.
        Open(QWidget *dialog, const QString &what, Keep keep);
        ~Open();
        Open(const Open &) = delete;
        Open &operator=(const Open &) = delete;

    private:
        quint64 m_id;
    };

    struct Shown
    {
        QPointer<QWidget> dialog;
        QString what;
    };
    static QList<Shown> open();

    // Every open dialog's keep, the one opened last first: whether any held
    // typed text. Each is asked once.
    static bool keepAll();
};

#endif // KVXDIALOGEDITS_H
