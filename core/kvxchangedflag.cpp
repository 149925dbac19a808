/*
 * Keeps a boolean that announces its own turns: marking and clearing store the new state before
 * they emit, so a slot that reads the flag back sees the value it was told.
 */
#include "core/kvxchangedflag.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>

KVXChangedFlag *KVXChangedFlag::owned(Owned which)
{
    static QHash<int, QPointer<KVXChangedFlag>> flags;
    // The first request for a key inserts a null pointer, and a flag deleted with its parent reads
    // as null too, so either way one is made below.
    QPointer<KVXChangedFlag> &flag = flags[int(which)];
    if (!flag) {
        // A save ends the document's own unsaved rows as well, so its
        // followers hear every clear.
        const Tell tell
            = which == Owned::DocumentModified ? Tell::OnTurnAndEveryClear : Tell::OnTurn;
        flag = new KVXChangedFlag(QCoreApplication::instance(), tell);
    }
    return flag;
}

KVXChangedFlag::KVXChangedFlag(QObject *parent, Tell tell)
    : QObject(parent)
    , m_tell(tell)
{
}

void KVXChangedFlag::mark()
{
    if (m_set)
        return;
    m_set = true;
    emit changed(true);
}

void KVXChangedFlag::clear()
{
    if (!m_set && m_tell == Tell::OnTurn)
        return;
    m_set = false;
    emit changed(false);
}
