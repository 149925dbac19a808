#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"

#include "document/kvxbackupturnover.h"
#include "document/kvxfilecopy.h"
#include "document/kvxfilelookwithoutconnection.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxfilestate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <future>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace KVXDocumentPrivate;
using namespace KVXFileLookWithoutConnection;

namespace {
// How long a save waits for another program's transaction on the document
// to end before it asks.
constexpr qint64 OtherWriterWaitMs = 2000;
} // namespace

struct KVXDocument::DocumentFileState
{
    struct stat file = {};
    QByteArray counter;
    // The write-ahead log beside it (logLook): another program's commits
    // into a document in that mode leave the file itself as it was.
    QByteArray log;
    // For a change that leaves size and counter as they were (another
    // document of the same size copied over it, a program writing in
    // write-ahead mode), while times also change without a write (a second
    // name, new rights). Worked out on another thread, so that neither open,
    // save nor close waits for it; empty where the file changed while it was
    // read.
    std::shared_future<QByteArray> hash;
};

void KVXDocument::rememberDocumentFile(const struct stat *opened, const QByteArray &counter,
                                       const QByteArray &knownBytes)
{
    const QByteArray name = QFile::encodeName(m_filepath);
    struct stat file = {};
    if (opened)
        file = *opened;
    const bool known = !m_filepath.isEmpty() && (opened || ::stat(name.constData(), &file) == 0)
        && S_ISREG(file.st_mode);
    m_documentFile = known ? KVXFileState(file) : KVXFileState();
    m_documentState.reset();
    if (!known)
        return;
    auto state = std::make_shared<DocumentFileState>();
    state->file = file;
    state->log = logLook(m_filepath);
    // Opened here, not on the hash's thread: the file is then the one noted,
    // whatever has its name by the time the thread runs.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        state->counter = counter.isEmpty() ? changeCounter(fd) : counter;
        std::promise<QByteArray> hashed;
        state->hash = hashed.get_future().share();
        if (!knownBytes.isEmpty()) {
            ::close(fd);
            hashed.set_value(knownBytes);
            m_documentState = state;
            return;
        }
        // A thread of its own, left to end by itself: a future of std::async
        // would make every close and the next save wait until the whole file
        // was read, for a hash that only a later save may need.
        std::thread([fd, file, hashed = std::move(hashed)]() mutable {
            // Named, so that a debugger, top and a test that forks can tell it.
            pthread_setname_np(pthread_self(), "kvx-filehash");
            hashed.set_value(hashOfState(fd, file));
        }).detach();
    }
    m_documentState = state;
}

