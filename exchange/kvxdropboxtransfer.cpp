#include "exchange/kvxdropboxtransfer.h"

#include "document/kvxbackupturnover.h"
#include "document/kvxbackupwarning.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "document/kvxleftworkingcopy.h"
#include "document/kvxworkingcopyfiles.h"
#include "exchange/kvxdropboxfiles.h"
#include "exchange/kvxdropboxnotice.h"
#include "exchange/kvxsyncfilelist.h"
#include "platform/kvxfilestate.h"
#include "platform/kvxownnames.h"

#include <QFile>
#include <QFileInfo>

using KVXDropboxFiles::copyTime;
using CopyTime = KVXFileState::CopyTime;
using KVXDropboxFiles::dropboxCopyOf;
using KVXDropboxFiles::native;

namespace {

// The state of a file as a failed upload remembers it: a copy replaced or
// written anew since then differs.
QByteArray copyState(const QString &path)
{
    return KVXFileState::at(path).text(KVXFileState::Stored::FailedUpload);
}

// Gives the local file a modification time later than every time a conflict
// involved. Its upload and the recorded last synchronisation carry that time,
// so another PC finds the Dropbox copy newer than its own last
// synchronisation and takes it, instead of finding it older and deciding the
// conflict once more, the other way.

} // namespace

KVXDropboxTransfer::KVXDropboxTransfer(KVXDropboxUser &user, KVXSyncFileList &list)
    : m_user(user)
    , m_list(list)
{
}

bool KVXDropboxTransfer::switchesOff(SyncResult result)
{
    return result == SyncResult::DropboxCopyMissing || result == SyncResult::LocalFileMissing
        || result == SyncResult::BothMissing || result == SyncResult::NoLastSync;
}

QMessageBox::StandardButton
KVXDropboxTransfer::box(QMessageBox::Icon icon, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons,
                        const QMap<QMessageBox::StandardButton, QString> &buttonTexts,
                        QMessageBox::StandardButton defaultButton)
{
    return KVXDropboxNotice::box(m_user, icon, title, text, buttons, buttonTexts, defaultButton);
}

// --- copies ---------------------------------------------------------------------

KVXDropboxTransfer::Upload KVXDropboxTransfer::copyToDropbox(const QString &localPath,
                                                             const QString &dropboxPath, bool quiet,
                                                             QString *failure)
{
    KVXDropboxCopyRun run(m_user, quiet, localPath, failure);
    const QString fileName = QFileInfo(localPath).fileName();
    const QString folder = native(QFileInfo(dropboxPath).absolutePath());
    const QString failedText = tr("Kopieren des Dokuments %1 in den Dropbox Ordner\n%2\n"
                                  "fehlgeschlagen.\n\n")
                                   .arg(fileName, folder);
    run.showProgress(
        tr("Das Dokument %1 wird in den Dropbox Ordner\n%2\nkopiert.").arg(fileName, folder));

    // Only a plain file is ever replaced in the app folder: a link there
    // could lead the copy anywhere.
    if (KVXFileCopy::entryAt(dropboxPath) == KVXFileCopy::Entry::Other)
        return run.fail(Upload::NotAPlainFile,
                        failedText
                            + tr("Im Dropbox-Ordner liegt unter diesem Namen keine gewöhnliche "
                                 "Datei."));
    // The shared copy is what a mobile device or a new PC fetches: a damaged
    // local file never takes its place.
    const QStringList findings = KVXDocument::wholeDocumentFindings(localPath);
    if (!findings.isEmpty())
        return run.fail(Upload::NotWholeDocument,
                        tr("Das lokale Dokument\n%1\nist unvollständig oder beschädigt und wird "
                           "nicht in den Dropbox-Ordner kopiert; die Dropbox-Datei\n%2\nbleibt "
                           "unverändert.\n\n")
                                .arg(native(localPath), native(dropboxPath))
                            + KVXDropboxNotice::findingsText(findings),
                        tr("Fehler Dropbox Synchronisation"));
    // Copies compare in whole seconds. An upload whose time is not later than
    // the copy it replaces, or than the last synchronisation, would look
    // unchanged to every other device, which would then overwrite it.
    if (KVXFileCopy::entryAt(dropboxPath) == KVXFileCopy::Entry::RegularFile) {
        const CopyTime latest = CopyTime::latestOf(
            { m_list.syncTime(localPath, dropboxPath), m_list.lastSyncCopyTime(localPath) });
        if (latest.isValid() && !copyTime(localPath).newerThan(latest))
            KVXFileState::setCopyTimeNewerThan(localPath, latest);
    }
    const KVXFileCopy::Outcome outcome = KVXFileCopy::replace(localPath, dropboxPath);
    if (!outcome.ok)
        return run.fail(Upload::Failed, failedText + KVXDropboxNotice::fileErrorText(outcome));
    run.end();
    m_list.setLastSyncTime(localPath);
    return Upload::Copied;
}

