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
}

} // namespace KVXWorkingCopyFiles
