#include "core/kvxplainfile.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KVXPlainFile {

QString entryKindText(const QString &path)
{
    struct stat entry;
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return QCoreApplication::translate("KVXPlainFile", "nichts mehr");
    if (S_ISLNK(entry.st_mode))
        return QCoreApplication::translate("KVXPlainFile", "eine Verknüpfung");
    if (S_ISDIR(entry.st_mode))
        return QCoreApplication::translate("KVXPlainFile", "ein Ordner");
    if (S_ISFIFO(entry.st_mode))
        return QCoreApplication::translate("KVXPlainFile", "eine Pipe");
    if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode))
        return QCoreApplication::translate("KVXPlainFile", "ein Gerät");
    if (S_ISSOCK(entry.st_mode))
        return QCoreApplication::translate("KVXPlainFile", "ein Socket");
    return QCoreApplication::translate("KVXPlainFile", "eine gewöhnliche Datei");
}

QString notPlainReason(const QString &path)
{
    return QCoreApplication::translate("KVXPlainFile",
                                       "Unter diesem Namen liegt keine gewöhnliche Datei, "
                                       "sondern %1.")
        .arg(entryKindText(path));
}

bool open(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *reason)
{
    auto refuse = [reason](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    file.close();
    file.setFileName(path);
    if (path.isEmpty())
        return refuse(qt_error_string(ENOENT));
    const bool reads = mode & QIODevice::ReadOnly;
    const bool writes = mode & QIODevice::WriteOnly;
    if (!reads && !writes)
        return refuse(qt_error_string(EINVAL));
    const QByteArray name = QFile::encodeName(path);
    // QIODevice's rule: writing alone starts the file anew.
    const bool startsAnew = writes && !reads && !(mode & QIODevice::Append);
    // A file written anew replaces a link at its name, dangling or not, as
    // the document's save-as does: the file the link leads to, elsewhere,
    // stays as it is. A file opened to be changed is changed where it is.
    struct stat atName;
    if (startsAnew && ::lstat(name.constData(), &atName) == 0 && S_ISLNK(atName.st_mode)
        && ::unlink(name.constData()) != 0)
        return refuse(qt_error_string(errno));
    // A writer truncates only once it knows what it opened; asking first
    // keeps the open from creating or touching anything under a name that
    // holds something else.
    struct stat named;
    if (::stat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode))
        return refuse(notPlainReason(path));

    int flags = O_NONBLOCK | O_CLOEXEC;
    flags |= reads && writes ? O_RDWR : (writes ? O_WRONLY : O_RDONLY);
    if (writes)
        flags |= O_CREAT;
    if (startsAnew)
        flags |= O_NOFOLLOW;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0) {
        // A FIFO that appeared meanwhile without a reader.
        return refuse(errno == ENXIO ? notPlainReason(path) : qt_error_string(errno));
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(qt_error_string(error));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return refuse(notPlainReason(path));
    }
    const bool truncate = (mode & QIODevice::Truncate) || startsAnew;
    if ((truncate && ::ftruncate(fd, 0) != 0)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(qt_error_string(error));
    }
    if (!file.open(fd, mode & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
}

} // namespace KVXPlainFile
