#include "printout/pdfreadertimer.h"

#include "platform/kvxopener.h"

PDFReaderTimer::PDFReaderTimer(const QString &path, QObject *parent)
    : QObject(parent)
    , pdfPath(path)
{
}

void PDFReaderTimer::sl_openPDF()
{
    // The path goes to the opener as a local file: '#', '%' or non-Latin-1
    // characters in it must not change which file is opened. A viewer that
    // fails is not reported.
    KVXOpener::openPath(pdfPath);
    deleteLater();
}
