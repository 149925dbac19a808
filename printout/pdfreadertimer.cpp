#include "printout/pdfreadertimer.h"

#include "core/kvxopenpdf.h"

PDFReaderTimer::PDFReaderTimer(const QString &path, QObject *parent)
    : QObject(parent)
    , pdfPath(path)
{
}

void PDFReaderTimer::sl_openPDF()
{
    // Printing goes through the viewer: where none opens the file, the user
    // learns where it is instead of seeing nothing.
    KVXOpenPdf::open(pdfPath, KVXOpenPdf::ToPrint);
    deleteLater();
}
