#ifndef KVXCOMPANYFORMATROW_H
#define KVXCOMPANYFORMATROW_H

#include "core/companyoutputformat.h"

class KVXSqlTableModel;

// The person and company output formats over a company model's row, by
// column name with the edit role (unsaved edits included); empty without a
// model or for a row it does not have.
QString companyOutputFormat1ForRow(KVXSqlTableModel *model, int row, const QString &separator);
QString companyOutputFormat2ForRow(KVXSqlTableModel *model, int row, const QString &separator);

#endif // KVXCOMPANYFORMATROW_H
