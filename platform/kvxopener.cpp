#include "platform/kvxopener.h"

#include <QDesktopServices>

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

Recorder setRecorder(Recorder recorder)
{
    Recorder previous = recorderSlot();
    recorderSlot() = std::move(recorder);
    return previous;
}

} // namespace KVXOpener
