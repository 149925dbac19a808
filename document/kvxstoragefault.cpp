/*
 * Looks for a backup whose bytes still match a hash noted at a save, picks the name to keep it
 * under, and asks whether to open the document all the same. askAtOpen takes the first two steps
 * before the question, so that the message can name both files, and copies only after a yes. The
 * backup's hash ties the steps together: it decides whether a file kept already is used again and
 * whether a new copy counts.
 */
#include "document/kvxstoragefault.h"

#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxdocument_p.h"
#include "document/kvxfilecopy.h"
#include "document/kvxsavedfingerprint.h"
#include "document/kvxworkingcopyfiles.h"
#include "platform/kvxownnames.h"

#include <QDir>
#include <QFileInfo>

using KVXDocumentPrivate::native;

namespace {
// Every generation the backup setting allows.
constexpr int MostBackups = 26;
} // namespace

QString KVXStorageFault::intactBackup(const QString &documentPath)
{
    const QList<QByteArray> saved = KVXSavedFingerprint::savedHashes(documentPath);
    if (saved.isEmpty())
        return QString();
    // The first match wins: where generation 0 is missing, 1 has changed bytes and 2 matches a
    // saved hash, the name of 2 is returned.
    for (int generation = 0; generation < MostBackups; ++generation) {
        const QString backup = KVXOwnNames::backupName(documentPath, generation);
        if (KVXFileCopy::entryAt(backup) != KVXFileCopy::Entry::RegularFile)
            continue;
        const QByteArray hash = KVXSavedFingerprint::hashOfFile(backup);
        if (!hash.isEmpty() && saved.contains(hash))
            return backup;
    }
    return QString();
}

QString KVXStorageFault::keptAsideName(const QString &documentPath, const QByteArray &hash)
{
    const QFileInfo document(documentPath);
    return KVXOwnNames::keptCopyName(
        document.absolutePath(), document.fileName(), KVXOwnNames::KeptCopy::IntactBackup,
        [&hash](const QString &name) {
            // Tested before the name itself, so a name with a working copy beside it is passed
            // over even where its file holds the right bytes.
            if (KVXWorkingCopyFiles::nameTaken(name + KVXOwnNames::WorkingCopySuffix))
                return false;
            if (!KVXWorkingCopyFiles::nameTaken(name))
                return true;
            // Without the test for an empty hash, two empty results would count as the same bytes.
            return !hash.isEmpty() && KVXFileCopy::entryAt(name) == KVXFileCopy::Entry::RegularFile
                && KVXSavedFingerprint::hashOfFile(name) == hash;
        });
}

KVXError KVXStorageFault::askAtOpen(const QString &documentPath, KVXMessage::User &user)
{
    const QString backup = intactBackup(documentPath);
    // An empty hash leaves aside empty as well, and the message then says that no backup holds a
    // saved state.
    const QByteArray hash
        = backup.isEmpty() ? QByteArray() : KVXSavedFingerprint::hashOfFile(backup);
    const QString aside = hash.isEmpty() ? QString() : keptAsideName(documentPath, hash);

    KVXMessage::Request request;
    request.icon = QMessageBox::Warning;
    request.title = KVXDocument::tr("Speicherfehler");
    const QString kept = aside.isEmpty()
        ? KVXDocument::tr("Keine Sicherung neben dem Dokument enthält mehr einen Stand, wie "
                          "dieses Programm ihn gespeichert hat.")
        : KVXDocument::tr("Die neueste Sicherung, die noch einen gespeicherten Stand "
                          "unverändert enthält,\n%1\nwird beim Öffnen als\n%2\nneben dem "
                          "Dokument aufbewahrt; keine spätere Speicherung ersetzt sie.")
              .arg(native(backup), native(aside));
    // Both values go in through one arg call, so a "%2" within the document's path stays as it is
    // instead of being replaced by the text on the backup.
    request.text
        = KVXDocument::tr(
              "Das Dokument\n%1\nenthält nicht mehr genau das, was zuletzt gespeichert wurde, "
              "obwohl Größe, Änderungsdatum und Änderungszeit im Dateisystem dieselben sind wie "
              "nach der Speicherung. Meist deutet das auf einen Fehler des Datenträgers hin "
              "(zum Beispiel ein USB-Stick, eine Festplatte oder eine Verbindung, die Daten "
              "verfälscht). Es kann aber auch ein anderes Programm die Datei geändert haben, "
              "so kurz nach der Speicherung, dass das Dateisystem keine neue Zeit vermerkt "
              "hat. Die Datenbank findet darin keinen Fehler, aber einzelne Werte können "
              "verfälscht sein.\n\n%2\n\n"
              "- Trotzdem öffnen: das Dokument wird mit dem jetzigen Inhalt der Datei "
              "geöffnet.\n"
              "- Abbrechen: das Dokument wird nicht geöffnet; es bleibt alles unverändert. "
              "Prüfen Sie den Datenträger und die Sicherungen neben dem Dokument.")
              .arg(native(documentPath), kept);
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Cancel;
    request.buttonTexts.insert(QMessageBox::Yes, KVXDocument::tr("Trotzdem öffnen"));
    if (user.ask(request) != QMessageBox::Yes)
        return KVXError::cancelled();
    // Nothing is copied where there is no backup to keep or the name holds its bytes already. The
    // file is hashed after the answer, as it may have changed while the question stood.
    if (aside.isEmpty() || KVXSavedFingerprint::hashOfFile(aside) == hash)
        return KVXError();
    // The written copy is compared with the hash taken before the question, so a backup replaced
    // or altered in the meantime is not kept as the intact one.
    const KVXFileCopy::Outcome copied
        = KVXFileCopy::copyNew(backup, aside, [&hash](const QString &written) {
              return KVXSavedFingerprint::hashOfFile(written) == hash;
          });
    if (copied.ok)
        return KVXError();
    return KVXError::critical(
        KVXDocument::tr("Dateifehler"),
        KVXDocument::tr("Die Sicherung\n%1\nkonnte nicht als\n%2\naufbewahrt werden (%3). Das "
                        "Dokument wird nicht geöffnet, damit keine Speicherung sie ersetzt; es "
                        "wurde nichts verändert.")
            .arg(native(backup), native(aside),
                 copied.refused ? KVXDocument::tr("die Kopie stimmt nicht mit ihr überein")
                                : copied.errorText));
}
