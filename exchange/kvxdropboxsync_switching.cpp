// Switching synchronisation on and off for one document: the open one, or
// one another device put into the app folder.

#include "exchange/kvxdropboxsync.h"

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "document/kvxleftworkingcopy.h"
#include "document/kvxworkingcopyfiles.h"
#include "exchange/kvxdropboxfiles.h"
#include "exchange/kvxdropboxnotice.h"
#include "platform/kvxfilestate.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

using KVXDropboxFiles::copyTime;
using KVXDropboxFiles::dropboxCopyOf;
using KVXDropboxFiles::LargeFileMegabytes;
using KVXDropboxFiles::native;
using KVXDropboxFiles::sizeInMegabytes;

// --- a document from another device ---------------------------------------------------

void KVXDropboxSync::takeOverNewDocument()
{
    if (!confirmTakeOver())
        return;
    const QString appFolder = takeOverAppFolder();
    if (appFolder.isEmpty())
        return;
    TakeOver take;
    if (!chooseTakeOverSource(appFolder, take) || !chooseTakeOverTarget(take)
        || !copyTakenDocument(take))
        return;
    listTakenDocument(take);
}

bool KVXDropboxSync::confirmTakeOver()
{
    return box(QMessageBox::Information, tr("Dropbox Synchronisation"),
               tr("Um die Dropbox-Synchronisation für ein auf dem Mobilgerät neu erstelltes "
                  "Dokument einzuschalten, muss das Dokument im Ihrem Dropbox-Ordner (Unterordner "
                  "%1) liegen.\nDas Dokument wird in einen lokalen Ordner kopiert und steht dort "
                  "zur Bearbeitung zur Verfügung.\nBearbeiten Sie immer die Datei in diesem "
                  "Ordner und nie im Dropbox-Ordner!\nStellen Sie sicher, dass das Dokument nie "
                  "gleichzeitig auf beiden Geräten bearbeitet wird, da sonst ein Konflikt "
                  "auftritt.\n\nVorgang fortsetzen?")
                   .arg(KVXDropboxSync::appFolderName()),
               QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

// The app folder the document is taken from; empty when there is none (the
// user was told).
QString KVXDropboxSync::takeOverAppFolder()
{
    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return QString();
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir()) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            appFolderMissingText(dropboxFolder) + tr("\nDer Vorgang wird abgebrochen."));
        return QString();
    }
    return appFolder;
}

bool KVXDropboxSync::chooseTakeOverSource(const QString &appFolder, TakeOver &take)
{
    const QString title = tr("Dropbox Synchronisation");
    box(QMessageBox::Information, title,
        tr("Wählen Sie im folgenden Dialog die neue Datei in Ihrem Dropbox-Ordner aus.\n"));
    take.source = m_user.chooseDropboxDocument(appFolder);
    if (take.source.isEmpty())
        return false;
    take.fileName = QFileInfo(take.source).fileName();

    if (isSyncFile(take.source)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return false;
    }
    // Only a plain file is a document another device left there; a link could
    // point anywhere on this PC.
    if (KVXFileCopy::entryAt(take.source) != KVXFileCopy::Entry::RegularFile) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("%1 ist keine gewöhnliche Datei und kann nicht übernommen werden.")
                .arg(native(take.source)));
        return false;
    }
    return true;
}

// The local folder, and whether a file already there is replaced; false
// when the user cancelled or picked the app folder itself.
bool KVXDropboxSync::chooseTakeOverTarget(TakeOver &take)
{
    const QString title = tr("Dropbox Synchronisation");
    box(QMessageBox::Information, title,
        tr("Wählen Sie im folgenden Dialog den Ordner, in dem Sie das Dokument bearbeiten und "
           "speichern wollen.\n"));
    take.folder = m_user.chooseTakeOverFolder();
    if (take.folder.isEmpty())
        return false;
    take.target = native(take.folder + QLatin1Char('/') + take.fileName);

    while (KVXFileCopy::entryAt(take.target) != KVXFileCopy::Entry::Missing) {
        // The app folder itself, or a way into it: replacing the file by
        // itself would list the Dropbox copy as its own local document, which
        // switching off would then delete, the only copy there is.
        if (KVXFileState::at(take.source).isSameFileAs(KVXFileState::at(take.target))) {
            box(QMessageBox::Critical, title,
                tr("Das Dokument kann nicht übernommen werden:\n%1\nist die Datei im "
                   "Dropbox-Ordner selbst.\nWählen Sie einen lokalen Ordner außerhalb des "
                   "Dropbox-Ordners.")
                    .arg(take.target));
            return false;
        }
        const QMessageBox::StandardButton answer
            = box(QMessageBox::Warning, title, tr("%1 besteht bereits.\n").arg(take.target),
                  QMessageBox::Ok | QMessageBox::Open | QMessageBox::No,
                  { { QMessageBox::Ok, tr("Datei ersetzen") },
                    { QMessageBox::Open, tr("Anderen Ordner wählen") },
                    { QMessageBox::No, tr("Abbrechen") } });
        if (answer == QMessageBox::Ok) {
            take.replace = true;
            return true;
        }
        if (answer != QMessageBox::Open)
            return false;
        take.folder = m_user.chooseTakeOverFolder();
        if (take.folder.isEmpty())
            return false;
        take.target = native(take.folder + QLatin1Char('/') + take.fileName);
    }
    return true;
}

