#ifndef KVXDROPBOXFILES_H
#define KVXDROPBOXFILES_H

#include "platform/kvxfilestate.h"

#include <QString>

// Names, times and sizes of the files the Dropbox synchronisation compares,
// as every part of it sees them.
namespace KVXDropboxFiles {

// Above this size a copy shows its progress box.
constexpr qint64 LargeFileMegabytes = 10;

QString native(const QString &path);
// The Dropbox copy of a local document: its name in the app folder.
QString dropboxCopyOf(const QString &appFolder, const QString &localPath);
// A file's time as the synchronisation compares it; unknown for a file that
// does not exist.
KVXFileState::CopyTime copyTime(const QString &path);
qint64 sizeInMegabytes(const QString &path);
// The check a copy must pass before it takes a document's place, made on
// the copy's temporary file: whether it is a whole document.
bool isWholeCopy(const QString &temporary);

} // namespace KVXDropboxFiles

#endif // KVXDROPBOXFILES_H