KVXDropboxTransfer::Download KVXDropboxTransfer::copyFromDropbox(const QString &dropboxPath,
                                                                 const QString &localPath,
                                                                 bool quiet, QString *failure)
{
    KVXDropboxCopyRun run(m_user, quiet, dropboxPath, failure);
    const QString fileName = QFileInfo(dropboxPath).fileName();
    const QString folder = native(QFileInfo(localPath).absolutePath());
    const QString failedText
        = tr("Kopieren des Dokuments %1 in den Ordner\n%2\nfehlgeschlagen.\n\n")
              .arg(fileName, folder);
    run.showProgress(tr("Das Dokument %1 wird in den Ordner\n%2\nkopiert.").arg(fileName, folder));

    if (KVXFileCopy::entryAt(dropboxPath) != KVXFileCopy::Entry::RegularFile)
        return run.fail(Download::NotReplaced,
                        failedText
                            + tr("Im Dropbox-Ordner liegt unter diesem Namen keine gewöhnliche "
                                 "Datei."));
    // A copy the Dropbox client has not finished, or one cut short on the
    // way, must never take the place of the intact document. Checked before
    // the backups turn over, and once more as written, since the client may
    // replace the file in between.
    const QString damagedText = failedText
        + tr("Die Dropbox-Datei\n%1\nist unvollständig oder beschädigt (zum Beispiel, weil "
             "die Dropbox-Software sie noch nicht vollständig übertragen hat). Sie wird nicht "
             "übernommen; das lokale Dokument bleibt unverändert.")
              .arg(native(dropboxPath));
    const QStringList findings = KVXDocument::wholeDocumentFindings(dropboxPath);
    if (!findings.isEmpty())
        return run.fail(Download::NotReplaced,
                        damagedText + QStringLiteral("\n\n")
                            + KVXDropboxNotice::findingsText(findings));

    // Open anywhere means its working copy is locked. A working copy nobody
    // holds would be taken up again in place of the new file at the next
    // open; it may hold the work of a run that ended without saving, so it
    // is set aside beside the document, not deleted.
    const KVXLeftWorkingCopy::Result left = KVXLeftWorkingCopy::setAside(localPath);
    if (left.outcome == KVXLeftWorkingCopy::Outcome::InUse)
        return run.fail(Download::DocumentOpen,
                        failedText + tr("Die Zieldatei ist momentan zur Bearbeitung geöffnet."));
    if (left.outcome == KVXLeftWorkingCopy::Outcome::Failed)
        return run.fail(Download::DocumentOpen,
                        failedText
                            + KVXDropboxNotice::leftCopyStaysText(
                                localPath + KVXWorkingCopyFiles::WorkingCopySuffix));
    // Where the work was set aside is told with the outcome, in one
    // message: that the document was replaced only once it was.
    QString asideNote;
    if (left.outcome == KVXLeftWorkingCopy::Outcome::SetAside && left.notOurs)
        asideNote = KVXDropboxNotice::leftCopyNotOursText(
            localPath + KVXWorkingCopyFiles::WorkingCopySuffix, left.aside);
    else if (left.outcome == KVXLeftWorkingCopy::Outcome::SetAside)
        asideNote = tr("Zum Dokument\n%1\ngab es nicht gespeicherte Änderungen (eine Working "
                       "Copy, zum Beispiel nach einem Absturz des Programms), und im "
                       "Dropbox-Ordner liegt eine neuere Fassung.\nDie Änderungen wurden nicht "
                       "verworfen, sondern unter\n%2\nbeiseitegelegt. Öffnen Sie diese Datei, "
                       "um sie zu übernehmen.\n")
                        .arg(native(localPath), native(left.aside));
    const auto failed = [&run, &asideNote](Download result, const QString &text) {
        return run.fail(result,
                        asideNote.isEmpty() ? text
                                            : text + QStringLiteral("\n\n") + asideNote
                                + tr("Das Dokument wurde nicht ersetzt."));
    };

    const int generations = KVXDocument::backupGenerations();
    if (generations > 0) {
        // The same turn-over as a save: nothing under a backup name that is
        // no plain file (a link, a FIFO) is written, renamed or removed.
        const KVXBackupTurnOver::BackupRotation rotation
            = KVXBackupTurnOver::rotate(KVXBackupTurnOver::documentBackups(localPath), generations);
        // What the turn-over may not remove (another account's file, one it
        // cannot set aside) stays, as at a save, and so does the document.
        if (!rotation.removeFailed.isEmpty())
            return failed(Download::OldestBackupStays,
                          tr("Löschen der Backup-Datei\n%1\n fehlgeschlagen.\n\n")
                                  .arg(native(rotation.removeFailed))
                              + KVXDropboxNotice::fileErrorText(
                                  { false, QFileDevice::RemoveError,
                                    qt_error_string(rotation.removeError), false }));
        const QString newest = KVXBackupTurnOver::backupName(localPath, 0);
        if (rotation.generations == 0)
            return failed(
                Download::NoBackup,
                tr("Erstellen der Backup-Datei\n%1\n fehlgeschlagen.\n\n").arg(native(newest))
                    + tr("Unter dem Namen\n%1\nliegt keine gewöhnliche Datei "
                         "(zum Beispiel eine Verknüpfung).")
                          .arg(native(rotation.notPlain)));
        if (!KVXBackupTurnOver::writeNewestBackup(localPath)) {
            // Tried once more only to learn why, which the first try keeps to itself.
            const KVXFileCopy::Outcome again = KVXFileCopy::copyNew(localPath, newest);
            if (!again.ok)
                return failed(
                    Download::NoBackup,
                    tr("Erstellen der Backup-Datei\n%1\n fehlgeschlagen.\n\n").arg(native(newest))
                        + KVXDropboxNotice::fileErrorText(again));
        }
        if (!rotation.notPlain.isEmpty() && !quiet)
            box(QMessageBox::Warning, tr("Datei-Warnung"),
                kvxNotPlainBackupText(rotation.notPlain));
    }

    // The local file is replaced in one step, never deleted first: a copy
    // that fails leaves the document as it was.
    const KVXFileCopy::Outcome outcome
        = KVXFileCopy::replace(dropboxPath, localPath, &KVXDropboxFiles::isWholeCopy);
    if (outcome.refused)
        return failed(Download::NotReplaced, damagedText);
    if (!outcome.ok)
        return failed(Download::NotReplaced, failedText + KVXDropboxNotice::fileErrorText(outcome));
    m_list.setLastSyncTime(localPath);
    run.end();
    if (!asideNote.isEmpty() && !quiet)
        box(QMessageBox::Warning, tr("Dropbox Konflikt"),
            asideNote + tr("Das Dokument wurde durch die Dropbox-Datei ersetzt."));
    return Download::Copied;
}

