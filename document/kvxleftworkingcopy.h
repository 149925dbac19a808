#ifndef KVXLEFTWORKINGCOPY_H
#define KVXLEFTWORKINGCOPY_H

#include <QString>

// A working copy that no program holds is what a run of the program that
// ended without saving (a crash, a kill, a power cut) left beside its
// document: it may hold the only copy of that run's work. Where the document
// file is about to be replaced by another (a download from the Dropbox
// folder), such a copy is set aside beside the document under a name of its
// own instead of being removed, so the work stays at hand and the next open
// reads the new file.
namespace KVXLeftWorkingCopy {

enum class Outcome {
    None, // nothing was left, or only a copy without work of its own, now removed
    SetAside, // the copy now lies under aside
    InUse, // a program holds the document open
    Failed // the copy could not be moved; it is where it was
};

struct Result
{
    Outcome outcome = Outcome::None;
    QString aside;
};

// Only a plain file of the user that differs from the document file is set
// aside, together with the rollback journal an interrupted write left; a
// copy equal to the document, an empty one, or anything else under the name
// (a link) goes as discardLeftWorkingCopy takes it.
Result setAside(const QString &documentPath);

// The first free name beside the document: "Bau.unsaved_workingcopy.wj2",
// then "Bau.unsaved_workingcopy.01.wj2" and on.
QString asideName(const QString &documentPath);

} // namespace KVXLeftWorkingCopy

#endif // KVXLEFTWORKINGCOPY_H
