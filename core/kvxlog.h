#ifndef KVXLOG_H
#define KVXLOG_H

#include <QLoggingCategory>

// Diagnostics for whoever chases a fault at a user's desk: silent unless
// switched on with QT_LOGGING_RULES="kvx.diagnostics.debug=true", so a user
// never sees them on a console and tests stay quiet.
Q_DECLARE_LOGGING_CATEGORY(kvxDiagnostics)

#endif // KVXLOG_H