// False when nothing was copied (the user was told why).
bool KVXDropboxSync::copyTakenDocument(const TakeOver &take)
{
    const QString title = tr("Dropbox Synchronisation");
    const QString nativeFolder = native(take.folder);
    const QString failedText
        = tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
              .arg(take.fileName, nativeFolder);
    KVXDropboxCopyRun run(m_user, false, take.source);
    run.showProgress(
        tr("Das Dokument %1 wird in den Ordner\n %2\n kopiert.").arg(take.fileName, nativeFolder));

    // Only a whole document is taken over, into a free folder as over a
    // file: a copy cut short or empty would be listed and then fail to open.
    // Checked before anything beside the target is moved, and once more on
    // the copy as written.
    const QString damagedText = failedText
        + tr("Die Datei\n%1\nist unvollständig oder beschädigt (zum Beispiel, weil die "
             "Dropbox-Software sie noch nicht vollständig übertragen hat) und wird nicht "
             "übernommen.")
              .arg(native(take.source));
    const QString openText = failedText + tr("Das Dokument ist momentan zur Bearbeitung geöffnet.");
    if (KVXDocument::isOpenAnywhere(take.target))
        return run.fail(false, openText, tr("Fehler"));
    const QStringList findings = KVXDocument::wholeDocumentFindings(take.source);
    if (!findings.isEmpty())
        return run.fail(
            false, damagedText + QStringLiteral("\n\n") + KVXDropboxNotice::findingsText(findings));

    // Opening a document takes up a whole working copy in place of its file:
    // one that a crash or a deleted document of this name left behind would
    // bring old content back over the file taken over. It may hold the only
    // copy of that run's work, so it is set aside beside the target, as a
    // download sets it aside, never deleted. One in use means the document
    // is open. Checked also for a free target, where only a left working
    // copy can stand.
    const QString workingCopy = take.target + KVXWorkingCopyFiles::WorkingCopySuffix;
    const KVXLeftWorkingCopy::Result left = KVXLeftWorkingCopy::setAside(take.target);
    if (left.outcome == KVXLeftWorkingCopy::Outcome::InUse)
        return run.fail(false, openText, tr("Fehler"));
    if (left.outcome == KVXLeftWorkingCopy::Outcome::Failed)
        return run.fail(false, failedText + KVXDropboxNotice::leftCopyStaysText(workingCopy));
    // Where the work was set aside is told with the outcome, in one
    // message: that the file was taken over only once it was.
    QString asideNote;
    if (left.outcome == KVXLeftWorkingCopy::Outcome::SetAside)
        asideNote = left.notOurs
            ? KVXDropboxNotice::leftCopyNotOursText(workingCopy, left.aside)
            : tr("Zum Dokument\n%1\ngab es nicht gespeicherte Änderungen (eine Working "
                 "Copy, zum Beispiel nach einem Absturz des Programms).\nDie Änderungen "
                 "wurden nicht verworfen, sondern unter\n%2\nbeiseitegelegt. Öffnen Sie "
                 "diese Datei, um sie zu übernehmen.\n")
                  .arg(take.target, native(left.aside));
    const auto failed = [&run, &asideNote, &take](const QString &text) {
        if (asideNote.isEmpty())
            return run.fail(false, text);
        return run.fail(false,
                        text + QStringLiteral("\n\n") + asideNote
                            + (take.replace ? tr("Das Dokument wurde nicht ersetzt.")
                                            : tr("Die Datei aus dem Dropbox-Ordner wurde nicht "
                                                 "übernommen.")));
    };

    // Never deleted first: a failed copy leaves the old target as it was. A
    // copy cut short on the way, or one the Dropbox client has not finished,
    // never takes the place of a file there.
    const KVXFileCopy::Outcome copied = take.replace
        ? KVXFileCopy::replace(take.source, take.target, &KVXDropboxFiles::isWholeCopy)
        : KVXFileCopy::copyNew(take.source, take.target, &KVXDropboxFiles::isWholeCopy);
    if (copied.refused)
        return failed(damagedText);
    if (!copied.ok)
        return failed(failedText + KVXDropboxNotice::fileErrorText(copied));
    run.end();
    if (!asideNote.isEmpty())
        box(QMessageBox::Warning, title,
            asideNote
                + (take.replace ? tr("Das Dokument wurde durch die Datei aus dem Dropbox-Ordner "
                                     "ersetzt.")
                                : tr("An seiner Stelle wurde die Datei aus dem Dropbox-Ordner "
                                     "übernommen.")));
    return true;
}

