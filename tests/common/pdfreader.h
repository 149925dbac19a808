#ifndef KVX_TESTS_PDFWORDBOXES_H
#define KVX_TESTS_PDFWORDBOXES_H

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

// The words of a PDF with their boxes as pdftotext -bbox gives them, in PDF
// points from the top left corner of their page.
namespace KvxTest {

struct PdfWord
{
    int page = 0;
    QString text;
    QRectF box;
};

inline QList<PdfWord> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    p.waitForFinished(60000);
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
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

#endif // KVX_TESTS_PDFWORDBOXES_H
