/*
 * Judges from a stat result whether a file may be removed, replaced, taken up or must be kept. The
 * rules build on small predicates for type, owner and link count, so a change to mayRemoveOwnName
 * also changes mayRemove, mayRemoveLeftover and mayDiscardLeftWorkingCopy. Only removeNameIf
 * touches the file system itself.
 */
#include "document/kvxfileownership.h"

#include "platform/kvxownnames.h"

#include <unistd.h>

namespace KVXFileOwnership {

bool isOwnedByRunningUser(const struct stat &info)
{
    // The effective user id is compared, since that is the one new files get as owner.
    return info.st_uid == ::geteuid();
}

bool isPlainFile(const struct stat &info)
{
    return S_ISREG(info.st_mode);
}

bool isFolder(const struct stat &info)
{
    return S_ISDIR(info.st_mode);
}

bool hasOneName(const struct stat &info)
{
    return info.st_nlink == 1;
}

bool carriesOwnMark(const QString &fileName)
{
    return KVXOwnNames::carriesMark(fileName);
}

bool mayRemove(const struct stat &info)
{
    return mayRemoveOwnName(info) && hasOneName(info);
}

bool mayRemoveLeftover(const struct stat &info, const QString &fileName)
{
    return mayRemove(info) && carriesOwnMark(fileName);
}

bool mayRemoveOwnName(const struct stat &info)
{
    return isPlainFile(info) && isOwnedByRunningUser(info);
}

bool mayRemoveStaleSideFile(const struct stat &info)
{
    return !isFolder(info);
}

bool mayTakeUpWorkingCopy(const struct stat &info)
{
    return isPlainFile(info) && isOwnedByRunningUser(info);
}

bool mayDiscardLeftWorkingCopy(const struct stat &info)
{
    // A plain file with a link count of 2 fails here, though mayTakeUpWorkingCopy accepts it.
    return !isFolder(info) && (!isPlainFile(info) || mayRemove(info));
}

bool mayReplaceDocument(const struct stat &resolved)
{
    return isPlainFile(resolved);
}

KeepBy keepBy(const struct stat &info, bool readable)
{
    // A copy of the user's own would only double it; a link or a FIFO has
    // no content of its own to copy.
    return readable && isPlainFile(info) && !isOwnedByRunningUser(info) ? KeepBy::Copy
                                                                        : KeepBy::Rename;
}

bool removeNameIf(const QByteArray &name, bool (*rule)(const struct stat &))
{
    struct stat info;
    // The order matters: the rule reads info only once lstat has filled it, and a missing name
    // gives false.
    return ::lstat(name.constData(), &info) == 0 && rule(info) && ::unlink(name.constData()) == 0;
}

} // namespace KVXFileOwnership
