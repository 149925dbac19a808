/*
 * Holds one process-wide list of running dialogs, in the order they were opened. An Open object
 * appends its entry when constructed and removes it by id when destroyed.
 */
#include "core/kvxdialogedits.h"

#include <algorithm>

namespace {
struct Entry
{
    quint64 id = 0;
    QPointer<QWidget> dialog;
    QString what;
    KVXDialogEdits::Keep keep;
};

QList<Entry> &entries()
{
    static QList<Entry> open;
    return open;
}
} // namespace

KVXDialogEdits::Open::Open(QWidget *dialog, const QString &what, Keep keep)
{
    static quint64 next = 0;
    m_id = ++next;
    entries().append({ m_id, dialog, what, std::move(keep) });
}

KVXDialogEdits::Open::~Open()
{
    QList<Entry> &open = entries();
    open.erase(std::remove_if(open.begin(), open.end(),
                              [this](const Entry &entry) { return entry.id == m_id; }),
               open.end());
}

QList<KVXDialogEdits::Shown> KVXDialogEdits::open()
{
    QList<Shown> shown;
    for (const Entry &entry : qAsConst(entries()))
        shown.append({ entry.dialog, entry.what });
    return shown;
}

bool KVXDialogEdits::keepAll()
{
    // A keep may end its dialog's run and so its entry: the list is taken
    // as it stands now.
    const QList<Entry> open = entries();
    bool typed = false;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        // The copied list still notices a dialog that an earlier keep destroyed, because its
        // QPointer turns null, and that keep is skipped. A true result does not end the loop, so
        // the remaining dialogs are asked too.
        if (it->dialog && it->keep && it->keep())
            typed = true;
    }
    return typed;
}
