// Dropbox synchronisation from the command line: switching a document on or
// off through the main window's own actions, and the synchronisation run the
// window makes when it starts. The Dropbox folder is the one host.db names
// under $HOME/.dropbox.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "mainwindow/kvxmainwindow.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Passes the boxes on to the tool's own answers, except that the tool never
// chooses a Dropbox folder, never switches documents off for a missing one
// and never deletes a Dropbox copy: those answers stay with a person.
class DropboxAnswers
{
public:
    DropboxAnswers()
    {
        m_previous = KVXMessage::setResponder([this](const KVXMessage::Request &request) {
            const QString yes = request.buttonTexts.value(QMessageBox::Yes);
            const QMessageBox::StandardButton answer
                = m_previous ? m_previous(request) : QMessageBox::Ok;
            if (request.icon == QMessageBox::Critical)
                m_failed = true;
            if (yes == QStringLiteral("Dropbox-Ordner wählen")
                || yes == QStringLiteral("Synchronisation ausschalten")
                || yes == QStringLiteral("Dropbox-Datei löschen"))
                return QMessageBox::No;
            return answer;
        });
    }
    ~DropboxAnswers() { KVXMessage::setResponder(m_previous); }
    DropboxAnswers(const DropboxAnswers &) = delete;
    DropboxAnswers &operator=(const DropboxAnswers &) = delete;

    bool failed() const { return m_failed; }

private:
    KVXMessage::Responder m_previous;
    bool m_failed = false;
    // No folder dialog ever opens: it is cancelled.
    KVXFileDialog::Recorder m_dialogs;
};

int switchDocument(const QStringList &args, const QString &name, bool on)
{
    if (args.size() != 1)
        return KvxTool::usage(name);
    const QString path = QFileInfo(args.first()).absoluteFilePath();
    DropboxAnswers answers;
    KVXMainWindow window;
    if (!KvxTool::opened(window, path))
        return 1;
    if (on)
        window.on_actionStartDropboxSync_triggered();
    else
        window.on_actionStopDropboxSync_triggered();
    const bool listed = window.isSyncFile(path);
    KvxTool::closed(window);
    if (listed != on)
        return 1;
    KvxTool::out(QStringLiteral("%1 %2").arg(on ? QStringLiteral("on") : QStringLiteral("off"),
                                             QDir::toNativeSeparators(path)));
    return 0;
}

int runDropboxOn(const QStringList &args)
{
    return switchDocument(args, QStringLiteral("dropbox-on"), true);
}

int runDropboxOff(const QStringList &args)
{
    return switchDocument(args, QStringLiteral("dropbox-off"), false);
}

int runDropboxSync(const QStringList &args)
{
    if (!args.isEmpty())
        return KvxTool::usage(QStringLiteral("dropbox-sync"));
    DropboxAnswers answers;
    // The window brings every listed document into step as it starts.
    KVXMainWindow window;
    for (const KVXSyncFileRecord &record : window.syncFileRecords())
        KvxTool::out(QStringLiteral("%1\t%2").arg(record.lastSync.toString(Qt::ISODate),
                                                  QDir::toNativeSeparators(record.filePath)));
    return answers.failed() ? 1 : 0;
}

KVXToolCommand onCommand("dropbox-on", "FILE", "switches Dropbox synchronisation on for a document",
                         &runDropboxOn);
KVXToolCommand offCommand("dropbox-off", "FILE",
                          "switches Dropbox synchronisation off for a document", &runDropboxOff);
KVXToolCommand syncCommand("dropbox-sync", "",
                           "brings every synchronised document into step with its Dropbox copy "
                           "and lists them",
                           &runDropboxSync);

} // namespace
