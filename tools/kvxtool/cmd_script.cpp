// The exchange with the mobile device from the command line: the main
// window's two actions run the installed scripts, the file the scripts ask
// for is the one given here, and the tool says yes to the window's question.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "mainwindow/kvxmainwindow.h"

#include <QFileInfo>

namespace {

// Passes every box on to the tool's responder and notes whether an error
// (a script error among them) was shown.
class ErrorLog
{
public:
    ErrorLog()
    {
        m_previous = KVXMessage::setResponder([this](const KVXMessage::Request &request) {
            if (request.icon == QMessageBox::Critical)
                m_failed = true;
            return m_previous ? m_previous(request) : QMessageBox::Ok;
        });
    }
    ~ErrorLog() { KVXMessage::setResponder(m_previous); }
    ErrorLog(const ErrorLog &) = delete;
    ErrorLog &operator=(const ErrorLog &) = delete;

    bool failed() const { return m_failed; }

private:
    KVXMessage::Responder m_previous;
    bool m_failed = false;
};

int runScriptExchange(const QStringList &args)
{
    const bool isExport = args.size() == 4 && args.at(1) == QLatin1String("export");
    const bool isImport = args.size() == 3 && args.at(1) == QLatin1String("import");
    if (!isExport && !isImport)
        return KvxTool::usage(QStringLiteral("script-exchange"));

    ErrorLog log;
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(QFileInfo(args.last()).absoluteFilePath());

    KVXMainWindow window;
    if (!KvxTool::opened(window, QFileInfo(args.first()).absoluteFilePath()))
        return 1;
    int code = 0;
    if (isExport) {
        const int row = KvxTool::findReport(*window.document(), args.at(2));
        if (row < 0) {
            KvxTool::closed(window);
            return 1;
        }
        window.entryWidget()->actionGoto(row, -1);
        window.on_actionEntryExportPocketPC_triggered();
    } else {
        window.on_actionEntryImportPocketPC_triggered();
        if (!log.failed()
            && window.saveDocument(false, true) != KVXMainWindow::DocumentResult::Done)
            code = 1;
    }
    KvxTool::closed(window);
    if (log.failed())
        return 1;
    if (dialogs.requests().isEmpty()) {
        KvxTool::error(QStringLiteral("the scripts asked for no file"));
        return 1;
    }
    if (code == 0)
        KvxTool::out(isExport ? QStringLiteral("exported %1").arg(args.last())
                              : QStringLiteral("imported %1").arg(args.last()));
    return code;
}

KVXToolCommand scriptExchange("script-exchange", "FILE export NUMBER OUT | FILE import IN",
                              "runs the mobile device's export of a report into OUT, or its "
                              "import from IN (then saves)",
                              &runScriptExchange);

} // namespace
