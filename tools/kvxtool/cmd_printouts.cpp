// The company list and the empty report form into a PDF, without dialogs: the
// save dialog (or, with --printer, the print dialog) is answered with OUT, and
// the viewer is not started; the path it would open is printed instead.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxprintdialogseam.h"
#include "document/kvxdocument.h"
#include "platform/kvxopener.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprintoutformblatt.h"

#include <QFileInfo>
#include <QUrl>

#include <functional>

namespace {
// Runs print(pdf) on the open document; 0 when the output was written.
int runPrintout(const QString &name, const QStringList &args,
                const std::function<bool(bool pdf, const QString &out)> &print)
{
    QStringList rest = args;
    const bool printer = rest.removeAll(QStringLiteral("--printer")) > 0;
    if (rest.size() != 2)
        return KvxTool::usage(name);
    const QString out = QFileInfo(rest.at(1)).absoluteFilePath();

    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, rest.at(0)))
        return 1;
    KVXFileDialog::Recorder saveDialog;
    saveDialog.queueAnswer(out);
    KVXPrintDialogSeam::Recorder printDialog;
    printDialog.queuePdf(out);
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([](const QUrl &url) {
        KvxTool::out(QStringLiteral("geöffnet: %1").arg(url.toLocalFile()));
        return true;
    });
    const bool written = print(!printer, out);
    KVXOpener::setRecorder(previous);
    KvxTool::closed(document);
    if (!written)
        KvxTool::error(QStringLiteral("%1: nichts geschrieben").arg(name));
    return written ? 0 : 1;
}

int runPrintCompanies(const QStringList &args)
{
    return runPrintout(QStringLiteral("print-companies"), args, [](bool pdf, const QString &out) {
        CWjPrintFirmList printout;
        printout.print(pdf, out);
        return printout.output_written();
    });
}

int runPrintForm(const QStringList &args)
{
    return runPrintout(QStringLiteral("print-form"), args, [](bool pdf, const QString &) {
        CWjPrintoutFormblatt printout;
        printout.print(pdf);
        return printout.output_written();
    });
}

KVXToolCommand printCompanies("print-companies", "FILE OUT.pdf [--printer]",
                              "company list of the document into OUT.pdf (--printer: through "
                              "the print dialog)",
                              &runPrintCompanies);
KVXToolCommand printForm("print-form", "FILE OUT.pdf [--printer]",
                         "empty report form with the document's page header into OUT.pdf",
                         &runPrintForm);
} // namespace
