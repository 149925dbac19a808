#include "platform/kvxopener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace KVXOpener {

namespace {
Recorder &recorderSlot()
{
    static Recorder recorder;
    return recorder;
}
} // namespace

bool openUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (recorderSlot())
        return recorderSlot()(url);
    return QDesktopServices::openUrl(url);
}

bool openPath(const QString &localPath)
{
    if (localPath.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(localPath));
}

void openPathChecked(const QString &localPath, const std::function<void()> &failed)
{
    auto fail = [failed] {
        if (failed)
            failed();
    };
    if (localPath.isEmpty())
        return fail();
    const QUrl url = QUrl::fromLocalFile(localPath);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (recorderSlot() || opener.isEmpty()) {
        if (!openUrl(url))
            fail();
        return;
    }
    // Started detached, the opener could not tell that it found no program.
    // Without a desktop environment it waits for the viewer it started: the
    // process stays until then. The application owns what is still waiting
    // at its end; ending the opener then leaves the viewer it started open.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({ localPath });
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     [process, fail](int code, QProcess::ExitStatus status) {
                         // Ended with the application: nobody is left to tell.
                         if ((status != QProcess::NormalExit || code != 0)
                             && !QCoreApplication::closingDown())
                             fail();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred,
                     [process, fail](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         fail();
                         process->deleteLater();
                     });
    process->start();
}

Recorder setRecorder(Recorder recorder)
{
    Recorder previous = recorderSlot();
    recorderSlot() = std::move(recorder);
    return previous;
}

} // namespace KVXOpener