void KVXDropboxSync::listTakenDocument(const TakeOver &take)
{
    // The copy keeps the source's time; the list holds the copy's as it is now.
    addSyncFile(take.target, copyTime(take.target).kept());
    setLastSyncTime(take.target);
    if (box(QMessageBox::Information, tr("Dropbox Synchronisation"),
            tr("Das Dokument %1 steht jetzt zur Bearbeitung im Ordner %2 zur Verfügung.\nDie "
               "Synchronisation über Dropbox wurde für das Dokument eingeschaltet.\nWenn die "
               "mobile Bearbeitung des Dokuments dauerhaft nicht mehr erforderlich ist, schalten "
               "Sie die Synchronisation aus, um den Speicherplatz in Ihrer Dropbox "
               "freizugeben.\n\nStellen Sie sicher, dass das Dokument nie gleichzeitig auf "
               "beiden Geräten bearbeitet wird, da sonst ein Konflikt auftritt.\n\nDokument zur "
               "Bearbeitung öffnen?")
                .arg(take.fileName, native(take.folder)),
            QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes)
        m_user.openTakenDocument(take.target);
}

// --- switching on and off ----------------------------------------------------------

bool KVXDropboxSync::start()
{
    if (!confirmStart() || !saveInCurrentFormat() || !saveNewDocumentFirst())
        return false;

    const QString path = m_user.documentPath();
    if (path.isEmpty()) {
        box(QMessageBox::Critical, tr("Fehler"), tr("Die Dokument-Datei wurde nicht gefunden!"));
        return false;
    }
    if (isSyncFile(path)) {
        box(QMessageBox::Information, tr("Dropbox Synchronisation"),
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return true;
    }
    if (!startableName(path))
        return false;
    const QString appFolder = appFolderForStart();
    if (appFolder.isEmpty())
        return false;
    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    if (!dropboxNameFree(path, dropboxPath))
        return false;

    const qint64 megabytes = sizeInMegabytes(path);
    KVXMessage::WindowUser shown(m_user.boxParent());
    if (!saveEditsBeforeStart(path, megabytes, shown)
        || !copyIntoDropbox(path, dropboxPath, appFolder, megabytes, shown))
        return false;
    addSyncFile(path, copyTime(path).kept());
    // The copy just made is the synchronised state, content and all.
    setLastSyncTime(path);
    tellStarted(megabytes);
    return true;
}

// The file may be written to, and the user wants to go on.
bool KVXDropboxSync::confirmStart()
{
    const QString title = tr("Dropbox Synchronisation");
    // The write protection a user sets is the file's mode, which an account
    // allowed to write anyway (root, for one) would not see in isWritable().
    const QFileInfo file(m_user.documentPath());
    if (!m_user.documentIsNew()
        && (!file.isWritable() || !(file.permissions() & QFileDevice::WriteOwner))) {
        box(QMessageBox::Warning, title,
            tr("Die Synchronisation kann für dieses Dokument nicht eingeschaltet werden,\nda die "
               "Datei %1 schreibgeschützt ist.")
                .arg(native(m_user.documentPath())));
        return false;
    }
    return box(QMessageBox::Information, title,
               tr("Mit dem Einschalten der Synchronisation über Dropbox stellen Sie das Dokument "
                  "zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
                  "Verfügung.\nDie Synchronisation erfolgt automatisch über ihren "
                  "Dropbox-Ordner.\nStellen Sie sicher, dass das Dokument nie gleichzeitig auf "
                  "beiden Geräten bearbeitet wird, da sonst ein Konflikt auftritt.\nWenn die "
                  "mobile Bearbeitung des Dokuments dauerhaft nicht mehr erforderlich ist, "
                  "schalten Sie die Synchronisation aus, um den Speicherplatz in Ihrer Dropbox "
                  "freizugeben.\n\nVorgang fortsetzen?"),
               QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

// A document of an older version goes to other devices only in this
// version's format; false when the user declined or the save failed.
bool KVXDropboxSync::saveInCurrentFormat()
{
    if (!m_user.documentUpgraded())
        return true;
    if (box(QMessageBox::Warning, tr("Dropbox Synchronisation"),
            tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nUm das "
               "Dokument synchronisieren zu können, muss es jetzt im aktuellen Dateiformat "
               "gespeichert werden.\nSie können das Dokument dann nicht mehr mit füheren "
               "Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;
    const KVXDocument::SaveResult saved = m_user.saveDocument(User::Save::CurrentFormat, QString());
    if (saved == KVXDocument::SaveFailed)
        box(QMessageBox::Critical, tr("Fehler"),
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    return saved == KVXDocument::Saved;
}

// A new document needs a file before it can be synchronised.
bool KVXDropboxSync::saveNewDocumentFirst()
{
    if (!m_user.documentIsNew())
        return true;
    if (box(QMessageBox::Question, tr("neues Dokument"),
            tr("Das Dokument wurde noch nicht gespeichert.\nSie müssen das Dokument "
               "speichern, um es zur Synchronisation freizugeben."),
            QMessageBox::Save | QMessageBox::Cancel)
        != QMessageBox::Save)
        return false;
    const QString target = m_user.chooseNewDocumentPath(m_user.documentPath());
    if (target.isEmpty())
        return false;
    const KVXDocument::SaveResult saved = m_user.saveDocument(User::Save::NewFile, target);
    if (saved == KVXDocument::SaveFailed)
        box(QMessageBox::Critical, tr("Fehler"),
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    return saved == KVXDocument::Saved;
}

// The name travels to other devices and stands on lines of their own in the
// messages and lists; a line break in it would split it.
bool KVXDropboxSync::startableName(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control) {
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nDer Dateiname enthält Steuerzeichen "
                   "(zum Beispiel einen Zeilenumbruch).")
                    .arg(native(path)));
            return false;
        }
    }
    return true;
}

// The app folder, authorised first where it is missing; empty when there is
// none.
QString KVXDropboxSync::appFolderForStart()
{
    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return QString();
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir() && !m_user.authorize(appFolder))
        return QString();
    return appFolder;
}

// Nothing of another source stands under the document's name in the app folder.
bool KVXDropboxSync::dropboxNameFree(const QString &path, const QString &dropboxPath)
{
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht eingeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry != KVXFileCopy::Entry::RegularFile)
        return true;
    const QString listed = findSyncFileContaining(QFileInfo(path).fileName());
    if (listed.isEmpty())
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
               "eingeschaltet werden.\nEs existiert bereits ein Dokument gleichen Namens im "
               "Dropbox Ordner, das aus anderer Quelle stammt.")
                .arg(native(path)));
    else
        box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
               "eingeschaltet werden.\nSie haben die Synchronisation bereits für ein anderes "
               "Dokument gleichen Namens eingeschaltet\n( %2 )\nSchalten Sie die vorhandene "
               "Synchronisation aus und versuchen Sie es erneut.")
                .arg(native(path), native(listed)));
    return false;
}

