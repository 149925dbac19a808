// What a placing killed midway leaves beside a working copy: copies under
// the temporary names, their side files, the notes of a placing, and a
// working copy that was named but not yet given up by its placing. Only
// names with the program's own mark, and no copy still being made.
#include "document/kvxworkingcopyfiles.h"
#include "document/kvxworkingcopyfiles_p.h"

#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfileownership.h"
#include "platform/kvxfilestate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KVXDocumentPrivate;

namespace KVXWorkingCopyFiles {

namespace {

QString escaped(const QLatin1String &suffix)
{
    return QRegularExpression::escape(suffix);
}

// What lies in the folder of a working copy under the mark of its temporary
// names, and the pattern of such a name up to its suffix.
struct PartNames
{
    QDir folder;
    QStringList names;
    QString stem;
};

PartNames partNamesBeside(const QString &workingCopy)
{
    const QFileInfo info(workingCopy);
    const QString prefix = info.fileName() + QLatin1String(PartMark);
    PartNames parts;
    parts.folder = info.absoluteDir();
    parts.names
        = parts.folder.entryList({ prefix + QLatin1Char('*') },
                                 QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    parts.stem
        = QRegularExpression::escape(prefix) + QStringLiteral("[0-9a-f]{%1}").arg(PartRandomDigits);
    return parts;
}

} // namespace

// Whether the working copy (locked here, so no open is placing it now) is
// one that an open placed and was killed before it was done with: its
// temporary name is still a second name of it, or (without hard links) the
// note of the placing names this very file. The twin or the note goes.
bool isHalfPlacedCopy(const QString &workingCopy, const struct stat &copy)
{
    const PartNames parts = partNamesBeside(workingCopy);
    const QRegularExpression pattern(
        QStringLiteral("^%1(%2|%3)$")
            .arg(parts.stem, escaped(PartSuffix), escaped(PlacedNoteSuffix)));
    for (const QString &found : parts.names) {
        const QRegularExpressionMatch match = pattern.match(found);
        if (!match.hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(parts.folder.absoluteFilePath(found));
        struct stat twin;
        if (::lstat(path.constData(), &twin) != 0 || !KVXFileOwnership::mayRemoveOwnName(twin))
            continue;
        if (match.captured(1) == QLatin1String(PartSuffix)) {
            if (copy.st_nlink == 2 && KVXFileState(twin).isSameFileAs(KVXFileState(copy))
                && ::unlink(path.constData()) == 0)
                return true;
            continue;
        }
        const int noteFd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (noteFd < 0)
            continue;
        char text[128];
        const ssize_t size = ::read(noteFd, text, sizeof text);
        ::close(noteFd);
        if (copy.st_nlink == 1 && size > 0 && QByteArray(text, int(size)) == placedNote(copy)) {
            ::unlink(path.constData());
            return true;
        }
    }
    return false;
}

void removeStaleWorkingCopyParts(const QString &documentPath)
{
    const PartNames parts = partNamesBeside(workingCopyPath(documentPath));
    QStringList sideFiles;
    for (const QLatin1String &suffix : SideFileSuffixes)
        sideFiles << QRegularExpression::escape(suffix);
    const QRegularExpression pattern(QStringLiteral("^(%1%2)(%3|)$|^(%1)%4$")
                                         .arg(parts.stem, escaped(PartSuffix),
                                              sideFiles.join(QLatin1Char('|')),
                                              escaped(PlacedNoteSuffix)));
    const QDir &folder = parts.folder;
    // The copies first: a side file, or the note of a placing, goes only
    // once its copy is gone.
    QList<QPair<QString, QString>> besideCopies;
    for (const QString &name : parts.names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        if (!match.captured(3).isEmpty()) {
            besideCopies.append({ name, match.captured(3) + QLatin1String(PartSuffix) });
            continue;
        }
        if (!match.captured(2).isEmpty()) {
            besideCopies.append({ name, match.captured(1) });
            continue;
        }
        // A copy still being made is locked by the program making it.
        KVXFileCopy::removeUnheldLeftover(QFile::encodeName(folder.absoluteFilePath(name)));
    }
    for (const auto &besideCopy : qAsConst(besideCopies)) {
        if (!nameTaken(folder.absoluteFilePath(besideCopy.second)))
            KVXFileOwnership::removeNameIf(
                QFile::encodeName(folder.absoluteFilePath(besideCopy.first)),
                KVXFileOwnership::mayRemoveOwnName);
    }
}

} // namespace KVXWorkingCopyFiles
