#ifndef PDFREADERTIMER_H
#define PDFREADERTIMER_H

#include <QObject>
#include <QString>

// Opens a freshly written PDF in the default viewer once control is back in
// the event loop (a single-shot timer calls sl_openPDF), then deletes itself.
// Made without a parent; nothing else holds it.
class PDFReaderTimer : public QObject
{
    Q_OBJECT

public:
    PDFReaderTimer(const QString &pdfPath, QObject *parent = nullptr);

    const QString &path() const { return pdfPath; }

public slots:
    void sl_openPDF();

private:
    QString pdfPath;
};

#endif // PDFREADERTIMER_H
