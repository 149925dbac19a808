/*
 * Stores a suggestion list in the settings, grouped by stored language, table and field.
 */
#include "document/kvxdocumentstandins.h"

#include "core/completerstore.h"
#include "core/cwjsettings.h"
#include "core/kvxlanguage.h"

#include <QStringList>

void writeCompleterValues(int regIdx, const QString &table, const QString &field,
                          const QStringList &values)
{
    CWjSettings settings;
    const int language = KVXLanguage::storedLanguage(settings);
    // With language 2, table "kvx" and an empty field the group is "completer_2/kvx/simple".
    const QString group = QStringLiteral("completer_%1/%2/%3")
                              .arg(language)
                              .arg(table, field.isEmpty() ? QStringLiteral("simple") : field);
    writeCompleterList(settings, group, regIdx, values);
}