// Without a save the file goes as it was last saved, and the edits stay
// unsaved in the open document, still to be asked about.
bool KVXDropboxSync::saveEditsBeforeStart(const QString &path, qint64 megabytes,
                                          KVXMessage::User &shown)
{
    if (!m_user.documentHasUnsavedWork())
        return true;
    const QString title = tr("Dropbox Synchronisation");
    if (box(QMessageBox::Question, tr("Dokument geändert"),
            tr("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"),
            QMessageBox::Save | QMessageBox::Cancel)
        != QMessageBox::Save)
        return true;
    std::optional<KVXMessage::Busy> saving;
    if (megabytes > LargeFileMegabytes)
        saving.emplace(shown, KVXMessage::BusyNotice(title, tr("Das Dokument wird gespeichert.")));
    const KVXDocument::SaveResult saved = m_user.saveDocument(User::Save::WithEdits, QString());
    if (saved == KVXDocument::Saved)
        return true;
    saving.reset();
    if (saved == KVXDocument::SaveFailed)
        box(QMessageBox::Critical, title,
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\nDie "
               "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
               "eingeschaltet werden.\n")
                .arg(native(path)));
    return false;
}

bool KVXDropboxSync::copyIntoDropbox(const QString &path, const QString &dropboxPath,
                                     const QString &appFolder, qint64 megabytes,
                                     KVXMessage::User &shown)
{
    KVXMessage::Busy copying(
        shown,
        megabytes > LargeFileMegabytes ? KVXMessage::BusyNotice(
            tr("Dropbox Synchronisation"), tr("Das Dokument wird in den Dropbox-Ordner kopiert."))
                                       : KVXMessage::BusyNotice());
    const KVXFileCopy::Outcome outcome = KVXFileCopy::copyNew(path, dropboxPath);
    copying.release();
    if (outcome.ok)
        return true;
    box(QMessageBox::Critical, tr("Dateifehler"),
        tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
                .arg(QFileInfo(path).fileName(), native(appFolder))
            + KVXDropboxNotice::fileErrorText(outcome));
    return false;
}

