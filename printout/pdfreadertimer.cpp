#include "printout/pdfreadertimer.h"

#include "core/kvxmessage.h"
#include "platform/kvxopener.h"

#include <QDir>

PDFReaderTimer::PDFReaderTimer(const QString &path, QObject *parent)
    : QObject(parent)
    , pdfPath(path)
{
}

void PDFReaderTimer::sl_openPDF()
{
    // The path goes to the opener as a local file: '#', '%' or non-Latin-1
    // characters in it must not change which file is opened. Printing goes
    // through the viewer: where none opens the file, the user learns where
    // it is instead of seeing nothing.
    const QString path = pdfPath;
    KVXOpener::openPathChecked(path, [path] {
        KVXMessage::warning(
            nullptr, tr("Drucken"),
            tr("Der Bericht wurde als PDF-Datei geschrieben:\n%1\n\nKein Programm hat die Datei "
               "geöffnet. Öffnen Sie sie selbst, um sie zu drucken, oder richten Sie ein "
               "Programm zum Anzeigen von PDF-Dateien ein.")
                .arg(QDir::toNativeSeparators(path)));
    });
    deleteLater();
}
