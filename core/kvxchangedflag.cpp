#include "core/kvxchangedflag.h"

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
