// Switching synchronisation on and off for one document: the open one, or
// one another device put into the app folder.

#include "exchange/kvxdropboxsync.h"

#include "core/scopedoverridecursor.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "document/kvxleftworkingcopy.h"
#include "exchange/kvxdropboxfiles.h"
#include "exchange/kvxdropboxnotice.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

using KVXDropboxFiles::dropboxCopyOf;
using KVXDropboxFiles::fileTime;
using KVXDropboxFiles::LargeFileMegabytes;
using KVXDropboxFiles::native;
using KVXDropboxFiles::sizeInMegabytes;

namespace {

// Two names of one file (the same name, a link, a folder reached twice).
bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

} // namespace

// --- a document from another device ---------------------------------------------------

void KVXDropboxSync::takeOverNewDocument()
{
    const QString title = tr("Dropbox Synchronisation");
    const QString appFolderName = KVXDropboxSync::appFolderName();

    if (box(QMessageBox::Information, title,
            tr("Um die Dropbox-Synchronisation für ein auf dem Mobilgerät neu erstelltes "
               "Dokument einzuschalten, muss das Dokument im Ihrem Dropbox-Ordner (Unterordner "
               "%1) liegen.\nDas Dokument wird in einen lokalen Ordner kopiert und steht dort "
               "zur Bearbeitung zur Verfügung.\nBearbeiten Sie immer die Datei in diesem Ordner "
               "und nie im Dropbox-Ordner!\nStellen Sie sicher, dass das Dokument nie "
               "gleichzeitig auf beiden Geräten bearbeitet wird, da sonst ein Konflikt "
               "auftritt.\n\nVorgang fortsetzen?")
                .arg(appFolderName),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;

    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return;
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir()) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            appFolderMissingText(dropboxFolder) + tr("\nDer Vorgang wird abgebrochen."));
        return;
    }

    box(QMessageBox::Information, title,
        tr("Wählen Sie im folgenden Dialog die neue Datei in Ihrem Dropbox-Ordner aus.\n"));
    const QString source = m_user.chooseDropboxDocument(appFolder);
    if (source.isEmpty())
        return;
    const QFileInfo sourceInfo(source);
    const QString fileName = sourceInfo.fileName();

    if (isSyncFile(source)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return;
    }
    // Only a plain file is a document another device left there; a link could
    // point anywhere on this PC.
    if (KVXFileCopy::entryAt(source) != KVXFileCopy::Entry::RegularFile) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("%1 ist keine gewöhnliche Datei und kann nicht übernommen werden.")
                .arg(native(source)));
        return;
    }

    box(QMessageBox::Information, title,
        tr("Wählen Sie im folgenden Dialog den Ordner, in dem Sie das Dokument bearbeiten und "
           "speichern wollen.\n"));
    QString folder = m_user.chooseTakeOverFolder();
    if (folder.isEmpty())
        return;
    QString target = native(folder + QLatin1Char('/') + fileName);

    bool replace = false;
    while (KVXFileCopy::entryAt(target) != KVXFileCopy::Entry::Missing) {
        // The app folder itself, or a way into it: replacing the file by
        // itself would list the Dropbox copy as its own local document, which
        // switching off would then delete, the only copy there is.
        if (sameFile(source, target)) {
            box(QMessageBox::Critical, title,
                tr("Das Dokument kann nicht übernommen werden:\n%1\nist die Datei im "
                   "Dropbox-Ordner selbst.\nWählen Sie einen lokalen Ordner außerhalb des "
                   "Dropbox-Ordners.")
                    .arg(target));
            return;
        }
        KVXMessage::Request request;
        request.icon = QMessageBox::Warning;
        request.title = title;
        request.text = tr("%1 besteht bereits.\n").arg(target);
        request.textFormat = Qt::PlainText;
        request.buttons = QMessageBox::Ok | QMessageBox::Open | QMessageBox::No;
        request.buttonTexts.insert(QMessageBox::Ok, tr("Datei ersetzen"));
        request.buttonTexts.insert(QMessageBox::Open, tr("Anderen Ordner wählen"));
        request.buttonTexts.insert(QMessageBox::No, tr("Abbrechen"));
        const QMessageBox::StandardButton answer = m_user.message(request);
        if (answer == QMessageBox::Ok) {
            replace = true;
            break;
        }
        if (answer != QMessageBox::Open)
            return;
        folder = m_user.chooseTakeOverFolder();
        if (folder.isEmpty())
            return;
        target = native(folder + QLatin1Char('/') + fileName);
    }

    const QString nativeFolder = native(folder);
    const QString failedText
        = tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
              .arg(fileName, nativeFolder);
    KVXDropboxCopyRun run(m_user, false, source);
    run.showProgress(
        tr("Das Dokument %1 wird in den Ordner\n %2\n kopiert.").arg(fileName, nativeFolder));

    // Only a whole document is taken over, into a free folder as over a
    // file: a copy cut short or empty would be listed and then fail to open.
    // Checked before anything beside the target is moved, and once more on
    // the copy as written.
    const QString damagedText = failedText
        + tr("Die Datei\n%1\nist unvollständig oder beschädigt (zum Beispiel, weil die "
             "Dropbox-Software sie noch nicht vollständig übertragen hat) und wird nicht "
             "übernommen.")
              .arg(native(source));
    const QString openText = failedText + tr("Das Dokument ist momentan zur Bearbeitung geöffnet.");
    if (KVXDocument::isOpenAnywhere(target)) {
        run.fail(0, openText, tr("Fehler"));
        return;
    }
    const QStringList findings = KVXDocument::wholeDocumentFindings(source);
    if (!findings.isEmpty()) {
        run.fail(0,
                 damagedText + QStringLiteral("\n\n") + KVXDropboxNotice::findingsText(findings));
        return;
    }

    // Opening a document takes up a whole working copy in place of its file:
    // one that a crash or a deleted document of this name left behind would
    // bring old content back over the file taken over. It may hold the only
    // copy of that run's work, so it is set aside beside the target, as a
    // download sets it aside, never deleted. One in use means the document
    // is open. Checked also for a free target, where only a left working
    // copy can stand.
    const KVXLeftWorkingCopy::Result left = KVXLeftWorkingCopy::setAside(target);
    if (left.outcome == KVXLeftWorkingCopy::Outcome::InUse) {
        run.fail(0, openText, tr("Fehler"));
        return;
    }
    if (left.outcome == KVXLeftWorkingCopy::Outcome::Failed) {
        run.fail(
            0,
            failedText
                + KVXDropboxNotice::leftCopyStaysText(target + QStringLiteral(".workingcopy")));
        return;
    }
    if (left.outcome == KVXLeftWorkingCopy::Outcome::SetAside)
        box(QMessageBox::Warning, title,
            (left.notOurs
                 ? KVXDropboxNotice::leftCopyNotOursText(target + QStringLiteral(".workingcopy"),
                                                         left.aside)
                 : tr("Zum Dokument\n%1\ngab es nicht gespeicherte Änderungen (eine Working "
                      "Copy, zum Beispiel nach einem Absturz des Programms).\nDie Änderungen "
                      "wurden nicht verworfen, sondern unter\n%2\nbeiseitegelegt. Öffnen Sie "
                      "diese Datei, um sie zu übernehmen.\n")
                       .arg(target, native(left.aside)))
                + (replace ? tr("Das Dokument wird durch die Datei aus dem Dropbox-Ordner "
                                "ersetzt.")
                           : tr("An seiner Stelle wird die Datei aus dem Dropbox-Ordner "
                                "übernommen.")));

    // Never deleted first: a failed copy leaves the old target as it was. A
    // copy cut short on the way, or one the Dropbox client has not finished,
    // never takes the place of a file there.
    const KVXFileCopy::Outcome copied = replace
        ? KVXFileCopy::replace(source, target, &KVXDocument::isWholeDocument)
        : KVXFileCopy::copyNew(source, target, &KVXDocument::isWholeDocument);
    if (copied.refused) {
        run.fail(0, damagedText);
        return;
    }
    if (!copied.ok) {
        run.fail(0, failedText + KVXDropboxNotice::fileErrorText(copied));
        return;
    }
    run.end();

    // The copy keeps the source's time; the list holds the copy's as it is now.
    addSyncFile(target, QFileInfo(target).lastModified());
    setLastSyncTime(target);
    if (box(QMessageBox::Information, title,
            tr("Das Dokument %1 steht jetzt zur Bearbeitung im Ordner %2 zur Verfügung.\nDie "
               "Synchronisation über Dropbox wurde für das Dokument eingeschaltet.\nWenn die "
               "mobile Bearbeitung des Dokuments dauerhaft nicht mehr erforderlich ist, schalten "
               "Sie die Synchronisation aus, um den Speicherplatz in Ihrer Dropbox "
               "freizugeben.\n\nStellen Sie sicher, dass das Dokument nie gleichzeitig auf "
               "beiden Geräten bearbeitet wird, da sonst ein Konflikt auftritt.\n\nDokument zur "
               "Bearbeitung öffnen?")
                .arg(fileName, nativeFolder),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_user.openTakenDocument(target);
}

// --- switching on and off ----------------------------------------------------------

bool KVXDropboxSync::start()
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
    if (box(QMessageBox::Information, title,
            tr("Mit dem Einschalten der Synchronisation über Dropbox stellen Sie das Dokument "
               "zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung.\nDie Synchronisation erfolgt automatisch über ihren Dropbox-Ordner.\n"
               "Stellen Sie sicher, dass das Dokument nie gleichzeitig auf beiden Geräten "
               "bearbeitet wird, da sonst ein Konflikt auftritt.\nWenn die mobile Bearbeitung "
               "des Dokuments dauerhaft nicht mehr erforderlich ist, schalten Sie die "
               "Synchronisation aus, um den Speicherplatz in Ihrer Dropbox freizugeben.\n\n"
               "Vorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;

    auto saveFailed = [this]() {
        box(QMessageBox::Critical, tr("Fehler"),
            tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!"));
    };
    if (m_user.documentUpgraded()) {
        if (box(QMessageBox::Warning, title,
                tr("Das Dokument wurde mit einer früheren Programmversion erstellt.\nUm das "
                   "Dokument synchronisieren zu können, muss es jetzt im aktuellen Dateiformat "
                   "gespeichert werden.\nSie können das Dokument dann nicht mehr mit füheren "
                   "Programmversionen bearbeiten.\n\nVorgang fortsetzen?"),
                QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return false;
        const KVXDocument::SaveResult saved
            = m_user.saveDocument(User::Save::CurrentFormat, QString());
        if (saved != KVXDocument::Saved) {
            if (saved == KVXDocument::SaveFailed)
                saveFailed();
            return false;
        }
    }

    if (m_user.documentIsNew()) {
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
        if (saved != KVXDocument::Saved) {
            if (saved == KVXDocument::SaveFailed)
                saveFailed();
            return false;
        }
    }

    const QString path = m_user.documentPath();
    if (path.isEmpty()) {
        box(QMessageBox::Critical, tr("Fehler"), tr("Die Dokument-Datei wurde nicht gefunden!"));
        return false;
    }
    if (isSyncFile(path)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument bereits eingeschaltet."));
        return true;
    }
    const QString fileName = QFileInfo(path).fileName();
    // The name travels to other devices and stands on lines of their own in
    // the messages and lists; a line break in it would split it.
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

    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return false;
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir() && !m_user.authorize(appFolder))
        return false;

    const QString dropboxPath = dropboxCopyOf(appFolder, path);
    const KVXFileCopy::Entry entry = KVXFileCopy::entryAt(dropboxPath);
    if (entry == KVXFileCopy::Entry::Other) {
        box(QMessageBox::Critical, tr("Dropbox Fehler"),
            tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht eingeschaltet "
               "werden.\nIm Dropbox-Ordner liegt unter dem Namen\n%2\nkeine gewöhnliche Datei.")
                .arg(native(path), native(dropboxPath)));
        return false;
    }
    if (entry == KVXFileCopy::Entry::RegularFile) {
        const QString listed = findSyncFileContaining(fileName);
        if (listed.isEmpty())
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nEs existiert bereits ein Dokument gleichen Namens im "
                   "Dropbox Ordner, das aus anderer Quelle stammt.")
                    .arg(native(path)));
        else
            box(QMessageBox::Critical, title,
                tr("Die Synchronisation über Dropbox kann für das Dokument\n%1\nnicht "
                   "eingeschaltet werden.\nSie haben die Synchronisation bereits für ein anderes "
                   "Dokument gleichen Namens eingeschaltet\n( %2 )\nSchalten Sie die vorhandene "
                   "Synchronisation aus und versuchen Sie es erneut.")
                    .arg(native(path), native(listed)));
        return false;
    }

    qint64 megabytes = sizeInMegabytes(path);
    KVXDropboxProgressBox progress(m_user.progressParent());
    if (m_user.documentHasUnsavedWork()) {
        const QMessageBox::StandardButton answer
            = box(QMessageBox::Question, tr("Dokument geändert"),
                  tr("Das Dokument wurde geändert. Möchten Sie die Änderungen speichern?"),
                  QMessageBox::Save | QMessageBox::Cancel);
        // Without a save the file goes as it was last saved, and the edits
        // stay unsaved in the open document, still to be asked about.
        if (answer == QMessageBox::Save) {
            if (megabytes > LargeFileMegabytes)
                progress.show(title, tr("Das Dokument wird gespeichert."));
            const KVXDocument::SaveResult saved
                = m_user.saveDocument(User::Save::WithEdits, QString());
            if (saved != KVXDocument::Saved) {
                progress.hide();
                if (saved == KVXDocument::SaveFailed)
                    box(QMessageBox::Critical, title,
                        tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\nDie "
                           "Synchronisation über Dropbox konnte für das Dokument\n%1\nnicht "
                           "eingeschaltet werden.\n")
                            .arg(native(path)));
                return false;
            }
        }
    }

    {
        std::optional<ScopedOverrideCursor> cursor(std::in_place, Qt::WaitCursor);
        if (megabytes > LargeFileMegabytes)
            progress.show(title, tr("Das Dokument wird in den Dropbox-Ordner kopiert."));
        const KVXFileCopy::Outcome outcome = KVXFileCopy::copyNew(path, dropboxPath);
        progress.hide();
        cursor.reset();
        if (!outcome.ok) {
            box(QMessageBox::Critical, tr("Dateifehler"),
                tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
                        .arg(fileName, native(appFolder))
                    + KVXDropboxNotice::fileErrorText(outcome));
            return false;
        }
    }
    addSyncFile(path, fileTime(path));
    // The copy just made is the synchronised state, content and all.
    setLastSyncTime(path);
    QString done = tr("Das Dokument wird jetzt im Hintergrund von der Dropbox-Software "
                      "hochgeladen.\n");
    if (megabytes > LargeFileMegabytes)
        done += tr("Dieser Vorgang kann mehrere Minuten dauern (Dateigröße: %1 MB)\n")
                    .arg(megabytes);
    done += tr("Anschließend steht das Dokument zur Bearbeitung auf dem Mobilgerät zur "
               "Verfügung.\n");
    box(QMessageBox::Information, title, done);
    return true;
}

bool KVXDropboxSync::stop()
{
    const QString title = tr("Dropbox Synchronisation");
    if (box(QMessageBox::Information, title,
            tr("Mit dem Ausschalten der Synchronisation über Dropbox steht das Dokument nicht "
               "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung.\n\nVorgang fortsetzen?"),
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return false;
    const QString path = m_user.documentPath();
    if (path.isEmpty() || !isSyncFile(path)) {
        box(QMessageBox::Information, title,
            tr("Synchronisation ist für dieses Dokument nicht eingeschaltet."));
        return true;
    }
    QString dropboxFolder;
    if (getDropboxFolder(dropboxFolder) != 0)
        return false;

    auto switchedOff = [this, &title]() {
        box(QMessageBox::Information, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument steht nicht "
               "mehr zur Bearbeitung auf einem Mobilgerät (Smartphone, Tablet-PC, Notebook) zur "
               "Verfügung."));
    };
    auto offerSwitchOff = [&](const QString &problem) {
        if (box(QMessageBox::Critical, tr("Dropbox Fehler"),
                problem + tr("\n\nSynchronisation trotzdem ausschalten?"),
                QMessageBox::Yes | QMessageBox::No,
                { { QMessageBox::Yes, tr("Synchronisation ausschalten") },
                  { QMessageBox::No, tr("Abbrechen") } })
            != QMessageBox::Yes)
            return false;
        removeSyncFile(path);
        switchedOff();
        return true;
    };
    const QString appFolder = KVXDropboxSync::appFolder(dropboxFolder);
    if (!QFileInfo(appFolder).isDir())
        return offerSwitchOff(appFolderMissingText(dropboxFolder));
    const QString fileName = QFileInfo(path).fileName();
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
        return offerSwitchOff(tr("Fehler im Dropbox-Ordner:\nDie Datei %1 existiert nicht im "
                                 "Dropbox-Ordner\n %2.")
                                  .arg(fileName, native(appFolder)));
    // A document listed with its Dropbox copy as its own file (an older
    // version took one over into the app folder itself) has no other copy.
    if (sameFile(path, dropboxPath)) {
        removeSyncFile(path);
        box(QMessageBox::Information, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDas Dokument\n%1\nliegt "
               "selbst im Dropbox-Ordner und ist seine einzige Kopie; es wurde nicht gelöscht.\n"
               "Kopieren Sie es in einen lokalen Ordner, bevor Sie es aus dem Dropbox-Ordner "
               "entfernen.")
                .arg(native(path)));
        return true;
    }

    if (fileTime(path) < fileTime(dropboxPath)) {
        bool takeOver = true;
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
            if (answer == QMessageBox::No) {
                takeOver = false;
                if (box(QMessageBox::Question, tr("Dokument geändert"),
                        tr("Möchten Sie die Änderungen jetzt speichern?"),
                        QMessageBox::Yes | QMessageBox::No,
                        { { QMessageBox::Yes, tr("Änderungen jetzt speichern") },
                          { QMessageBox::No, tr("Änderungen später speichern") } })
                    == QMessageBox::Yes) {
                    const KVXDocument::SaveResult saved
                        = m_user.saveDocument(User::Save::WithEdits, QString());
                    if (saved != KVXDocument::Saved) {
                        if (saved == KVXDocument::SaveFailed)
                            box(QMessageBox::Critical, title,
                                tr("Beim Speichern des Dokuments ist ein Fehler aufgetreten!\n"
                                   "Die Synchronisation über Dropbox konnte für das Dokument\n"
                                   "%1\nnicht ausgeschaltet werden.\n")
                                    .arg(native(path)));
                        return false;
                    }
                }
            } else if (answer != QMessageBox::Yes) {
                return false;
            }
        }
        if (takeOver) {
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
        }
    }

    // The Dropbox copy goes only when the local document can stand for it.
    const QStringList findings = KVXDocument::wholeDocumentFindings(path);
    if (!findings.isEmpty()) {
        removeSyncFile(path);
        box(QMessageBox::Warning, title,
            tr("Die Synchronisation über Dropbox wurde ausgeschaltet.\nDie Dropbox-Datei\n%1\n"
               "wurde nicht gelöscht, da das lokale Dokument\n%2\nunvollständig oder beschädigt "
               "ist.\n\n")
                    .arg(native(dropboxPath), native(path))
                + KVXDropboxNotice::findingsText(findings));
        return true;
    }
    {
        std::optional<ScopedOverrideCursor> cursor(std::in_place, Qt::WaitCursor);
        const bool removed = QFile::remove(dropboxPath);
        cursor.reset();
        if (!removed)
            box(QMessageBox::Critical, tr("Dropbox Fehler"),
                tr("Die Datei\n%1\nkonnte nicht gelöscht werden.\nSie müssen die Datei manuell "
                   "löschen.")
                    .arg(native(dropboxPath)));
    }
    removeSyncFile(path);
    switchedOff();
    return true;
}
