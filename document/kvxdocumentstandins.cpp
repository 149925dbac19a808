#include "document/kvxdocumentstandins.h"

#include "document/kvxsqltablemodel.h"

#include "core/cwjsettings.h"

#include <QLocale>
#include <QStringList>

bool g_documentModified = false;

namespace {
QString joinFields(KVXSqlTableModel *model, int row, const QStringList &fields,
                   const QString &separator)
{
    QStringList parts;
    for (const QString &field : fields) {
        const QString text = model->fieldData(row, field, Qt::EditRole).toString();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(separator);
}
} // namespace

QString companyOutputFormat2ForRow(KVXSqlTableModel *model, int row, const QString &separator)
{
    return joinFields(
        model, row,
        { QStringLiteral("lastname"), QStringLiteral("company"), QStringLiteral("type") },
        separator);
}

QString companyOutputFormat1ForRow(KVXSqlTableModel *model, int row, const QString &separator)
{
    return joinFields(model, row, { QStringLiteral("company"), QStringLiteral("type") }, separator);
}

void writeCompleterValues(int regIdx, const QString &table, const QString &field,
                          const QStringList &values)
{
    CWjSettings settings;
    const int language
        = settings.value(QStringLiteral("language"), int(QLocale::system().language())).toInt();
    settings.beginGroup(QStringLiteral("completer_%1").arg(language));
    settings.beginGroup(table);
    settings.beginGroup(field.isEmpty() ? QStringLiteral("simple") : field);
    settings.setValue(QStringLiteral("regIdx"), regIdx);
    settings.beginWriteArray(QStringLiteral("values"), values.size());
    for (int i = 0; i < values.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("centry"), values.at(i));
    }
    settings.endArray();
    settings.endGroup();
    settings.endGroup();
    settings.endGroup();
}
