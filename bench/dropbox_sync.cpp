// Dropbox synchronisation on a large document: the upload and the download
// the window makes (through a temporary name, time kept; the download with
// its backup turned over), and a start-up run over many documents that are
// all in step. Prints milliseconds per run; bench/dropbox_sync compares them
// with cp of the same file.
//
//   kvxbench_dropbox copy SAMPLE WORKDIR RUNS      upload and download
//   kvxbench_dropbox run SAMPLE WORKDIR COUNT RUNS start-up run over COUNT documents
//
// WORKDIR gets a home folder with host.db and a Dropbox folder of its own.
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "platform/kvxfilestate.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTextStream>

namespace {

QString appFolder(const QString &work)
{
    return work + QStringLiteral("/Dropbox/Apps/Tarnholm");
}

bool prepare(const QString &work)
{
    const QString home = work + QStringLiteral("/home");
    if (!QDir().mkpath(home + QStringLiteral("/.dropbox")) || !QDir().mkpath(appFolder(work)))
        return false;
    qputenv("HOME", QFile::encodeName(home));
    QFile hostDb(home + QStringLiteral("/.dropbox/host.db"));
    if (!hostDb.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    hostDb.write("bench\n" + (work + QStringLiteral("/Dropbox")).toUtf8().toBase64() + '\n');
    QSettings().remove(QStringLiteral("syncFileList"));
    return true;
}

void print(const char *what, const QList<qint64> &times)
{
    QTextStream out(stdout);
    out << what;
    for (qint64 t : times)
        out << ' ' << t;
    out << '\n';
}

int copies(const QString &sample, const QString &work, int runs)
{
    if (!prepare(work))
        return 1;
    const QString local = work + QStringLiteral("/local.wj2");
    const QString copy = appFolder(work) + QStringLiteral("/local.wj2");
    QFile::remove(local);
    QFile::remove(copy);
    if (!QFile::copy(sample, local))
        return 1;
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    window.addSyncFile(local, QDateTime());
    QList<qint64> up;
    QList<qint64> down;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (window.copyToDropbox(local, copy, true) != KVXDropboxSync::Upload::Copied)
            return 1;
        up << timer.elapsed();
        timer.start();
        if (window.copyFromDropbox(copy, local, true) != KVXDropboxSync::Download::Copied)
            return 1;
        down << timer.elapsed();
    }
    print("upload", up);
    print("download", down);
    return 0;
}

int startUpRun(const QString &sample, const QString &work, int count, int runs)
{
    if (!prepare(work))
        return 1;
    const QString docs = work + QStringLiteral("/docs");
    QDir().mkpath(docs);
    QList<KVXSyncFileRecord> records;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("doc%1.wj2").arg(i, 2, 10, QLatin1Char('0'));
        const QString local = docs + QLatin1Char('/') + name;
        const QString copy = appFolder(work) + QLatin1Char('/') + name;
        QFile::remove(local);
        QFile::remove(copy);
        if (!QFile::copy(sample, local) || !QFile::copy(sample, copy))
            return 1;
        // Both copies of one second and the last synchronisation at it:
        // the start finds nothing to carry either way.
        const KVXFileState::CopyTime time = KVXFileState::at(local).copyTime();
        if (!time.isValid() || !KVXFileState::setCopyTime(copy, time))
            return 1;
        records.append({ local, time.kept() });
    }
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("syncFileList"));
        settings.beginWriteArray(QStringLiteral("syncFiles"), records.size());
        for (int i = 0; i < records.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("filePath"), records.at(i).filePath);
            settings.setValue(QStringLiteral("lastSync"), records.at(i).lastSync);
        }
        settings.endArray();
        settings.endGroup();
    }
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXMainWindow window;
    if (window.syncFileCount() != count || !boxes.requests().isEmpty())
        return 1;
    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.syncAllDropboxFiles();
        times << timer.elapsed();
    }
    print("run", times);
    return boxes.requests().isEmpty() ? 0 : 1;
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
    if (mode == QLatin1String("copy") && args.size() == 4)
        return copies(args.at(1), args.at(2), args.at(3).toInt());
    if (mode == QLatin1String("run") && args.size() == 5)
        return startUpRun(args.at(1), args.at(2), args.at(3).toInt(), args.at(4).toInt());
    QTextStream(stderr) << "usage: see the head of bench/dropbox_sync.cpp\n";
    return 2;
}
