#ifndef KVXDATABASEDRIVERS_H
#define KVXDATABASEDRIVERS_H

#include <QStringList>

// The database drivers this Qt installation offers; the program needs
// "QSQLITE" before it can open any document.
QStringList availableDatabaseDrivers();

#endif // KVXDATABASEDRIVERS_H
