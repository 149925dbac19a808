#ifndef KVXSQLERROR_H
#define KVXSQLERROR_H

#include "core/kvxerror.h"

#include <QString>

class QSqlError;

// The one way a failed statement or connection of the document becomes
// words and an error value, so every database failure reads the same way.

// The driver's and the database's words, each once, one to a line; empty for
// a value that is no error.
QString databaseErrorText(const QSqlError &error);

// A failed statement as the error value the window shows: the user text in
// front, the driver's words as its detail. Success (an invalid or NoError
// value) gives a value that is no error.
KVXError databaseError(const QSqlError &error, const QString &userText = QString());

// The boxes that show the driver's words alone, with the title and icon that
// their operation has always had. The caller knows the work failed: the value
// is an error even where the driver has no words.
enum class KVXSqlBox {
    // Warning "SQL Error" (never translated): a statement of the open, the
    // upgrade or the window's database operations.
    Statement,
    // Warning "Datenbankfehler": the connection to the working copy did not open.
    ConnectionWarning,
    // Critical "Datenbankfehler": the connection or the commit of a save failed.
    ConnectionCritical,
};
KVXError databaseError(const QSqlError &error, KVXSqlBox box);

#endif // KVXSQLERROR_H
