#ifndef KVX_TESTS_PDFREADER_H
#define KVX_TESTS_PDFREADER_H

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// A PDF read the way a user reads it, through poppler's tools: its text
// (pdftotext), its page count (pdfinfo), a page as a picture (pdftoppm) and
// its words with their boxes (pdftotext -bbox).
namespace KvxTest {

// What the tool wrote on standard output; empty when it did not run.
QString runTool(const QString &program, const QStringList &args, int msecs = 60000);

// PlainText in reading order; LayoutText keeps the columns side by side,
// as they stand on the page. Pages are separated by form feeds.
enum PdfTextForm { PlainText, LayoutText };

QString pdfText(const QString &pdf, PdfTextForm form = PlainText);

// -1 when the file is no PDF pdfinfo can read.
int pdfPages(const QString &pdf);

// Page `page` (from 1) rendered at dpi into prefix + ".png"; a null image
// when it could not be rendered.
QImage pdfPage(const QString &pdf, int page, const QString &prefix, int dpi = 150);

// A word of the PDF with its box, in PDF points from the top left corner of
// its page (pages counted from 1).
struct PdfWord
{
    int page = 0;
    QString text;
    QRectF box;
};

QList<PdfWord> pdfWords(const QString &pdf);

// The word and where it stands, for a failure's message.
QString wordAt(const PdfWord &word);

// Whether two word boxes stand on one line: their middles less than half
// the lower box apart.
inline bool shareALine(const QRectF &a, const QRectF &b)
{
    return qAbs(a.center().y() - b.center().y()) < 0.5 * qMin(a.height(), b.height());
}

// Device units of a 150 dpi printout in PDF points.
double pointsOf(int deviceUnits);

} // namespace KvxTest

#endif // KVX_TESTS_PDFREADER_H
