// Taking over a document that another device put into the Dropbox folder, the
// list of synchronised documents and the two short guides.
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/wjfiledialogs.h"
#include "core/wjhelpers.h"
#include "document/kvxdocument.h"
#include "document/kvxfilecopy.h"
#include "exchange/kvxsyncshorthelpdialog.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString mobileHelpText(const QString &webAddress)
{
    return KVXMainWindow::tr(
               "\nSynchronisation von Werkjournalen mit einem Mobilgerät (Smartphone, "
               "Tablet-PC)\n\nVoraussetzungen:\n\n 1. Erstellen Sie ein Konto unter ")
        + webAddress
        + KVXMainWindow::tr(
               ".\n 2. Laden Sie die Dropbox-Software herunter.\n 3. Installieren Sie die "
               "Dropbox-Software auf dem Desktop-Computer.\n 4. Installieren Sie die Dropbox App "
               "auf dem Mobilgerät.\n 5. Installieren Sie die Tarnholm App auf dem Mobilgerät.\n\n"
               "Synchronisation bestehender Werkjournale:\n\n  1. Öffnen Sie das Werkjournal, das "
               "Sie auf dem Mobilgerät bearbeiten wollen,\n      mit der Tarnholm-Software.\n  2. "
               "Wählen Sie im Menü 'Datei' den Menüpunkt 'Synchronisation mit anderen Geräten'.\n  "
               "3. Wählen Sie im Untermenü 'Synchronisation' den Menüpunkt\n      'Für geöffnetes "
               "Werkjournal Dropbox-Synchronisation einschalten'.\n  4. Starten Sie auf dem "
               "Mobilgerät die Tarnholm App.\n  5. Wählen Sie 'Synchronisieren'.\n  6. Drücken Sie "
               "den Button 'Dropbox'.\n  7. Wählen Sie aus der Dateiliste die Datei, die Sie "
               "synchronisieren wollen\n      und laden Sie sie herunter.\n  8. Die Datei steht "
               "jetzt auf dem Mobilgerät zur Bearbeitung bereit.\n  9. Nach der Bearbeitung auf "
               "dem Mobilgerät laden Sie die Datei wieder hoch.\n10. Die Synchronisation auf dem "
               "Desktop-Computer erfolgt automatisch\n      bis Sie die Synchronisation für diese "
               "Datei wieder ausschalten.\n11.  Wiederholen Sie die Schritte 1-9 für beliebig "
               "viele Werkjournale.\n\nSynchronisation von Werkjournalen, die auf dem Mobilgerät "
               "erstellt wurden:\n\n 1. Erstellen Sie ein Werkjournal auf dem Mobilgerät und laden "
               "Sie es über\n     'Einstellungen->Synchronisation' hoch.\n 2. Wählen Sie in der "
               "Tarnholm-Software auf dem Desktop-Computer\n     im Menü 'Datei' den Menüpunkt "
               "'Synchronisation mit anderen Geräten'.\n 3. Wählen Sie im Untermenü "
               "'Synchronisation' den Menüpunkt\n     'Neues Werkjournal von anderem Gerät per "
               "Dropbox synchronisieren'\n     und folgen Sie den Anweisungen.\n\nWARNUNG\nStellen "
               "Sie sicher, dass ein Werkjournal NIE gleichzeitig auf beiden Geräten bearbeitet "
               "wird,\nda sonst ein Konflikt auftritt.\n");
}

