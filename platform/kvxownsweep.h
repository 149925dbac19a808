#ifndef KVXOWNSWEEP_H
#define KVXOWNSWEEP_H

#include "platform/kvxownnames.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>

#include <sys/stat.h>

// The one walk over a folder for the program's own files that a killed or
// cut-off run left there. The walk reads the folder once through its handle,
// keeps only the names the owner of the names (KVXOwnNames) calls one of the
// kinds asked, and looks at each without following a link. What a name says
// and what the file is (whose run, whether the run is gone, whether the file
// it stands for has a name, whether it is a second name of that file) are
// answered here; whether that makes it stale is the rule of its kind, here
// where the name and the file say it alone, else the caller's, which knows
// whose the file may be and whether a copy still holds it.
namespace KVXOwnSweep {

// One entry of the folder under a name of a kind asked. Its questions go
// through the folder's handle, so they hold only while its Walk lives.
class Found
{
public:
    QString name;
    KVXOwnNames::Named named;
    // What lstat says of the name; false where the entry went meanwhile.
    bool statted = false;
    struct stat info = {};

    QByteArray path() const;
    bool isPlainFile() const;
    bool isFolder() const;
    bool isOwnedByRunningUser() const;
    // The name's host is this one (madeHere: or the name has none).
    bool isOfThisHost(bool namelessMadeHere) const;
    // The process the name names has ended: it is no process of ours and
    // kill(pid, 0) finds none (another user's live process stays).
    bool processGone() const;
    // Something has the target's name beside it (a link counts).
    bool targetTaken() const;
    // The target is a plain file and this is a second name of it.
    bool isSecondNameOfTarget() const;
    // A run's folder holds the mark the run with the name's number put in it
    // on this host: a plain file of the running user with the mark's words.
    bool carriesRunMark() const;
    bool modifiedBefore(const QDateTime &limit) const;
    // No run holds the lock a run keeps for as long as it lives on what it
    // made (on a run's folder: on its mark). A run in another PID namespace
    // (a container or a sandbox sharing the folder) names a number that
    // says nothing here, yet its lock is seen. What cannot be opened to be
    // locked counts as held.
    bool canLock() const;

    // Removes the name from the folder (a link as a link).
    bool removeName() const;
    // Removes the name of the plain file found there while holding the lock
    // a run keeps on what it made; false where a run holds it or another
    // file has the name by now.
    bool removeUnlocked() const;
    // Removes the folder through its handle, and in it only what belongs to
    // the running user; the folder stays where anything else is inside.
    // True where the folder went.
    bool removeFolder() const;

private:
    friend class Walk;
    int m_folderFd = -1;
    QByteArray m_folder;
    QByteArray m_encoded;
};

// Takes a found entry where it is stale; true where it went.
using Take = std::function<bool(const Found &)>;

class Walk
{
public:
    // Reads the folder once (a link at the folder's own name leads to the
    // folder the caller named; no link in it is followed).
    Walk(const QByteArray &folder, const QVector<KVXOwnNames::Kind> &kinds);
    ~Walk();
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    const QVector<Found> &found() const { return m_found; }
    // Hands each entry found to take; how many went.
    int take(const Take &take) const;

private:
    int m_fd = -1;
    QVector<Found> m_found;
};

// One walk and one take; errno stays as it was.
int sweep(const QByteArray &folder, const QVector<KVXOwnNames::Kind> &kinds, const Take &take);

// The lock a run holds on a file it made for as long as the run lives
// (canLock): taken on a file just made under a fresh name, before anything
// is written into it, and given up when the file is closed. False where
// the name no longer leads to the file open as fd (a sweep took it before
// the lock was had): the file is then no use. On a file system that keeps
// no locks the file goes unlocked, and no sweep can lock it either.
bool holdForRun(int fd, const QByteArray &path);

// The rules of the kinds whose name and file alone say they are stale:
// - a placing's temporary: a plain file of the running user, named by a
//   process of this host (or without a host), that no run holds locked
//   (the lock, not the number, says whether its writer lives);
// - a run's folder: a folder of the running user named by a run of this
//   host, holding that run's mark and no run holding it locked (the lock,
//   not the number, says whether the run lives).
bool isStale(const Found &found);
// Whether isStale holds a rule for the kind (else the caller's take does).
bool judgesAlone(KVXOwnNames::Kind kind);
// Removes what isStale takes in folder under names of the kind; how many went.
int removeStale(const QByteArray &folder, KVXOwnNames::Kind kind);

} // namespace KVXOwnSweep

#endif // KVXOWNSWEEP_H
