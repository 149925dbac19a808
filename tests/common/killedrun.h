#ifndef KVX_TESTS_KILLEDRUN_H
#define KVX_TESTS_KILLEDRUN_H

// A run of the program killed while a document was open, as a crash, a
// logout or a power cut leaves it: the working copy beside the document,
// with whatever that run committed to it and never saved.

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/forkedchild.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace KvxTest {

// The project's name in the document that the killed runs start from.
inline QString killedRunSavedName()
{
    return QStringLiteral("Alt");
}

// The document they start from at path: one report, project
// killedRunSavedName(), saved. The path, or an empty string.
inline QString killedRunDocument(const QString &path)
{
    return copyOfDocument(path, QStringLiteral("killedrun"), [](const QString &made) {
        return savedDocument(made, 1, killedRunSavedName());
    });
}

// Opens the document in a child process, renames the project where a name
// is given (committed to the working copy, never saved) and kills the child.
// True when the child got as far and was killed.
inline bool leaveWorkingCopy(const QString &file, const QString &newName)
{
    const pid_t child = forkAlone();
    if (child < 0)
        return false;
    if (child == 0) {
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        KVXDocument document;
        if (shown(document.open(file)))
            _exit(3);
        if (!newName.isEmpty()
            && (!document.modelKvx()->setDataById(1, QStringLiteral("name"), newName)
                || !document.modelKvx()->submitAll()))
            _exit(5);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    return waitForChild(child, &status) && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace KvxTest

#endif