QString KVXDropboxTransfer::backupFileName(const QString &folder, const QString &fileName)
{
    return freeName(folder, fileName, KVXOwnNames::KeptCopy::DropboxBackup);
}

QString KVXDropboxTransfer::ownVersionFileName(const QString &folder, const QString &fileName)
{
    return freeName(folder, fileName, KVXOwnNames::KeptCopy::LocalBackup);
}

QString KVXDropboxTransfer::freeName(const QString &folder, const QString &fileName,
                                     KVXOwnNames::KeptCopy copy)
{
    return native(KVXOwnNames::keptCopyName(folder, fileName, copy, [](const QString &path) {
        return KVXFileCopy::entryAt(path) == KVXFileCopy::Entry::Missing;
    }));
}

// --- synchronisation runs ----------------------------------------------------------

int KVXDropboxTransfer::checkFilesExist(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return 0;
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const KVXFileCopy::Entry dropboxEntry = KVXFileCopy::entryAt(dropboxPath);
    if (dropboxEntry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Die Datei\n%1\nkonnte nicht synchronisiert werden.\nIm Dropbox-Ordner liegt "
               "unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(localPath), native(dropboxPath)));
        return 4;
    }
    const bool localExists = QFileInfo(localPath).isFile();
    const bool dropboxExists = dropboxEntry == KVXFileCopy::Entry::RegularFile;
    if (localExists && dropboxExists)
        return 0;
    if (localExists) {
        box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
            tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die "
               "Dropbox-Datei nicht existiert, wird die Dropbox-Synchronisation für diese Datei "
               "ausgeschaltet.")
                .arg(native(localPath)));
        return 1;
    }
    if (dropboxExists) {
        if (box(QMessageBox::Warning, tr("Dropbox Synchronisation"),
                tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die "
                   "Datei nicht existiert, wird die Dropbox-Synchronisation für diese Datei "
                   "ausgeschaltet.\n\nSoll die zugehörige Dropbox-Datei gelöscht werden?")
                    .arg(native(localPath)),
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Dropbox-Datei löschen") },
                  { QMessageBox::No, tr("Dropbox-Datei behalten") } },
                QMessageBox::No)
                == QMessageBox::Yes
            && !QFile::remove(dropboxPath))
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
                   "löschen.")
                    .arg(native(dropboxPath)));
        return 2;
    }
    box(QMessageBox::Critical, tr("Dropbox Synchronisation"),
        tr("Für die Datei\n%1\nist die Dropbox-Synchronisation eingeschaltet.\nDa die Datei "
           "nicht existiert, wird die Dropbox-Synchronisation für diese Datei ausgeschaltet.")
            .arg(native(localPath)));
    return 3;
}