bool KVXDocument::documentFileAsWritten() const
{
    if (!m_writtenFile)
        return false;
    const int fd
        = ::open(QFile::encodeName(m_filepath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat now;
    const bool same = fd >= 0 && ::fstat(fd, &now) == 0
        && KVXFileState(now).sameContentAs(KVXFileState(*m_writtenFile))
        && changeCounter(fd) == m_writtenCounter;
    if (fd >= 0)
        ::close(fd);
    return same;
}

bool KVXDocument::documentFileChanged()
{
    if (!m_documentState)
        return false;
    const DocumentFileState &known = *m_documentState;
    const int fd = ::open(QFile::encodeName(m_filepath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat now;
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        // A file that went is taken up by the save; there is nothing to keep.
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool changed = now.st_size != known.file.st_size || changeCounter(fd) != known.counter
        || logLook(m_filepath) != known.log;
    if (!changed && !KVXFileState(now).sameTimesAs(KVXFileState(known.file))) {
        const QByteArray before = known.hash.valid() ? known.hash.get() : QByteArray();
        changed = before.isEmpty() || before != hashOf(fd);
    }
    ::close(fd);
    return changed;
}

// Another program wrote the document file while it was open here (a copy
// over it by a file manager, a share or a synchronisation program, another
// SQLite program): the save would put the user's work in its place and
// that version would be gone. The user decides; nothing is written
// without a yes.
KVXError KVXDocument::settleChangedDocumentFile()
{
    const KVXError writing = waitForOtherWriter();
    if (writing.isError()) {
        m_changedDuringSave = false;
        return writing;
    }
    // Taken first: a commit between it and the end of the save is found by
    // the last look before the document is replaced.
    m_lookBeforeSave = cheapLook(m_filepath);
    if (!documentFileChanged())
        return KVXError();
    struct stat file = {};
    ::stat(QFile::encodeName(m_filepath).constData(), &file);
    const QString aside = keptStateName(m_filepath, KVXOwnNames::KeptState::DocumentFile,
                                        KVXFileState(file).modified());
    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = tr("Datei-Warnung");
    request.text
        = tr("Die Datei\n%1\nwurde geändert, seit sie geöffnet oder zuletzt gespeichert wurde "
             "(zum Beispiel von einem anderen PC, einem Synchronisationsprogramm oder einem "
             "anderen Programm). Beim Speichern würde Ihre Arbeit diesen Stand ersetzen.\n\n"
             "- Speichern: der geänderte Stand bleibt als\n%2\nerhalten, dann wird Ihre Arbeit "
             "gespeichert.\n"
             "- Speichern unter: Ihre Arbeit wird unter einem anderen Namen gespeichert, die "
             "Datei bleibt unverändert.\n"
             "- Abbrechen: es wird nichts gespeichert.")
              .arg(native(m_filepath), native(aside));
    request.buttons = QMessageBox::Save | SaveElsewhere | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts.insert(QMessageBox::Save, tr("Speichern"));
    request.buttonTexts.insert(SaveElsewhere, tr("Speichern unter"));
    request.buttonTexts.insert(QMessageBox::Cancel, tr("Abbrechen"));
    const QMessageBox::StandardButton answer = user().ask(request);
    if (answer == SaveElsewhere)
        m_saveAsWanted = true;
    if (answer != QMessageBox::Save) {
        m_changedDuringSave = false;
        return KVXError::cancelled();
    }
    KVXFileCopy::Outcome kept = KVXFileCopy::copyNew(m_filepath, aside);
    // A journal or log beside the file is part of that version as SQLite
    // reads it (another program's commits in a log, or its half-written
    // change to roll back): it goes beside the kept copy, whose fresh name
    // it cannot be mistaken at.
    for (const QLatin1String &suffix :
         { KVXWorkingCopyFiles::JournalSuffix, KVXWorkingCopyFiles::WalSuffix }) {
        const QString side = documentFilePath(m_filepath) + suffix;
        if (kept.ok && KVXFileCopy::entryAt(side) == KVXFileCopy::Entry::RegularFile)
            kept = KVXFileCopy::copyNew(side, aside + suffix);
    }
    if (!kept.ok)
        return KVXError::critical(tr("Dateifehler"),
                                  tr("Der geänderte Stand der Datei konnte nicht als\n%1\n"
                                     "erhalten werden (%2). Das Dokument wurde nicht "
                                     "gespeichert.")
                                      .arg(native(aside), kept.errorText));
    return KVXError();
}

// Another program is inside a transaction on the document file (its
// journal beside it): it usually ends within moments, so the save waits a
// little; after that the user decides. The file and that program's journal
// stay where that program looks for them until it is done.
KVXError KVXDocument::waitForOtherWriter()
{
    while (anotherProgramWrites(m_filepath)) {
        {
            KVXMessage::Busy busy(user());
            QElapsedTimer waited;
            waited.start();
            while (anotherProgramWrites(m_filepath) && waited.elapsed() < OtherWriterWaitMs)
                QThread::msleep(50);
        }
        if (!anotherProgramWrites(m_filepath))
            return KVXError();
        KVXMessage::Request request;
        request.icon = QMessageBox::Warning;
        request.title = tr("Datei-Warnung");
        request.text
            = tr("Die Datei\n%1\nwird gerade von einem anderen Programm geändert: eine Änderung "
                 "ist dort begonnen, aber noch nicht abgeschlossen. Beim Speichern würde Ihre "
                 "Arbeit die Datei ersetzen, und das andere Programm könnte seine Änderung nicht "
                 "mehr abschließen.\n\n"
                 "- Wiederholen: es wird erneut geprüft, ob das andere Programm fertig ist.\n"
                 "- Speichern unter: Ihre Arbeit wird unter einem anderen Namen gespeichert, die "
                 "Datei bleibt unverändert.\n"
                 "- Abbrechen: es wird nichts gespeichert.")
                  .arg(native(m_filepath));
        request.buttons = QMessageBox::Retry | SaveElsewhere | QMessageBox::Cancel;
        request.defaultButton = QMessageBox::Retry;
        request.buttonTexts.insert(QMessageBox::Retry, tr("Wiederholen"));
        request.buttonTexts.insert(SaveElsewhere, tr("Speichern unter"));
        request.buttonTexts.insert(QMessageBox::Cancel, tr("Abbrechen"));
        const QMessageBox::StandardButton answer = user().ask(request);
        if (answer == QMessageBox::Retry)
            continue;
        if (answer == SaveElsewhere)
            m_saveAsWanted = true;
        return KVXError::cancelled();
    }
    return KVXError();
}

// The last look before the document's name goes to the new file: another
// program's commit since the change check (in the file, or in its log) is
// asked about, and nothing is replaced. A newest backup that is a second
// name of that file goes again, so that it shares its inode with nothing.
bool KVXDocument::documentStillAsChecked()
{
    if (m_lookBeforeSave.isEmpty()
        || (cheapLook(m_filepath) == m_lookBeforeSave && !anotherProgramWrites(m_filepath)))
        return true;
    m_changedDuringSave = true;
    if (m_newestBackupLinked) {
        // The name this save made just now.
        const QString document = documentFilePath(m_filepath);
        if (newestBackupIsDocumentFile(document))
            ::unlink(QFile::encodeName(KVXBackupTurnOver::backupName(document, 0)).constData());
        m_newestBackupLinked = false;
        m_oldFileInBackup = false;
    }
    return false;
}
