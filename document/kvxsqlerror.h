#ifndef KVXSQLERROR_H
#define KVXSQLERROR_H

#include "core/kvxerror.h"

#include <QString>

class QSqlError;

// A failed statement as the error value the window shows: the user text in
// front, the driver's and the database's texts as its detail. Success (an
// invalid or NoError value) gives a value that is no error.
KvxError databaseError(const QSqlError &error, const QString &userText = QString());

// Shows a failed statement through the one error box; shows nothing for an
// error that is none. Where it was issued is for the log, not for the site
// manager: class, function and line are no longer shown.
void reportSqlError(const QSqlError &error, const QString &className, const QString &functionName,
                    int line);

#endif // KVXSQLERROR_H
