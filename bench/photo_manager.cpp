// The photo manager's heavy paths, next to the image store doing the same
// work alone.
//
//   kvxbench_photomanager make FILE N          a document with N photos in one category
//   kvxbench_photomanager generate FOLDER N    N camera photos of 4000 x 3000 (JPEG)
//   kvxbench_photomanager open FILE            binds and shows the manager until the
//                                              first picture is shown
//   kvxbench_photomanager pixmap FILE          reads the first photo's picture alone
//   kvxbench_photomanager folder FILE FOLDER   adds a folder through the manager
//   kvxbench_photomanager store FILE FOLDER    stores the same files with the image store
//   kvxbench_photomanager decode FOLDER        decodes the same files once at full size
//                                              (the floor: looking at every pixel once)
//
// Timed modes print "ms N" (and "photos N"); the document file is never changed.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvximagemanagerwidget.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QTextStream>
#include <QToolButton>

#include <sys/resource.h>

namespace {
// Processor time of this process (user and system) in milliseconds: on a
// shared machine it varies far less than the clock.
qint64 cpuMs()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int firstReport(KVXDocument &document)
{
    return document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
}

int make(const QString &file, int count)
{
    KVXDocument document;
    if (document.newDocument().isError())
        return 1;
    const int report = firstReport(document);
    for (int n = 0; n < count; ++n) {
        QPixmap pixmap(800, 600);
        pixmap.fill(QColor::fromHsv(n * 7 % 360, 120, 200));
        QPainter painter(&pixmap);
        painter.setPen(QPen(Qt::black, 6));
        painter.drawEllipse(100 + n % 300, 100, 300, 200);
        painter.end();
        const KVXResult<int> id = document.createImageFromPixmap(pixmap);
        if (id.isError()
            || document
                   .appendEntryPhoto1(report, QDate(2020, 1, 1), QStringLiteral("Foto %1").arg(n),
                                      id.value())
                   .isError())
            return 1;
    }
    if (!document.modelEntryPhoto1(report)->submitAll() || document.save(file).isError())
        return 1;
    // The file is saved; a close that fails changes nothing of it.
    (void)document.close();
    return 0;
}

int generate(const QString &folder, int count)
{
    if (!QDir().mkpath(folder))
        return 1;
    for (int n = 0; n < count; ++n) {
        QImage image(4000, 3000, QImage::Format_RGB32);
        quint32 seed = 7919u * quint32(n + 1);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int grain = int(seed >> 28) - 8;
                line[x] = qRgb(qBound(0, (x / 16 + n * 20) % 256 + grain, 255),
                               qBound(0, (y / 12) % 256 + grain, 255),
                               qBound(0, ((x + y) / 28) % 256 + grain, 255));
            }
        }
        const QString path
            = QDir(folder).filePath(QStringLiteral("foto%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
        if (!image.save(path, "JPEG", 90))
            return 1;
    }
    return 0;
}

// Runs work on a freshly opened copy of the document; the file stays as it is.
template<typename Work> int withDocument(const QString &file, Work work)
{
    KVXDocument document;
    if (document.open(file).isError())
        return 1;
    const int result = work(document);
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    return result;
}

int openManager(const QString &file)
{
    return withDocument(file, [](KVXDocument &document) {
        QElapsedTimer timer;
        timer.start();
        KVXImageManagerWidget manager(PhotoCategoryProgress, nullptr);
        manager.slotDocumentOpened(&document);
        manager.slot_entryWidget_currentRowChanged(0);
        manager.setSelectedRow(0);
        manager.show();
        while (manager.shownImageId() <= 0 && timer.elapsed() < 60000)
            QApplication::processEvents();
        const qint64 ms = timer.elapsed();
        if (manager.shownImageId() <= 0)
            return 1;
        out() << "ms " << ms << "\nphotos " << manager.photoModel()->rowCount() << Qt::endl;
        manager.hide();
        return 0;
    });
}

int firstPixmap(const QString &file)
{
    return withDocument(file, [](KVXDocument &document) {
        QElapsedTimer timer;
        timer.start();
        KVXSqlTableModel *photos = document.modelEntryPhoto1(firstReport(document));
        const QPixmap pixmap
            = document.imagePixmap(photos->fieldData(0, QStringLiteral("photo_image_id")).toInt());
        const qint64 ms = timer.elapsed();
        out() << "ms " << ms << Qt::endl;
        return pixmap.isNull() ? 1 : 0;
    });
}

int addFolder(const QString &file, const QString &folder)
{
    return withDocument(file, [&folder](KVXDocument &document) {
        KVXImageManagerWidget manager(PhotoCategoryDeficiency, nullptr);
        manager.slotDocumentOpened(&document);
        manager.slot_entryWidget_currentRowChanged(0);
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(folder);
        KVXMessage::Recorder boxes(QMessageBox::Ok);
        QElapsedTimer timer;
        const qint64 cpuStart = cpuMs();
        timer.start();
        manager.findChild<QToolButton *>(QStringLiteral("toolButtonAddFolder"))->click();
        const qint64 ms = timer.elapsed();
        const qint64 cpu = cpuMs() - cpuStart;
        out() << "cpu " << cpu << "\n";
        out() << "ms " << ms << "\nphotos " << manager.photoModel()->rowCount() << Qt::endl;
        return boxes.requests().isEmpty() ? 0 : 1;
    });
}

int storeAlone(const QString &file, const QString &folder)
{
    return withDocument(file, [&folder](KVXDocument &document) {
        const QFileInfoList files
            = QDir(folder).entryInfoList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
        QElapsedTimer timer;
        const qint64 cpuStart = cpuMs();
        timer.start();
        QStringList paths;
        for (const QFileInfo &info : files)
            paths << info.absoluteFilePath();
        int refused = 0;
        document.createImages(
            paths, [&refused](int, const KVXResult<int> &id) { refused += id.isError() ? 1 : 0; });
        if (refused > 0)
            return 1;
        const qint64 ms = timer.elapsed();
        const qint64 cpu = cpuMs() - cpuStart;
        out() << "cpu " << cpu << "\n";
        out() << "ms " << ms << "\nphotos " << files.size() << Qt::endl;
        return 0;
    });
}
int decodeAlone(const QString &folder)
{
    const QFileInfoList files
        = QDir(folder).entryInfoList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
    QElapsedTimer timer;
    const qint64 cpuStart = cpuMs();
    timer.start();
    for (const QFileInfo &info : files) {
        QImageReader reader(info.absoluteFilePath());
        if (reader.read().isNull())
            return 1;
    }
    const qint64 ms = timer.elapsed();
    const qint64 cpu = cpuMs() - cpuStart;
    out() << "cpu " << cpu << "\n";
    out() << "ms " << ms << "\nphotos " << files.size() << Qt::endl;
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    KVXResources::init();
    QApplication app(argc, argv);
    KVXServices::install();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("make") && args.size() == 3)
        return make(args.at(1), args.at(2).toInt());
    if (mode == QLatin1String("generate") && args.size() == 3)
        return generate(args.at(1), args.at(2).toInt());
    if (mode == QLatin1String("open") && args.size() == 2)
        return openManager(args.at(1));
    if (mode == QLatin1String("pixmap") && args.size() == 2)
        return firstPixmap(args.at(1));
    if (mode == QLatin1String("folder") && args.size() == 3)
        return addFolder(args.at(1), args.at(2));
    if (mode == QLatin1String("store") && args.size() == 3)
        return storeAlone(args.at(1), args.at(2));
    if (mode == QLatin1String("decode") && args.size() == 2)
        return decodeAlone(args.at(1));
    QTextStream(stderr) << "usage: see the head of bench/photo_manager.cpp\n";
    return 2;
}
