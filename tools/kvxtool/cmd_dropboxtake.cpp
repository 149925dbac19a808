// Taking over a document from the Dropbox app folder into a local folder, run
// by the main window's own command with its questions answered by the tool.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "mainwindow/kvxmainwindow.h"

#include <QDir>
#include <QFileInfo>

namespace {

int runDropboxTake(const QStringList &arguments)
{
    QStringList args = arguments;
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("dropbox-take"));
    const QString source = QFileInfo(args.at(0)).absoluteFilePath();
    const QString folder = QFileInfo(args.at(1)).absoluteFilePath();

    bool failed = false;
    const KVXMessage::Responder previous
        = KVXMessage::setResponder([&](const KVXMessage::Request &request) {
              KvxTool::error(request.text);
              if (request.icon == QMessageBox::Critical)
                  failed = true;
              // An existing file is replaced only when asked to; the copy is
              // not opened here.
              if (request.buttons.testFlag(QMessageBox::Open))
                  return replace ? QMessageBox::Ok : QMessageBox::No;
              if (request.buttons.testFlag(QMessageBox::Yes))
                  return QMessageBox::No;
              return QMessageBox::Ok;
          });
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(source);
    dialogs.queueAnswer(folder);

    int result = 1;
    {
        KVXMainWindow window;
        window.syncNewDropboxFile();
        const QString target = QDir(folder).filePath(QFileInfo(source).fileName());
        if (!failed && window.isSyncFile(target)) {
            KvxTool::out(QStringLiteral("taken over %1").arg(target));
            result = 0;
        }
    }
    KVXMessage::setResponder(previous);
    return result;
}

KVXToolCommand dropboxTakeCommand(
    "dropbox-take", "FILE FOLDER [--replace]",
    "copies FILE from the Dropbox app folder into FOLDER and switches synchronisation on "
    "(--replace: over an existing file of that name)",
    &runDropboxTake);

} // namespace
