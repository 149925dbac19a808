#include "core/kvxchangedflag.h"

KVXChangedFlag::KVXChangedFlag(QObject *parent)
    : QObject(parent)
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
    if (!m_set)
        return;
    m_set = false;
    emit changed(false);
}
