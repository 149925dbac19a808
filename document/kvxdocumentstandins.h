#ifndef KVXDOCUMENTSTANDINS_H
#define KVXDOCUMENTSTANDINS_H

// Program-wide pieces the document store calls but does not own. They stand
// here until the application core provides them; then this pair goes.

#include <QString>
#include <QStringList>

class KVXSqlTableModel;

// Unsaved changes of the open document (set by editing, cleared by new, open
// and save).
extern bool g_documentModified;

// A person or company of a company model row, in output format 2 (person) or
// 1 (company), the parts joined by the separator.
QString companyOutputFormat2ForRow(KVXSqlTableModel *model, int row, const QString &separator);
QString companyOutputFormat1ForRow(KVXSqlTableModel *model, int row, const QString &separator);

// Stores a suggestion list of the current language: group
// "completer_<language>/<table>/<field>" with "regIdx" and the array "values".
void writeCompleterValues(int regIdx, const QString &table, const QString &field,
                          const QStringList &values);

#endif // KVXDOCUMENTSTANDINS_H
