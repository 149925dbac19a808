/*
 * Hands a written PDF to the platform opener and, if that calls back, shows a warning with the
 * file's path and what the user can do next.
 */
#include "core/kvxopenpdf.h"

#include "core/kvxmessage.h"
#include "platform/kvxopener.h"

#include <QDir>

QString KVXOpenPdf::notOpenedText(const QString &path, Purpose purpose)
{
    // Native separators are for the message alone; the opener gets the path unchanged.
    const QString file = QDir::toNativeSeparators(path);
    if (purpose == ToPrint)
        return tr("Der Bericht wurde als PDF-Datei geschrieben:\n%1\n\nKein Programm hat die Datei "
                  "geöffnet. Öffnen Sie sie selbst, um sie zu drucken, oder richten Sie ein "
                  "Programm zum Anzeigen von PDF-Dateien ein.")
            .arg(file);
    return tr("Die PDF-Datei wurde geschrieben:\n%1\n\nKein Programm hat die Datei geöffnet. "
              "Öffnen Sie sie selbst, oder richten Sie ein Programm zum Anzeigen von PDF-Dateien "
              "ein.")
        .arg(file);
}

void KVXOpenPdf::open(const QString &path, Purpose purpose)
{
    // Path and purpose are captured by value, so the callback stays valid even if it runs after
    // open() has returned.
    KVXOpener::openPathChecked(path, [path, purpose] {
        KVXMessage::Request request;
        request.icon = QMessageBox::Warning;
        request.title = purpose == ToPrint ? tr("Drucken") : tr("PDF-Ausgabe");
        request.text = notOpenedText(path, purpose);
        KVXMessage::show(nullptr, request);
    });
}
