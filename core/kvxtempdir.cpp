#include "core/kvxtempdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace KVXTempDir {

namespace {
QTemporaryDir *folder()
{
    // Lives until static destruction, which removes the folder with its files.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvxdesk-XXXXXX"));
    static bool secured = false;
    if (!secured && dir.isValid()) {
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        secured = true;
    }
    return &dir;
}
} // namespace

QString path()
{
    QTemporaryDir *dir = folder();
    return dir->isValid() ? dir->path() : QString();
}

QString createFile(const QString &prefix, const QString &suffix)
{
    const QString base = path();
    if (base.isEmpty())
        return QString();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1/%2%3%4")
                                 .arg(base, prefix)
                                 .arg(QRandomGenerator::global()->generate64(), 0, 36)
                                 .arg(suffix);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            return name;
        }
    }
    return QString();
}

QString filePath(const QString &name)
{
    const QString base = path();
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + name;
}

QString handOverRoot()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/handover");
}

namespace {
void removeOldHandOvers(const QString &root)
{
    const QDateTime limit = QDateTime::currentDateTime().addDays(-HandOverDays);
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        // Only what this program made: its folder names, not links.
        if (folder.isSymLink() || !folder.fileName().startsWith(QLatin1String("kvx-")))
            continue;
        if (folder.lastModified() < limit)
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}
} // namespace

QString handOverFolder()
{
    const QString root = handOverRoot();
    if (root.isEmpty() || !QDir().mkpath(root))
        return QString();
    QFile::setPermissions(root,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    removeOldHandOvers(root);
    QTemporaryDir folder(root + QStringLiteral("/kvx-XXXXXX"));
    if (!folder.isValid())
        return QString();
    folder.setAutoRemove(false);
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder.path();
}

bool contains(const QString &file)
{
    const QString base = path();
    if (base.isEmpty())
        return false;
    const QString folder = QDir(base).canonicalPath();
    const QString target = QFileInfo(file).canonicalFilePath();
    return !folder.isEmpty() && target.startsWith(folder + QLatin1Char('/'));
}

} // namespace KVXTempDir
