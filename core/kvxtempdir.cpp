#include "core/kvxtempdir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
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

} // namespace KVXTempDir
