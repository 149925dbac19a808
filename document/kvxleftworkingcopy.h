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
    None, // nothing was left, or only a copy of the user's without work of its own, now removed
    SetAside, // what had the name now lies under aside
    InUse, // a program holds the document open
    Failed // what has the name could neither be copied nor moved; it is where it was
};

struct Result
{
    Outcome outcome = Outcome::None;
    QString aside;
    // What was set aside is not the user's own working copy: a file of
    // another account, one that cannot be read, a link or anything else
    // under the name. It may hold work all the same and is never removed.
    bool notOurs = false;
};

// A plain file of the user, with one name, that differs from the document
// file is set aside by a rename, together with the rollback journal an
// interrupted write left; one equal to the document or empty goes as
// discardLeftWorkingCopy takes it. Whatever else has the name is never
// removed: a plain file of another account that can be read is copied aside
// (the copy is the user's) before its name goes, anything else is renamed.
Result setAside(const QString &documentPath);

// The first free name beside the document: "Bau.unsaved_workingcopy.wj2",
// then "Bau.unsaved_workingcopy.01.wj2" and on.
QString asideName(const QString &documentPath);

} // namespace KVXLeftWorkingCopy

#endif // KVXLEFTWORKINGCOPY_H
