#include "exchange/kvxdropboxfiles.h"

#include <QDir>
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

QDateTime toSecond(const QDateTime &time)
{
    return time.isValid() ? QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch()) : time;
}

QDateTime fileTime(const QString &path)
{
    return toSecond(QFileInfo(path).lastModified());
}

qint64 sizeInMegabytes(const QString &path)
{
    return QFileInfo(path).size() / BytesPerMegabyte;
}

} // namespace KVXDropboxFiles
