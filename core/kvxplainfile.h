#ifndef KVXPLAINFILE_H
#define KVXPLAINFILE_H

#include <QFile>
#include <QString>

// Opening files that come from elsewhere: another device through the Dropbox
// folder, a file the user picked for an import, a script's stream. A plain
// open() of a FIFO waits for a writer that may never come, and one of a
// device reads without end; so the name is opened without blocking, and only
// a plain file is taken. Afterwards the file reads and writes as usual,
// blocking as any file does.
namespace KVXPlainFile {

// Opens path with mode (the modes of QIODevice, Text included). False, with
// the file closed and a German reason for the user's message in *reason, when
// the name holds something other than a plain file or cannot be opened.
// Writing creates a missing file; only a plain file is ever truncated.
bool open(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *reason = nullptr);

// What lies under a name that holds no plain file, in words for the user
// ("ein Ordner", "eine Verknüpfung" …), without following a link.
QString entryKindText(const QString &path);
// The reason given for a name that holds no plain file, naming what it holds.
QString notPlainReason(const QString &path);

} // namespace KVXPlainFile

#endif // KVXPLAINFILE_H
