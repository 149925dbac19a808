#ifndef KVXFILEPLACING_H
#define KVXFILEPLACING_H

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// Giving a file a name. Every place of the program that must never replace
// what has a name (the save's new file and its backups, a copy written
// beside its target, a working copy being placed) names files here, in one
// order on every file system:
// 1. an exclusive rename (renameat2 with RENAME_NOREPLACE): one step, and
//    what has the name stays;
// 2. where the file system knows no such rename, a second name (link never
//    replaces), then the first name goes;
// 3. where it has no hard links either (vfat, exFAT on older kernels), the
//    caller's last resort (a copy writes itself anew into a file that only
//    it can have made), else a plain rename after a last look that the name
//    is free: the one moment such a file system leaves open.
// Failures come back as false with errno set; EEXIST says the name is taken.
namespace KVXFilePlacing {

// Replaces what has the name `to` by the file at `from`, in one step.
bool replace(const QByteArray &from, const QByteArray &to);

// Gives the file at `from` the free name `to`, in the order above; the name
// `from` goes.
bool placeNew(const QByteArray &from, const QByteArray &to,
              const std::function<bool()> &lastResort = {});
// The same for the program's own names of files.
bool placeNew(const QString &from, const QString &to);

// The two names swap their files in one step (renameat2 with
// RENAME_EXCHANGE); EINVAL or ENOSYS where the file system cannot.
bool exchange(const QByteArray &first, const QByteArray &second);

// The two steps of placeNew that a caller needs on their own: a second
// name (a hard link; the first stays, as the working copy's temporary name
// stays as a mark while it is being placed), and the plain rename after a
// last look that the name is free.
bool secondName(const QByteArray &from, const QByteArray &to);
bool renameIfFree(const QByteArray &from, const QByteArray &to);

// A new file without a name in the folder, open for reading and writing
// (O_TMPFILE); -1 with errno set where the file system has none such.
int openUnnamed(const QByteArray &folder, mode_t mode);

// Gives the unnamed file open as fd the free name `to`: linked by its
// descriptor, or through its entry in /proc where linking by descriptor is
// not allowed. Never replaces; EEXIST where the name is taken.
bool nameUnnamed(int fd, const QByteArray &to);

// The files of its own that the program writes beside the user's data (the
// document's own files, its new file, backups and working copy, are placed
// by the calls above). Each is written by the calls below and by no other
// code, and a test plants a link, a FIFO and a folder at every kind's name.
enum class Beside {
    SavedNote, // the note of a checked document, in the user's cache folder
    SettingsSafetyCopy, // the settings copy every save leaves
    MailCopy, // the attachment handed to the mail program
    AlbumCopy, // a picture of the photo album handed to the browser
    AlbumPage, // the album's page handed to the browser
    AttachmentCounter, // the running number of a document's attached copies
    AttachmentCopy, // the copy of a file attached to a document
    UserDictionary, // the user's words, taken over from the program's folder
    SuggestionTexts, // the suggestion texts shared through the Dropbox folder
    KindCount
};
const char *besideName(Beside kind);

// A whole file of the program's own beside the user's data, written under a
// temporary name in the same folder with the rights `mode` from its first
// byte, whatever the umask; never through what has the name already.
// writeOver replaces what has the name (a link or a FIFO as themselves,
// never what they lead to; a folder stays and the write fails); writeNew and
// copyOwnFile give a free name only (EEXIST where it is taken). The
// temporary file goes on failure.
bool writeOver(Beside kind, const QByteArray &path, const QByteArray &bytes, mode_t mode);
bool writeNew(Beside kind, const QByteArray &path, const QByteArray &bytes, mode_t mode);
// A copy of the plain file `from` (a FIFO or a device is refused, not
// waited for) as a new file of the program's own.
bool copyOwnFile(Beside kind, const QByteArray &from, const QByteArray &to, mode_t mode);
// The same with the source's read and write bits, never its execute bits,
// and no more than the umask lets a new file have: a file only its owner
// may read gives a copy only its owner may read.
bool copyOwnFileKeepingAccess(Beside kind, const QByteArray &from, const QByteArray &to);
// A copy of the plain file open as `from`, read from its start, as a new
// file at the free name `to` with the rights `mode`: the file a caller
// checked is the one copied, whatever has its name by now.
bool copyOpenFile(int from, const QByteArray &to, mode_t mode);

// Reads the whole plain file at path, at most maxSize bytes (more is an
// error, EFBIG): a link at the name is not followed (ELOOP), a FIFO or a
// device is not waited for (EINVAL). ENOENT where nothing has the name.
bool readPlain(const QByteArray &path, qint64 maxSize, QByteArray *bytes);

// The temporary name a write of the process pid gives its file beside path
// while it is written. A process killed meanwhile leaves it; the next write
// into that folder removes what a process of this user on this host left
// that is gone, and nothing else (removeLeftovers).
QByteArray temporaryName(const QByteArray &path, pid_t pid, int attempt);
// Removes such leftovers in folder; returns how many went.
int removeLeftovers(const QByteArray &folder);

// The umask the program started with. Read once at start-up, while the
// program has one thread: umask() can only be read by setting it, and a
// thread that creates a file meanwhile would get the wrong rights. Where
// start-up did not read it, the kernel's word on it is taken, never a
// setting of it.
void readUmaskAtStart();
mode_t umaskAtStart();

// A whole file under a name the user chose (a PDF, an export, a picture):
// written into a part file beside the name, private while it is written,
// and renamed over the name on commit, so that the name holds the old file
// or the new one at every moment. A link at the name is replaced by the
// file, as the document's save-as does, never written through, dangling
// or not; a folder or a FIFO at the name is refused, and so is a file the
// user may not write (read-only), as a write into it would be refused, and
// a file of another account's, even where its group or an ACL lets the user
// write into it. The new file keeps the rights of the plain file it
// replaces (its mode, its group where the user may give it, else no group
// rights, and its ACL or none), so they never widen; a new one gets what
// the umask at start-up lets a file have. Dropped without commit, the part file goes.
// The part file's name is one of the program's own (a placing's
// temporary), held locked while the program lives, so that a run killed
// meanwhile leaves a file the next write into that folder sweeps.
class SaveFile
{
public:
    explicit SaveFile(const QString &target);
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Makes the part file; false with errno set where it cannot be made or
    // the name holds what is never replaced (EISDIR, EINVAL) or a file the
    // user may not write or that is another account's (EACCES, EROFS).
    bool open();
    bool isOpen() const { return m_fd >= 0; }
    // The part file, for writers that open a file by its name (a printer,
    // a SQLite file); they write into it, never elsewhere.
    QString partPath() const;
    QString target() const { return m_target; }
    bool write(const QByteArray &bytes);
    // Gives the part file the target's name; false with errno set, the
    // part file gone and the target as it was.
    bool commit();
    // Removes the part file; the target stays as it was.
    void cancel();
    // errno of the first step that failed, 0 where none did.
    int error() const { return m_error; }

private:
    bool noted(bool done);
    QString m_target;
    QByteArray m_part;
    int m_fd = -1;
    int m_error = 0;
};

// For the tests: hears the kind and the name of each file above right
// before it is written, so that a test can put something at that name.
using WriteRecorder = std::function<void(Beside kind, const QByteArray &path)>;
WriteRecorder setWriteRecorder(WriteRecorder recorder);

} // namespace KVXFilePlacing

#endif // KVXFILEPLACING_H
