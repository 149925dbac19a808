#ifndef KVXSETTINGSFILEFORMAT_H
#define KVXSETTINGSFILEFORMAT_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The layout of the settings exchange file (.sxf) that the writer
// (KVXExchangeSettingsDialog::writeSettingsFile) and the reader
// (KVXSettingsFileReader) share.
namespace KVXSettingsFileFormat {

// The interface languages, in the order the file visits them.
const QList<int> &languageCodes();
// The sections in file order: token and the full settings keys of their
// value lines (none for the two text sections, which run to their end
// token).
const QList<QPair<QString, QStringList>> &sections();

} // namespace KVXSettingsFileFormat

#endif // KVXSETTINGSFILEFORMAT_H
