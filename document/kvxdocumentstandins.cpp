#include "document/kvxdocumentstandins.h"

#include "core/cwjsettings.h"

#include <QLocale>
#include <QStringList>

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