int KVXDropboxTransfer::checkConflict(const QString &localPath, const QString &appFolder)
{
    if (localPath.isEmpty())
        return -1;
    switch (checkFilesExist(localPath, appFolder)) {
    case 1:
        return 1;
    case 2:
        return -3;
    case 3:
        return -4;
    case 4:
        return -8;
    default:
        break;
    }
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const CopyTime localTime = m_list.syncTime(localPath, localPath);
    const CopyTime dropboxTime = m_list.syncTime(localPath, dropboxPath);
    const CopyTime lastSync = m_list.lastSyncCopyTime(localPath);
    if (!lastSync.isValid()) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            tr("Die Datei\n%1\nkonnte nicht synchronisiert werden, da kein Datum der letzten "
               "Synchronisation existiert.\nDie Dropbox-Synchronisation wird für diese Datei "
               "ausgeschaltet.")
                .arg(native(localPath)));
        return -7;
    }

    QString reason;
    if (localTime.olderThan(lastSync))
        reason = tr("Das Datum der Datei\n%1\nist älter als bei der letzten Synchronisation.\n"
                    "(Mögliche Ursache: eine Backup-Datei wurde wiederhergestellt.)\n")
                     .arg(native(localPath));
    else if (dropboxTime.olderThan(lastSync))
        reason = tr("Das Datum der Dropbox-Datei\n%1\nist älter als bei der letzten "
                    "Synchronisation.\n(Es wurde eine alte Dateiversion hochgeladen.)\n")
                     .arg(native(dropboxPath));
    else if (localTime.newerThan(lastSync) && dropboxTime.newerThan(lastSync))
        reason = tr("Sowohl die lokale Datei\n%1\nals auch die Dropbox-Datei\n%2\nwurden seit "
                    "der letzten Synchronisation geändert.\n")
                     .arg(native(localPath), native(dropboxPath));
    if (reason.isEmpty())
        return 0;

    // The local file wins only when it is a whole document; the upload
    // would refuse it after the Dropbox copy was set aside for nothing.
    const QStringList findings = KVXDocument::wholeDocumentFindings(localPath);
    if (!findings.isEmpty()) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            tr("Das lokale Dokument\n%1\nist unvollständig oder beschädigt und wird nicht in den "
               "Dropbox-Ordner kopiert; die Dropbox-Datei\n%2\nbleibt unverändert.\n\n")
                    .arg(native(localPath), native(dropboxPath))
                + KVXDropboxNotice::findingsText(findings));
        return -6;
    }

    // The Dropbox copy is already kept beside the document from a run whose
    // upload the Dropbox folder refused (one the user cannot write to):
    // another copy of it, and the conflict box once more at every run, would
    // tell nothing new. Only the upload is tried again. A kept copy the user
    // removed meanwhile is made again first.
    const QString absolute = QFileInfo(localPath).absoluteFilePath();
    const KVXSyncFileList::FailedUpload failed = m_list.failedUpload(absolute);
    if (!failed.dropboxState.isEmpty() && failed.dropboxState == copyState(dropboxPath)
        && KVXFileCopy::entryAt(failed.backup) == KVXFileCopy::Entry::RegularFile) {
        const QString kept = failed.backup;
        if (copyToDropbox(localPath, dropboxPath, true) == Upload::Copied)
            return 2;
        if (!m_unwritableTold) {
            m_unwritableTold = true;
            box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
                tr("Das Dokument\n%1\nkann nicht in den Dropbox-Ordner\n%2\nkopiert werden: in "
                   "den Ordner kann nicht geschrieben werden (zum Beispiel, weil er "
                   "schreibgeschützt ist).\nDie Dropbox-Datei wurde bereits beim ersten Versuch "
                   "unter\n%3\ngesichert; es wird keine weitere Kopie angelegt. Das lokale "
                   "Dokument bleibt unverändert.\nSorgen Sie dafür, dass in den Dropbox-Ordner "
                   "geschrieben werden kann; die Synchronisation wird bei jedem Programmstart "
                   "erneut versucht.")
                    .arg(native(localPath), native(QFileInfo(dropboxPath).absolutePath()),
                         native(kept)));
        }
        // The upload may have given the local file a later time: the state
        // the next run compares with stays that of the Dropbox copy.
        return -6;
    }

    // The local file always wins; the Dropbox copy is kept beside it. What
    // became of both is told once it happened, in one message.
    const QString backup
        = backupFileName(QFileInfo(localPath).absolutePath(), QFileInfo(localPath).fileName());
    const QString conflict = tr("Es ist ein Datei-Konflikt entstanden:\n\n") + reason;
    if (!KVXFileCopy::copyNew(dropboxPath, backup).ok) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            conflict
                + tr("\nDateifehler!\nBackup der Dropbox-Datei ist fehlgeschlagen.\nDie Dropbox "
                     "Synchronisation wurde abgebrochen."));
        return -5;
    }
    KVXFileState::setCopyTimeNewerThan(localPath,
                                       CopyTime::latestOf({ localTime, dropboxTime, lastSync }));
    QString why;
    if (copyToDropbox(localPath, dropboxPath, false, &why) == Upload::Copied) {
        box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
            conflict
                + tr("\nDie Dropbox-Datei wurde durch die lokale Datei ersetzt.\nEin Backup der "
                     "Dropbox-Datei finden Sie unter\n%1")
                      .arg(backup));
        return 2;
    }
    box(QMessageBox::Critical, tr("Fehler Dropbox Synchronisation"),
        conflict
            + tr("\nEin Backup der Dropbox-Datei finden Sie unter\n%1\nDie Dropbox-Datei wurde "
                 "nicht durch die lokale Datei ersetzt; das lokale Dokument bleibt "
                 "unverändert.\n\n")
                  .arg(backup)
            + why);
    // The Dropbox copy is safe beside the document; remembered, so that the
    // next run does not keep it once more while nothing changed.
    const QByteArray state = copyState(dropboxPath);
    if (!state.isEmpty())
        m_list.rememberFailedUpload(absolute, { state, backup });
    return -6;
}