QString notebookHelpText(const QString &webAddress)
{
    return KVXMainWindow::tr(
               "\nSynchronisation von Werkjournalen mit einem Notebook\n\nVoraussetzungen:\n\n "
               "1. Erstellen Sie ein Konto unter ")
        + webAddress
        + KVXMainWindow::tr(
               ".\n 2. Laden Sie die Dropbox-Software herunter.\n 3. Installieren Sie die "
               "Dropbox-Software auf dem Desktop-Computer.\n 4. Installieren Sie die "
               "Dropbox-Software auf dem Notebook.\n\nSynchronisation bestehender Werkjournale:\n\n"
               " 1. Öffnen Sie das Werkjournal, das Sie auf dem Notebook bearbeiten wollen,\n     "
               "mit der Tarnholm-Software.\n 2. Wählen Sie im Menü 'Datei' den Menüpunkt\n    "
               "'Synchronisation mit anderen Geräten'.\n 3. Wählen Sie im Untermenü "
               "'Synchronisation' den Menüpunkt\n     'Für geöffnetes Werkjournal "
               "Dropbox-Synchronisation einschalten'.\n 4. Starten Sie auf dem Notebook die "
               "Tarnholm-Software.\n 5. Wählen Sie im Menü 'Datei' den Menüpunkt\n    "
               "'Synchronisation mit anderen Geräten'.\n 6. Wählen Sie im Untermenü "
               "'Synchronisation' den Menüpunkt\n    'Neues Werkjournal von anderem Gerät per "
               "Dropbox synchronisieren'\n    und folgen Sie den Anweisungen.\n 7. Die Datei steht "
               "jetzt auf dem Notebook zur Bearbeitung bereit.\n    Die Synchronisation mit dem "
               "Desktop-Computer erfolgt automatisch\n    bis Sie die Synchronisation für diese "
               "Datei wieder ausschalten.\n    Beachten Sie, dass Sie die Synchronisation auf "
               "beiden Geräten ausschalten müssen.\n 8. Wiederholen Sie die Schritte 1-6 für "
               "beliebig viele Werkjournale.\n\nSynchronisation von Werkjournalen, die auf dem "
               "Notebook erstellt wurden:\n\n 1. Erstellen Sie ein neues Werkjournal auf dem "
               "Notebook.\n 2. Wählen Sie im Menü 'Datei' den Menüpunkt\n    'Synchronisation mit "
               "anderen Geräten'.\n 3. Wählen Sie im Untermenü 'Synchronisation' den Menüpunkt\n   "
               "  'Für geöffnetes Werkjournal Dropbox-Synchronisation einschalten'.\n 4. Starten "
               "Sie auf dem Desktop Computer die Tarnholm-Software.\n 5. Wählen Sie im Menü "
               "'Datei' "
               "den Menüpunkt\n    'Synchronisation mit anderen Geräten'.\n 6. Wählen Sie im "
               "Untermenü 'Synchronisation' den Menüpunkt\n    'Neues Werkjournal von anderem "
               "Gerät per Dropbox synchronisieren'\n    und folgen Sie den Anweisungen.\n 7. Die "
               "Datei steht jetzt auf dem Desktop Computer zur Bearbeitung bereit.\n    Die "
               "Synchronisation mit dem Notebook erfolgt automatisch\n    bis Sie die "
               "Synchronisation für diese Datei wieder ausschalten.\n    Beachten Sie, dass Sie "
               "die Synchronisation auf beiden Geräten ausschalten müssen.\n 8. Wiederholen Sie "
               "die Schritte 1-6 für beliebig viele Werkjournale.\n\nWARNUNG\nStellen Sie sicher, "
               "dass ein Werkjournal NIE gleichzeitig auf beiden Geräten bearbeitet wird,\nda "
               "sonst "
               "ein Konflikt auftritt.\n");
}

// File names come from another device: shown as they are, never as markup.
QMessageBox::StandardButton plainInformation(QWidget *parent, const QString &title,
                                             const QString &text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    KVXMessage::Request request;
    request.icon = QMessageBox::Information;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.textFormat = Qt::PlainText;
    return KVXMessage::show(parent, request);
}

} // namespace

void KVXMainWindow::on_actionSyncNewDropboxFile_triggered()
{
    syncNewDropboxFile();
}

void KVXMainWindow::on_actionShowDropboxSyncFiles_triggered()
{
    showDropboxSyncFiles();
}

void KVXMainWindow::on_actionDropboxSyncShortHelpMobile_triggered()
{
    KVXSyncShortHelpDialog dialog(this);
    dialog.setWindowTitle(tr("Kurzanleitung Dropbox Synchronisation"));
    dialog.setHelpText(mobileHelpText(QStringLiteral(KVX_DROPBOX_WEB_ADDRESS)));
    dialog.exec();
}

void KVXMainWindow::on_actionDropboxSyncShortHelpNotebook_triggered()
{
    KVXSyncShortHelpDialog dialog(this);
    dialog.setWindowTitle(tr("Kurzanleitung Dropbox Synchronisation"));
    dialog.setHelpText(notebookHelpText(QStringLiteral(KVX_DROPBOX_WEB_ADDRESS)));
    dialog.exec();
}

