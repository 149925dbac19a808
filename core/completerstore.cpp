#include "core/completerstore.h"

#include <QSettings>

void writeCompleterList(QSettings &settings, const QString &group, int regIdx,
                        const QStringList &values)
{
    settings.beginGroup(group);
    if (regIdx >= 0)
        settings.setValue(QStringLiteral("regIdx"), regIdx);
    settings.beginWriteArray(QStringLiteral("values"), values.size());
    for (int i = 0; i < values.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("centry"), values.at(i));
    }
    settings.endArray();
    settings.endGroup();
}
