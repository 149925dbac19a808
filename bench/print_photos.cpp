// Camera photos through the page-layout engine to a PDF, next to the floor of
// decoding the same files once at full size.
//
//   kvxbench_printphotos generate FOLDER COUNT   writes COUNT photos of 4000 x 3000
//   kvxbench_printphotos decode FOLDER           decodes every photo once, full size
//   kvxbench_printphotos print FOLDER PDF        lays them out at half width to PDF
//
// decode and print report "ms N" on standard output, print also "bytes N" (the
// size of the PDF). The photos are smooth colour fields with grain, so that
// their JPEG files come to the size of real ones (about 3 MB at quality 90).
#include "script/print/flowimageitem.h"
#include "script/print/layout.h"
#include "script/print/layoutoutput.h"
#include "script/print/printmanager.h"
#include "script/print/printqtjob.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPrinter>
#include <QTextStream>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QStringList photos(const QString &folder)
{
    QStringList files;
    const QFileInfoList found
        = QDir(folder).entryInfoList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
    for (const QFileInfo &info : found)
        files << info.absoluteFilePath();
    return files;
}

int generate(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        return 1;
    for (int n = 0; n < count; ++n) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        quint32 seed = 7919u * static_cast<quint32>(n + 1);
        const int hue = (n * 37) % 360;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                const QColor base = QColor::fromHsv((hue + x / 40) % 360, 120 + y / 40 % 100,
                                                    90 + (x + y) / 60 % 150);
                line[x]
                    = qRgb(qBound(0, base.red() + grain, 255), qBound(0, base.green() + grain, 255),
                           qBound(0, base.blue() + grain, 255));
            }
        }
        const QString path
            = QDir(folder).filePath(QStringLiteral("foto%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
        if (!image.save(path, "JPEG", 90))
            return 1;
    }
    return 0;
}

int decode(const QString &folder)
{
    const QStringList files = photos(folder);
    QElapsedTimer timer;
    timer.start();
    qint64 pixels = 0;
    for (const QString &file : files) {
        QImageReader reader(file);
        const QImage image = reader.read();
        if (image.isNull())
            return 1;
        pixels += qint64(image.width()) * image.height();
    }
    out() << "ms " << timer.elapsed() << "\nphotos " << files.size() << "\npixels " << pixels
          << '\n';
    return 0;
}

int printToPdf(const QString &folder, const QString &pdf)
{
    const QStringList files = photos(folder);
    QElapsedTimer timer;
    timer.start();
    bool ok;
    {
        auto printer = print::adapter::PrintQTJob::newPdfPrinter(pdf);
        print::adapter::PrintQTJob job(*printer);
        print::PrintManager &m = job.manager();
        m.createLayout(QStringLiteral("L"), QStringLiteral("L"), QString(), QStringLiteral("E"))
            ->createElement(QStringLiteral("E"), QString(),
                            print::helper::Position(print::UNIT_MILLIMETRE, 20, 277, 190, 20));
        print::output::LayoutOutput *output = m.createOutputLayout(QStringLiteral("L"));
        for (const QString &file : files)
            output->addItem(print::output::flow::newFlowImage(
                print::POSITION_CENTER, print::FITTING_AUTO,
                print::helper::Scale(print::UNIT_PERCENT, 50), print::helper::Scale(), file));
        ok = job.run();
    }
    out() << "ms " << timer.elapsed() << "\nbytes " << QFileInfo(pdf).size() << '\n';
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("generate") && args.size() == 4)
        return generate(args.at(2), args.at(3).toInt());
    if (mode == QLatin1String("decode") && args.size() == 3)
        return decode(args.at(2));
    if (mode == QLatin1String("print") && args.size() == 4)
        return printToPdf(args.at(2), args.at(3));
    QTextStream(stderr) << "Aufruf: kvxbench_printphotos generate ORDNER ANZAHL | decode ORDNER "
                           "| print ORDNER PDF\n";
    return 2;
}
