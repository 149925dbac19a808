/*
 * Formats one model row as text by handing the formatter a reader that fetches columns by name,
 * once the row is known to exist.
 */
#include "document/kvxcompanyformatrow.h"

#include "document/kvxsqltablemodel.h"

namespace {

CompanyFieldReader rowReader(KVXSqlTableModel *model, int row)
{
    // Captures the bare pointer, so the reader must not outlive the model.
    return [model, row](const QString &column) {
        return model->fieldData(row, column, Qt::EditRole).toString();
    };
}

bool hasRow(KVXSqlTableModel *model, int row)
{
    return model && row >= 0 && row < model->rowCount();
}

} // namespace

QString companyOutputFormat1ForRow(KVXSqlTableModel *model, int row, const QString &separator)
{
    // With two arguments this calls the overload taking a reader, not itself.
    return hasRow(model, row) ? companyOutputFormat1ForRow(rowReader(model, row), separator)
                              : QString();
}

QString companyOutputFormat2ForRow(KVXSqlTableModel *model, int row, const QString &separator)
{
    return hasRow(model, row) ? companyOutputFormat2ForRow(rowReader(model, row), separator)
                              : QString();
}
