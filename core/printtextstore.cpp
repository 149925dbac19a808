/*
 * Maps the print texts of one language to a settings group and back. write and read mirror each
 * other: both enter the language's group, handle the version, then walk the array with the same
 * two keys per entry, so a change to one must be matched in the other. read hands over whatever
 * version it finds; judging it is left to isReadable.
 */
#include "core/printtextstore.h"

#include "core/completerstore.h"

#include <QSettings>

namespace {
const QString GroupPrefix = QStringLiteral("printTexts_");
const QString VersionKey = QStringLiteral("version");
const QString TextKey = QStringLiteral("transEntry");
} // namespace

namespace PrintTextStore {

QString group(int language)
{
    return GroupPrefix + QString::number(language);
}

bool isGroup(const QString &name, int *language)
{
    if (!name.startsWith(GroupPrefix))
        return false;
    bool ok = false;
    const int code = name.midRef(GroupPrefix.size()).toInt(&ok);
    // The number must spell back to the same name: "printTexts_031" parses as 31 but is rejected,
    // because group(31) gives "printTexts_31". On any rejection language is left untouched.
    if (!ok || name != group(code))
        return false;
    if (language)
        *language = code;
    return true;
}

bool beginsAsGroup(const QString &name)
{
    return name.startsWith(GroupPrefix);
}

QString arrayName()
{
    return CompleterKey::Values;
}

bool isReadable(int version, const QString &array)
{
    return version >= Version && array == arrayName();
}

QString pairKey(int language, int index)
{
    // QSettings numbers array entries from 1, so index 0 becomes entry 1.
    return QStringLiteral("%1/%2/%3").arg(group(language), arrayName()).arg(index + 1);
}

bool isStored(QSettings &settings, int language)
{
    settings.beginGroup(group(language));
    const bool stored = !settings.allKeys().isEmpty();
    settings.endGroup();
    return stored;
}

PrintTexts read(QSettings &settings, int language)
{
    PrintTexts texts;
    settings.beginGroup(group(language));
    texts.version = settings.value(VersionKey, -1).toInt();
    const int count = settings.beginReadArray(arrayName());
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        texts.pairs.append(
            { settings.value(CompleterKey::Entry).toString(), settings.value(TextKey).toString() });
    }
    settings.endArray();
    settings.endGroup();
    return texts;
}

void write(QSettings &settings, int language, const PrintTexts &texts)
{
    settings.beginGroup(group(language));
    // An empty key removes everything in the current group; without this, storing 3 pairs over 5
    // would leave entries 4 and 5 behind.
    settings.remove(QString());
    settings.setValue(VersionKey, texts.version);
    settings.beginWriteArray(arrayName(), texts.pairs.size());
    for (int i = 0; i < texts.pairs.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(CompleterKey::Entry, texts.pairs.at(i).first);
        settings.setValue(TextKey, texts.pairs.at(i).second);
    }
    settings.endArray();
    settings.endGroup();
}

} // namespace PrintTextStore