void KVXMainWindow::syncNewDropboxFile()
{
    const QString title = tr("Dropbox Synchronisation");
    const QString appFolderName = KVXDropboxSync::appFolderName();

    if (KVXMessage::information(
            this, title,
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
        KVXMessage::Request request;
        request.icon = QMessageBox::Critical;
        request.title = tr("Dropbox Fehler");
        request.text = KVXDropboxSync::appFolderMissingText(dropboxFolder)
            + tr("\nDer Vorgang wird abgebrochen.");
        request.textFormat = Qt::PlainText;
        KVXMessage::show(this, request);
        return;
    }

    KVXMessage::information(
        this, title,
        tr("Wählen Sie im folgenden Dialog die neue Datei in Ihrem Dropbox-Ordner aus.\n"));
    const QString source = KVXFileDialog::getOpenFileName(
        this, tr("Dokument auswählen"), appFolder, tr("Werkjournal (*.wj2 *.wjt)"), nullptr, {});
    if (source.isEmpty())
        return;
    const QFileInfo sourceInfo(source);
    const QString fileName = sourceInfo.fileName();

    if (isSyncFile(source)) {
        KVXMessage::information(this, title,
                                tr("Synchronisation ist für dieses Dokument bereits "
                                   "eingeschaltet."));
        return;
    }
    // Only a plain file is a document another device left there; a link could
    // point anywhere on this PC.
    if (KVXFileCopy::entryAt(source) != KVXFileCopy::Entry::RegularFile) {
        KVXMessage::Request request;
        request.icon = QMessageBox::Critical;
        request.title = tr("Dropbox Fehler");
        request.text = tr("%1 ist keine gewöhnliche Datei und kann nicht übernommen werden.")
                           .arg(QDir::toNativeSeparators(source));
        request.textFormat = Qt::PlainText;
        KVXMessage::show(this, request);
        return;
    }

    KVXMessage::information(this, title,
                            tr("Wählen Sie im folgenden Dialog den Ordner, in dem Sie das "
                               "Dokument bearbeiten und speichern wollen.\n"));
    QString folder
        = ::getExistingDirectory(this, title, QFileDialog::ShowDirsOnly, FileDialogDBOpen);
    if (folder.isEmpty())
        return;
    QString target = QDir::toNativeSeparators(folder + QLatin1Char('/') + fileName);

    bool replace = false;
    while (KVXFileCopy::entryAt(target) != KVXFileCopy::Entry::Missing) {
        KVXMessage::Request request;
        request.icon = QMessageBox::Warning;
        request.title = title;
        request.text = tr("%1 besteht bereits.\n").arg(target);
        request.textFormat = Qt::PlainText;
        request.buttons = QMessageBox::Ok | QMessageBox::Open | QMessageBox::No;
        request.buttonTexts.insert(QMessageBox::Ok, tr("Datei ersetzen"));
        request.buttonTexts.insert(QMessageBox::Open, tr("Anderen Ordner wählen"));
        request.buttonTexts.insert(QMessageBox::No, tr("Abbrechen"));
        const QMessageBox::StandardButton answer = KVXMessage::show(this, request);
        if (answer == QMessageBox::Ok) {
            replace = true;
            break;
        }
        if (answer != QMessageBox::Open)
            return;
        folder = ::getExistingDirectory(this, title, QFileDialog::ShowDirsOnly, FileDialogDBOpen);
        if (folder.isEmpty())
            return;
        target = QDir::toNativeSeparators(folder + QLatin1Char('/') + fileName);
    }

    const qint64 sizeMB = sourceInfo.size() / 1000000;
    const QString nativeFolder = QDir::toNativeSeparators(folder);
    const QString failedText
        = tr("Kopieren des Dokuments %1 in den Ordner\n %2\n fehlgeschlagen.\n\n")
              .arg(fileName, nativeFolder);
    setWaitCursor();
    QMessageBox progress(
        QMessageBox::Information, title,
        tr("Das Dokument %1 wird in den Ordner\n %2\n kopiert.").arg(fileName, nativeFolder),
        QMessageBox::NoButton, this);
    progress.setTextFormat(Qt::PlainText);
    progress.setStandardButtons(QMessageBox::NoButton);
    const bool showProgress = sizeMB > 10;
    if (showProgress) {
        progress.setModal(false);
        progress.show();
        processPendingEvents();
    }
    auto endProgress = [&]() {
        if (showProgress) {
            progress.hide();
            processPendingEvents();
        }
        restoreCursor();
    };
    auto fail = [&](const QString &boxTitle, const QString &reason) {
        endProgress();
        KVXMessage::Request request;
        request.icon = QMessageBox::Critical;
        request.title = boxTitle;
        request.text = failedText + reason;
        request.textFormat = Qt::PlainText;
        KVXMessage::show(this, request);
    };

    // Opening a document takes up a whole working copy in place of its file:
    // one that a crash or a deleted document of this name left behind would
    // bring old content back over the file taken over. One in use means the
    // document is open. Checked also for a free target, where only a left
    // working copy can stand.
    if (!KVXDocument::discardLeftWorkingCopy(target)) {
        fail(tr("Fehler"), tr("Das Dokument ist momentan zur Bearbeitung geöffnet."));
        return;
    }

    // Never deleted first: a failed copy leaves the old target as it was. A
    // copy cut short on the way, or one the Dropbox client has not finished,
    // never takes the place of a file there.
    const KVXFileCopy::Outcome copied = replace
        ? KVXFileCopy::replace(source, target, &KVXDocument::isWholeDatabaseFile)
        : KVXFileCopy::copyNew(source, target);
    if (copied.refused) {
        fail(tr("Dateifehler"),
             tr("Die Datei\n%1\nist unvollständig oder beschädigt (zum Beispiel, weil die "
                "Dropbox-Software sie noch nicht vollständig übertragen hat) und wird nicht "
                "übernommen.")
                 .arg(QDir::toNativeSeparators(source)));
        return;
    }
    if (!copied.ok) {
        fail(tr("Dateifehler"),
             tr("Fehler ") + QString::number(int(copied.error)) + QLatin1Char('\n')
                 + copied.errorText);
        return;
    }
    endProgress();

    // The copy keeps the source's time; the list holds the copy's as it is now.
    addSyncFile(target, QFileInfo(target).lastModified());
    if (plainInformation(
            this, title,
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
    const int opened = openDocument(target, true, false);
    if (opened == 0)
        addRecentFile(target);
    else if (opened == 2)
        newDocument();
}
