// The settings exchange file and the suggestion-text exchange from the
// command line.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "mainwindow/kvxmainwindow.h"

#include <QFileInfo>

namespace {

// These commands write the settings to a file, read them back, and exchange suggestion texts,
// using the program's own dialog and window classes for the work. Each static KVXToolCommand
// enters its function in the tool's registry, and the function's return value becomes the exit
// code: 0 for success, 1 for failure, or what usage() returns for wrong arguments. Loading needs
// no user, because a queued file name and a temporary message responder stand in for one.
int runSave(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("settings-save"));
    const KVXError written = KVXExchangeSettingsDialog::writeSettingsFile(args.first());
    if (written.isError()) {
        KvxTool::error(written.fullText());
        return 1;
    }
    return 0;
}

int runLoad(const QStringList &args)
{
    // The switch may stand before or after the file name. "a.sxf --restore" leaves one file and
    // restore true; "--restore" alone leaves no file and ends in the usage text.
    const bool restore = args.contains(QStringLiteral("--restore"));
    QStringList files = args;
    files.removeAll(QStringLiteral("--restore"));
    if (files.size() != 1)
        return KvxTool::usage(QStringLiteral("settings-load"));
    // The file the user would pick in the dialog.
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(QFileInfo(files.first()).absoluteFilePath());
    // Running the command is the answer to "overwrite the settings?", whose
    // default is to cancel; every other box keeps the harness's answer.
    KVXMessage::Responder harness;
    // The lambda takes harness by reference because the previous responder is assigned only after
    // the lambda has been built; a copy would hold an empty function.
    harness = KVXMessage::setResponder([&harness](const KVXMessage::Request &request) {
        if (request.icon == QMessageBox::Question && (request.buttons & QMessageBox::Ok)
            && request.title == KVXExchangeSettingsDialog::tr("Einstellungen laden")) {
            // Called only so that the question is still printed; its answer is dropped.
            if (harness)
                harness(request);
            return QMessageBox::Ok;
        }
        return harness ? harness(request) : request.defaultButton;
    });
    KVXExchangeSettingsDialog dialog;
    const bool loaded = dialog.readSettingsFile(restore);
    // The installed lambda refers to the local harness, so it must be replaced before this
    // function returns.
    KVXMessage::setResponder(harness);
    return loaded ? 0 : 1;
}

int runCompleterSync(const QStringList &args)
{
    if (!args.isEmpty())
        return KvxTool::usage(QStringLiteral("completer-sync"));
    KVXMainWindow window;
    return window.syncCompleterTexts() ? 0 : 1;
}

KVXToolCommand saveCommand("settings-save", "OUT",
                           "writes the settings exchange file (.sxf) of the current settings",
                           &runSave);
KVXToolCommand loadCommand("settings-load", "IN [--restore]",
                           "reads a settings exchange file; --restore replaces the stored "
                           "suggestion texts and needs the safety-copy folder",
                           &runLoad);
KVXToolCommand syncCommand("completer-sync", "",
                           "exchanges the suggestion texts with Completer.xml in the Dropbox "
                           "app folder when documents are synchronised",
                           &runCompleterSync);

} // namespace