void KVXDropboxSync::tellStarted(qint64 megabytes)
{
    QString done = tr("Das Dokument wird jetzt im Hintergrund von der Dropbox-Software "
                      "hochgeladen.\n");
    if (megabytes > LargeFileMegabytes)
        done += tr("Dieser Vorgang kann mehrere Minuten dauern (Dateigröße: %1 MB)\n")
                    .arg(megabytes);
    done += tr("Anschließend steht das Dokument zur Bearbeitung auf dem Mobilgerät zur "
               "Verfügung.\n");
    box(QMessageBox::Information, tr("Dropbox Synchronisation"), done);
}

bool KVXDropboxSync::stop()
{
    if (!confirmStop())
        return false;
    const QString path = m_user.documentPath();
    if (path.isEmpty() || !isSyncFile(path)) {
        box(QMessageBox::Information, tr("Dropbox Synchronisation"),
            tr("Synchronisation ist für dieses Dokument nicht eingeschaltet."));
        return true;
    }
    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return false;
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir())
        return offerSwitchOffAnyway(path, appFolderMissingText(dropboxFolder));

    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht ausgeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry == KVXFileCopy::Entry::Missing)
        return offerSwitchOffAnyway(path,
                                    tr("Fehler im Dropbox-Ordner:\nDie Datei %1 existiert nicht "
                                       "im Dropbox-Ordner\n %2.")
                                        .arg(QFileInfo(path).fileName(), native(appFolder)));
    // A document listed with its Dropbox copy as its own file (an older
    // version took one over into the app folder itself) has no other copy.
    if (KVXFileState::at(path).isSameFileAs(KVXFileState::at(dropboxPath))) {
        stopForOnlyCopy(path);
        return true;
    }
    // Asked as the synchronisation asks it: a copy changed within the last
    // synchronisation's second is the newer one.
    if (m_list.syncTime(path, path).olderThan(m_list.syncTime(path, dropboxPath))
        && !takeNewerDropboxVersion(path, dropboxPath))
        return false;
    return removeDropboxCopy(path, dropboxPath);
}

bool KVXDropboxSync::confirmStop()
{
    return box(QMessageBox::Information, tr("Dropbox Synchronisation"),
               tr("Mit dem Ausschalten der Synchronisation über Dropbox steht das Dokument nicht "
                  "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) "
                  "zur Verfügung.\n\nVorgang fortsetzen?"),
               QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

// The Dropbox copy cannot be reached: the user may switch off all the same.
bool KVXDropboxSync::offerSwitchOffAnyway(const QString &path, const QString &problem)
{
    if (box(QMessageBox::Critical, tr("Dropbox Fehler"),
            problem + tr("\n\nSynchronisation trotzdem ausschalten?"),
            QMessageBox::Yes | QMessageBox::No,
            { { QMessageBox::Yes, tr("Synchronisation ausschalten") },
              { QMessageBox::No, tr("Abbrechen") } })
        != QMessageBox::Yes)
        return false;
    removeSyncFile(path);
    tellSwitchedOff();
    return true;
}

void KVXDropboxSync::tellSwitchedOff()
{
    box(QMessageBox::Information, tr("Dropbox Synchronisation"),
        tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument steht nicht "
           "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
           "Verfügung."));
}

void KVXDropboxSync::stopForOnlyCopy(const QString &path)
{
    removeSyncFile(path);
    box(QMessageBox::Information, tr("Dropbox Synchronisation"),
        tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument\n%1\nliegt "
           "selbst im Dropbox-Ordner und ist seine einzige Kopie; es wurde nicht gelöscht.\n"
           "Kopieren Sie es in einen lokalen Ordner, bevor Sie es aus dem Dropbox-Ordner "
           "entfernen.")
            .arg(native(path)));
}

