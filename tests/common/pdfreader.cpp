/*
 * Runs poppler's command line tools and turns what they produce into text, counts, pictures and
 * word boxes. Each reader goes through runTool(), which reports no error of its own, so a failed
 * tool shows only in an empty or missing result. Text, page count and words come from standard
 * output, the page picture from a file the tool writes.
 */
#include "tests/common/pdfreader.h"

namespace KvxTest {

QString runTool(const QString &program, const QStringList &args, int msecs)
{
    QProcess p;
    p.start(program, args);
    // A tool still running after msecs yields what it has written so far and is killed when p goes
    // out of scope.
    p.waitForFinished(msecs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf, PdfTextForm form)
{
    QStringList args;
    if (form == LayoutText)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args);
}

int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), { pdf }));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QImage pdfPage(const QString &pdf, int page, const QString &prefix, int dpi)
{
    runTool(QStringLiteral("pdftoppm"),
            { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
              QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
              QString::number(page), QStringLiteral("-singlefile"), pdf, prefix });
    return QImage(prefix + QStringLiteral(".png"));
}

QList<PdfWord> pdfWords(const QString &pdf)
{
    const QString xml = runTool(QStringLiteral("pdftotext"),
                                { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    // Page starts and words are matched in document order, so counting the starts gives each word
    // its page; a page start leaves the five groups empty.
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
        // The ampersand comes last: "&amp;lt;" must end as the text "&lt;", not be unescaped twice
        // into "<".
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

QString wordAt(const PdfWord &word)
{
    return QStringLiteral("\"%1\" on page %2 at (%3, %4)-(%5, %6)")
        .arg(word.text)
        .arg(word.page)
        .arg(word.box.left(), 0, 'f', 1)
        .arg(word.box.top(), 0, 'f', 1)
        .arg(word.box.right(), 0, 'f', 1)
        .arg(word.box.bottom(), 0, 'f', 1);
}

double pointsOf(int deviceUnits)
{
    // 150 units make an inch of 72 points, so 300 units give 144.0.
    return deviceUnits * 72.0 / 150.0;
}

} // namespace KvxTest