KVXDropboxTransfer::SyncResult KVXDropboxTransfer::syncFile(const QString &localPath,
                                                            const QString &appFolder)
{
    if (localPath.isEmpty())
        return SyncResult::InStep;
    KVXFileCopy::removeStaleTemporaries(localPath);
    KVXFileCopy::removeStaleTemporaries(dropboxCopyOf(appFolder, localPath));
    switch (checkConflict(localPath, appFolder)) {
    case 1:
        return SyncResult::DropboxCopyMissing;
    case 2:
        return SyncResult::ConflictResolved;
    case -7:
        return SyncResult::NoLastSync;
    case -6:
    case -5:
        return SyncResult::ConflictBackupFailed;
    case -4:
        return SyncResult::BothMissing;
    case -3:
        return SyncResult::LocalFileMissing;
    case -1:
        return SyncResult::InStep;
    case -8:
        // Something other than a file under the document's name: nothing is
        // touched and the document stays listed for when it is cleared up.
        return SyncResult::NotAPlainFile;
    default:
        break;
    }
    const QString dropboxPath = dropboxCopyOf(appFolder, localPath);
    const CopyTime localTime = m_list.syncTime(localPath, localPath);
    const CopyTime dropboxTime = m_list.syncTime(localPath, dropboxPath);
    if (!localTime.isValid() || !dropboxTime.isValid() || localTime.sameAs(dropboxTime))
        return SyncResult::InStep;
    if (localTime.newerThan(dropboxTime))
        return copyToDropbox(localPath, dropboxPath, false) == Upload::Copied
            ? SyncResult::Uploaded
            : SyncResult::UploadFailed;
    return copyFromDropbox(dropboxPath, localPath, false) == Download::Copied
        ? SyncResult::Downloaded
        : SyncResult::DownloadFailed;
}