// The Dropbox copy is newer: it becomes the document, unless the user keeps
// edits made meanwhile. False when the user cancelled or a step failed.
bool KVXDropboxSync::takeNewerDropboxVersion(const QString &path, const QString &dropboxPath)
{
    if (m_user.documentHasUnsavedWork()) {
        const QMessageBox::StandardButton answer
            = box(QMessageBox::Critical, tr("Dropbox Konflikt"),
                  tr("Sie haben Änderungen am Dokument vorgenommen, obwohl Änderungen vom "
                     "Mobilgerät zur Synchronisation anstehen.\n\nVorgang fortsetzen?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  { { QMessageBox::Yes, tr("aktuelle Änderungen verwerfen") },
                    { QMessageBox::No, tr("Änderungen des Mobilgeräts verwerfen") },
                    { QMessageBox::Cancel, tr("Abbrechen") } },
                  QMessageBox::Cancel);
        if (answer == QMessageBox::No)
            return saveEditsOverDropboxVersion(path);
        if (answer != QMessageBox::Yes)
            return false;
    }
    return replaceWithDropboxVersion(path, dropboxPath);
}

// The user's edits win over the Dropbox version; saved now or later, as the
// user chooses.
bool KVXDropboxSync::saveEditsOverDropboxVersion(const QString &path)
{
    if (box(QMessageBox::Question, tr("Dokument geändert"),
            tr("Möchten Sie die Änderungen jetzt speichern?"), QMessageBox::Yes | QMessageBox::No,
            { { QMessageBox::Yes, tr("Änderungen jetzt speichern") },
              { QMessageBox::No, tr("Änderungen später speichern") } })
        != QMessageBox::Yes)
        return true;
    const KVXDocument::SaveResult saved = m_user.saveDocument(User::Save::WithEdits, QString());
    if (saved == KVXDocument::SaveFailed)
        box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\n"
               "Die Synchronisation über Dropbox konnte für das Dokument\n"
               "%1\nnicht ausgeschaltet werden.\n")
                .arg(native(path)));
    return saved == KVXDocument::Saved;
}

bool KVXDropboxSync::replaceWithDropboxVersion(const QString &path, const QString &dropboxPath)
{
    const QString title = tr("Dropbox Synchronisation");
    if (!m_user.closeDocument()) {
        box(QMessageBox::Critical, title,
            tr("Fehler beim Schließen des Dokuments.\nDie Synchronisation über Dropbox "
               "konnte für das Dokument\n%1\nnicht ausgeschaltet werden.\n")
                .arg(native(path)));
        return false;
    }
    if (copyFromDropbox(dropboxPath, path, false) != Download::Copied)
        return false;
    if (!m_user.reopenDocument(path)) {
        box(QMessageBox::Critical, tr("Fehler"),
            tr("Beim Öffnen des Dokuments ist ein Fehler aufgetreten!\nDie "
               "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
               "ausgeschaltet werden.\n")
                .arg(native(path)));
        return false;
    }
    return true;
}

// The Dropbox copy goes only when the local document can stand for it; the
// document leaves the list either way.
bool KVXDropboxSync::removeDropboxCopy(const QString &path, const QString &dropboxPath)
{
    const QStringList findings = KVXDocument::wholeDocumentFindings(path);
    if (!findings.isEmpty()) {
        removeSyncFile(path);
        box(QMessageBox::Warning, tr("Dropbox Synchronisation"),
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDie Dropbox-Datei\n%1\n"
               "wurde nicht gelöscht, da das lokale Dokument\n%2\nunvollständig oder beschädigt "
               "ist.\n\n")
                    .arg(native(dropboxPath), native(path))
                + KVXDropboxNotice::findingsText(findings));
        return true;
    }
    std::optional<KVXMessage::Busy> cursor(std::in_place, nullptr, KVXMessage::BusyNotice::Lazily);
    const bool removed = QFile::remove(dropboxPath);
    cursor.reset();
    if (!removed)
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
               "löschen.")
                .arg(native(dropboxPath)));
    removeSyncFile(path);
    tellSwitchedOff();
    return true;
}
