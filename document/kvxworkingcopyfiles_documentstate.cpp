// What a working copy keeps of the document file it was made from or last
// saved to, written and read here only.
#include "document/kvxworkingcopyfiles.h"

#include "platform/kvxfilestate.h"

#include <sys/stat.h>
#include <sys/xattr.h>

namespace KVXWorkingCopyFiles {

namespace {
// The state is kept on the working copy itself (an extended attribute, where
// the file system has them): a working copy left by a run that ended
// without closing then tells whether the document changed after it. Not in
// the database, so that no saved document carries it.
const char DocumentStateAttribute[] = "user.kvxdesk.document";
// The document file's device, inode and change time, where known for the
// state kept.
const char DocumentChangeAttribute[] = "user.kvxdesk.documentchange";

QByteArray changeText(const struct stat &document)
{
    return KVXFileState(document).text(KVXFileState::Stored::DocumentChange);
}
} // namespace

QByteArray documentState(const struct stat &document)
{
    return KVXFileState(document).text(KVXFileState::Stored::WorkingCopyOrigin);
}

void keepDocumentState(int workingCopyFd, const struct stat &document)
{
    keepDocumentState(workingCopyFd, documentState(document));
}

void keepDocumentState(int workingCopyFd, const QByteArray &state)
{
    // A change time kept for another state would vouch for this one.
    ::fremovexattr(workingCopyFd, DocumentChangeAttribute);
    if (!state.isEmpty())
        ::fsetxattr(workingCopyFd, DocumentStateAttribute, state.constData(), size_t(state.size()),
                    0);
}

// Empty where the working copy carries no state (an older build made it,
// or the file system keeps no attributes).
QByteArray keptDocumentState(int workingCopyFd)
{
    char buffer[128];
    const ssize_t size = ::fgetxattr(workingCopyFd, DocumentStateAttribute, buffer, sizeof buffer);
    return size > 0 ? QByteArray(buffer, int(size)) : QByteArray();
}

void forgetDocumentState(int workingCopyFd)
{
    ::fremovexattr(workingCopyFd, DocumentStateAttribute);
    ::fremovexattr(workingCopyFd, DocumentChangeAttribute);
}

void keepDocumentChangeTime(int workingCopyFd, const struct stat &document)
{
    if (keptDocumentState(workingCopyFd) != documentState(document))
        return;
    const QByteArray text = changeText(document);
    ::fsetxattr(workingCopyFd, DocumentChangeAttribute, text.constData(), size_t(text.size()), 0);
}

bool documentChangeTimeKept(int workingCopyFd, const struct stat &document)
{
    char buffer[128];
    const ssize_t size = ::fgetxattr(workingCopyFd, DocumentChangeAttribute, buffer, sizeof buffer);
    return size > 0 && QByteArray(buffer, int(size)) == changeText(document);
}

} // namespace KVXWorkingCopyFiles
