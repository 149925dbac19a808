#ifndef KVXCOMPLETEREXCHANGE_H
#define KVXCOMPLETEREXCHANGE_H

#include "core/kvxerror.h"
#include "platform/kvxfilestate.h"

#include <QDateTime>
#include <QSettings>
#include <QString>

class QIODevice;

// The XML settings format: one element per key part below the root "Settings".
// A refused file gives its reason with the line it was found on.
KVXError readXmlSettings(QIODevice &device, QSettings::SettingsMap &map);
bool writeXmlSettings(QIODevice &device, const QSettings::SettingsMap &map);

// Suggestion texts kept in step with other PCs through the file "Completer.xml"
// in the Dropbox app folder. The file is written by other devices: reading it
// refuses a DOCTYPE, files over 8 MiB, elements nested deeper than 16 levels,
// more than 100,000 keys, lists over 10,000 entries, element names over 1,000
// and texts over 1,000 characters, and changes nothing then. The reading time
// grows with the file's size only. The writer leaves out what a reader would
// refuse, and writes no file over 8 MiB.
//
// The file is read and written directly rather than through a QSettings object
// of the format: QSettings would leave its lock file in the synchronised folder
// and may answer from a cache after the Dropbox client replaced the file.
namespace KVXCompleterExchange {

constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
constexpr int MaxListEntries = 10000;
constexpr int MaxTextLength = 1000;
// Levels below the root: language, table, field, "values", entry, "centry"
// are six; the rest is room.
constexpr int MaxDepth = 16;
constexpr int MaxKeys = 100000;
constexpr int MaxNameLength = 1000;

QString fileName(const QString &appFolder);

// One key part to an element name and back. The first keeps the historic
// mapping where it gives a valid XML name; other characters are written as
// "_xHHHH_" (their code point), which the second turns back.
QString elementName(const QString &keyPart);
QString keyPart(const QString &elementName);
// Whether a part read back is one level of a key: not empty, no separator
// ("/" or "\\"), not "." or "..". A reader refuses a file that has another.
bool isKeyPart(const QString &part);

// The languages exchanged, by name in the file and code of "completer_<code>",
// in ascending name order.
const QList<QPair<QString, int>> &languages();

// False, with the file left as it was, when what is stored would make a file
// the readers refuse as a whole (over 8 MiB); single keys a reader would
// refuse (too deep, too long, beyond a list's end) are left out.
bool exportTexts(const QString &appFolder);
// A file that cannot be read, is missing or has no folder gives the text of
// the box that says so.
KVXError importTexts(const QString &appFolder);

enum class Action { Nothing, Export, Import, ImportThenExport };
// What the exchange does with a file that exists or not, the last exchange
// time (invalid: none stored), the file's time and whether texts changed here.
Action decide(bool fileExists, const KVXFileState::CopyTime &lastExchange,
              const KVXFileState::CopyTime &fileTime, bool textsChanged);
// Runs the decided action in the app folder; clears completerTextsChanged()
// after a successful export. Errors as importTexts gives them; an export that
// cannot be written fails, saying so, and is tried again next time.
KVXError sync(const QString &appFolder);

// When the first document is put under synchronisation: writes the file
// unless one is there. When the last one leaves it: removes the file and the
// last exchange time.
bool createFile(const QString &appFolder);
bool removeFile(const QString &appFolder);

QDateTime lastSync();
void setLastSync(const QDateTime &time);

} // namespace KVXCompleterExchange

#endif // KVXCOMPLETEREXCHANGE_H
