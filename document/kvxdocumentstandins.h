#ifndef KVXDOCUMENTSTANDINS_H
#define KVXDOCUMENTSTANDINS_H

// Program-wide pieces the document store calls but does not own. They stand
// here until the application core provides them; then this pair goes.

#include <QString>
#include <QStringList>

class KVXSqlTableModel;

// g_documentModified lives with the other program-wide globals.
#include "core/kvxglobals.h"

// Stores a suggestion list of the current language: group
// "completer_<language>/<table>/<field>" with "regIdx" and the array "values".
void writeCompleterValues(int regIdx, const QString &table, const QString &field,
                          const QStringList &values);

#endif // KVXDOCUMENTSTANDINS_H
