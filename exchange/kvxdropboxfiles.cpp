#include "exchange/kvxdropboxfiles.h"

#include "document/kvxdocument.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KVXDropboxFiles {

namespace {
const qint64 BytesPerMegabyte = 1000000;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString dropboxCopyOf(const QString &appFolder, const QString &localPath)
{
    return native(appFolder + QLatin1Char('/') + QFileInfo(localPath).fileName());
}

KVXFileState::CopyTime copyTime(const QString &path)
{
    return KVXFileState::at(path).copyTime();
}

qint64 sizeInMegabytes(const QString &path)
{
    return QFileInfo(path).size() / BytesPerMegabyte;
}

bool isWholeCopy(const QString &temporary)
{
    const bool whole = KVXDocument::isWholeDocument(temporary);
    // A file in write-ahead mode gets its log and index beside it from the
    // check's reader, which only reads and so removes neither. The copy
    // leaves the temporary name behind as it takes the document's: they
    // would stay beside the document for good. The name is the copy's own,
    // made fresh, and the reader wrote nothing into the log.
    for (const QLatin1String &suffix :
         { KVXWorkingCopyFiles::WalSuffix, KVXWorkingCopyFiles::WalIndexSuffix })
        QFile::remove(temporary + suffix);
    return whole;
}

} // namespace KVXDropboxFiles
