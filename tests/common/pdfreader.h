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
inline QString runTool(const QString &program, const QStringList &args, int msecs = 60000)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(msecs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// PlainText in reading order; LayoutText keeps the columns side by side,
// as they stand on the page. Pages are separated by form feeds.
enum PdfTextForm { PlainText, LayoutText };

inline QString pdfText(const QString &pdf, PdfTextForm form = PlainText)
{
    QStringList args;
    if (form == LayoutText)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

// -1 when the file is no PDF pdfinfo can read.
inline int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), { pdf }));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page `page` (from 1) rendered at dpi into prefix + ".png"; a null image
// when it could not be rendered.
inline QImage pdfPage(const QString &pdf, int page, const QString &prefix, int dpi = 150)
{
    runTool(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
              QString::number(page), QStringLiteral("-singlefile"), pdf, prefix });
    return QImage(prefix + QStringLiteral(".png"));
}

// A word of the PDF with its box, in PDF points from the top left corner of
// its page (pages counted from 1).
struct PdfWord
{
    int page = 0;
    QString text;
    QRectF box;
};

inline QList<PdfWord> pdfWords(const QString &pdf)
{
    const QString xml = runTool(QStringLiteral("pdftotext"),
                                { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" "
                       "xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    auto it = tag.globalMatch(xml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        PdfWord word;
        word.page = page;
        word.text = m.captured(5)
                        .replace(QLatin1String("&lt;"), QLatin1String("<"))
                        .replace(QLatin1String("&gt;"), QLatin1String(">"))
                        .replace(QLatin1String("&quot;"), QLatin1String("\""))
                        .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const double x0 = m.captured(1).toDouble();
        const double y0 = m.captured(2).toDouble();
        word.box = QRectF(x0, y0, m.captured(3).toDouble() - x0, m.captured(4).toDouble() - y0);
        words << word;
    }
    return words;
}

// Device units of a 150 dpi printout in PDF points.
inline double pointsOf(int deviceUnits)
{
    return deviceUnits * 72.0 / 150.0;
}

} // namespace KvxTest

#endif // KVX_TESTS_PDFREADER_H
