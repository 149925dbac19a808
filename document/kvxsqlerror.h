#ifndef KVXSQLERROR_H
#define KVXSQLERROR_H

#include "core/kvxerror.h"

#include <QString>

class QSqlError;

// A failed statement as the error value the window shows: the user text in
// front, the driver's and the database's texts as its detail. Success (an
// invalid or NoError value) gives a value that is no error.
KVXError databaseError(const QSqlError &error, const QString &userText = QString());

#endif // KVXSQLERROR_H
