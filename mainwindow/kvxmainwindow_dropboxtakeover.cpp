// The menu actions for a document another device put into the Dropbox
// folder, the list of synchronised documents and the two short guides.
#include "mainwindow/kvxmainwindow.h"

#include "exchange/kvxsyncshorthelpdialog.h"

namespace {

// Supplies the texts of two short guides and the window's slots that show them, along with two
// slots that pass a menu action on. Each guide is put together from two translated pieces with the
// web address between them, handed to a dialog that lives on the stack, and shown until the user
// closes it. The action for a new document goes through the window's own method to the
// synchronisation object, which does the work.
QString mobileHelpText(const QString &webAddress)
{
    // A free function has no tr() of its own, so the window's is borrowed and the texts are looked
    // up in the KVXMainWindow context. The literals inside one call join into a single source
    // string; changing one character of it makes a new key, and an existing translation no longer
    // matches until it is updated.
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

// Builds the guide for a second computer that runs the same desktop software. Unlike in the mobile
// guide, nothing is uploaded or downloaded by hand: one side switches synchronisation on for its
// open document, and the other takes the document over through the menu. For a document created on
// the notebook the two roles are swapped. Both sides then synchronise by themselves, which is why
// this text asks the user to switch it off on both devices.
QString notebookHelpText(const QString &webAddress)
{
    // The address falls in the middle of the first step: the first piece ends before it and the
    // second starts with the full stop that closes the sentence. Spaces and line breaks at the
    // joint belong to the layout. The steps quote menu entries word for word, so renaming an entry
    // means changing the text here too.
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

} // namespace

// The name follows Qt's pattern for connecting slots by name: on, the object's name, the signal.
// Where the connection is made that way, renaming the slot or the action breaks it without a
// compile error.
void KVXMainWindow::on_actionSyncNewDropboxFile_triggered()
{
    syncNewDropboxFile();
}

// The signal's checked flag is not taken; Qt lets a slot accept fewer arguments than the signal
// sends.
void KVXMainWindow::on_actionShowDropboxSyncFiles_triggered()
{
    showDropboxSyncFiles();
}

void KVXMainWindow::on_actionDropboxSyncShortHelpMobile_triggered()
{
    // The dialog is a local object although it has a parent. It is destroyed when the slot returns
    // and then leaves the window's list of children, so the window does not delete it a second
    // time.
    KVXSyncShortHelpDialog dialog(this);
    dialog.setWindowTitle(tr("Kurzanleitung Dropbox Synchronisation"));
    // QStringLiteral works at compile time, so the address macro has to expand to a string
    // literal; a QString variable would not compile here.
    dialog.setHelpText(mobileHelpText(QStringLiteral(KVX_DROPBOX_WEB_ADDRESS)));
    // exec() blocks this slot until the dialog is closed, so title and text have to be set before
    // it. Its result is ignored because a guide asks nothing.
    dialog.exec();
}

void KVXMainWindow::on_actionDropboxSyncShortHelpNotebook_triggered()
{
    // Built like the mobile guide and under the same title; only the help text tells the two
    // apart.
    KVXSyncShortHelpDialog dialog(this);
    dialog.setWindowTitle(tr("Kurzanleitung Dropbox Synchronisation"));
    dialog.setHelpText(notebookHelpText(QStringLiteral(KVX_DROPBOX_WEB_ADDRESS)));
    dialog.exec();
}

void KVXMainWindow::syncNewDropboxFile()
{
    // The object behind m_dropboxSync has to exist before the action can be triggered.
    m_dropboxSync->takeOverNewDocument();
}
