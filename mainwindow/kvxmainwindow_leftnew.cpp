// The new documents that runs which ended without saving them left (a
// shutdown, a logout, a kill), offered at the next start.
#include "mainwindow/kvxmainwindow.h"

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "platform/kvxfilestate.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

bool KVXMainWindow::offerLeftNewDocuments()
{
    const QStringList left = KVXDocument::leftNewDocuments();
    for (const QString &store : left) {
        const QDateTime changed = KVXFileState::at(store).modifiedAt();
        KVXMessage::Request request;
        request.icon = QMessageBox::Warning;
        request.title = tr("Nicht gespeichertes neues Dokument");
        request.text
            = tr("Ein Programmlauf, der nicht ordnungsgemäß beendet wurde (zum Beispiel beim "
                 "Herunterfahren oder Abmelden), hat ein neues Dokument hinterlassen, das nie "
                 "gespeichert wurde. Es enthält nicht gespeicherte Arbeit, zuletzt geändert am "
                 "%1.\n\n"
                 "- Öffnen: es wird als neues Dokument geöffnet; seine Änderungen gelten als "
                 "nicht gespeichert.\n"
                 "- Speichern unter: es wird geöffnet und unter einem Namen gespeichert, den "
                 "Sie wählen.\n"
                 "- Verwerfen: es wird gelöscht.\n"
                 "- Später: es bleibt erhalten und wird beim nächsten Start wieder angeboten.\n\n"
                 "Es liegt in\n%2")
                  .arg(QLocale().toString(changed, QLocale::ShortFormat),
                       QDir::toNativeSeparators(store));
        request.buttons
            = QMessageBox::Open | QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        request.defaultButton = QMessageBox::Cancel;
        request.buttonTexts.insert(QMessageBox::Open, tr("Öffnen"));
        request.buttonTexts.insert(QMessageBox::Save, tr("Speichern unter …"));
        request.buttonTexts.insert(QMessageBox::Discard, tr("Verwerfen"));
        request.buttonTexts.insert(QMessageBox::Cancel, tr("Später"));
        // Asked as the start's other questions are, through the document's
        // user: keys typed ahead during start-up were meant for the report,
        // and the box takes none until the keyboard has been still as long.
        const QMessageBox::StandardButton answer = m_documentUser.ask(request);
        if (answer == QMessageBox::Discard) {
            if (!KVXDocument::discardNewDocument(store))
                KVXMessage::critical(this, tr("Dateifehler"),
                                     tr("Das neue Dokument\n%1\nkonnte nicht gelöscht werden.")
                                         .arg(QDir::toNativeSeparators(store)));
            continue;
        }
        if (answer != QMessageBox::Open && answer != QMessageBox::Save)
            continue;
        // The new document the window started with holds nothing yet.
        if (documentIsOpen() && !closeDocument(false))
            return false;
        const KVXError taken = m_document->takeUpNewDocument(store);
        if (taken.isError()) {
            KVXMessage::showError(this, taken);
            newDocument();
            continue;
        }
        updateGui();
        syncCompleterTexts();
        if (answer == QMessageBox::Save)
            saveDocument(true, true);
        return true;
    }
    return false;
}
