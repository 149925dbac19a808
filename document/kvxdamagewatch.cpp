#include "document/kvxdamagewatch.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sqlite3.h>

namespace {
thread_local quint64 t_met = 0;
thread_local int t_elsewhere = 0;
thread_local std::function<void()> *t_listener = nullptr;

void logged(void *, int code, const char *)
{
    const int primary = code & 0xff;
    if ((primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB) || t_elsewhere > 0)
        return;
    ++t_met;
    // Never within SQLite's call: the listener may show a box or read on.
    if (t_listener && *t_listener && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [listener = *t_listener]() { listener(); },
            Qt::QueuedConnection);
}

// SQLite takes its log only before it is first used: set while the
// program's statics are made, before main() and any connection.
const bool s_watching
    = sqlite3_config(SQLITE_CONFIG_LOG, &logged, static_cast<void *>(nullptr)) == SQLITE_OK;
} // namespace

namespace KVXDamageWatch {

quint64 metOnThisThread()
{
    return t_met;
}

void setListener(const std::function<void()> &listener)
{
    delete t_listener;
    t_listener = listener ? new std::function<void()>(listener) : nullptr;
}

Elsewhere::Elsewhere()
{
    ++t_elsewhere;
}

Elsewhere::~Elsewhere()
{
    --t_elsewhere;
}

bool watching()
{
    return s_watching;
}

} // namespace KVXDamageWatch
