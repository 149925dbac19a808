#ifndef KVXWAITINGNAMES_H
#define KVXWAITINGNAMES_H

#include "core/kvxerror.h"

#include <QStringList>

// Names typed into a picker whose offer of a new entry was still to come
// when the program ended: the end keeps them in the open document's working
// copy beside the report's edits, as nobody was there to answer the offer,
// and the next open takes them out to name them to the user. Kept in the
// document's facts ("meta"), which a master-data export leaves behind.
namespace KVXWaitingNames {
inline const QLatin1String MetaKey("waitingNames");
// Adds to what an earlier end kept and no open took out yet.
KVXError keep(const QStringList &names);
QStringList take();
// Takes one kept name back out: its offer came and was answered after all
// (a session's save request keeps it, and the program runs on).
KVXError forget(const QString &name);
} // namespace KVXWaitingNames

#endif // KVXWAITINGNAMES_H
