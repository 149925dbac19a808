// The daily report printout from the command line: into a PDF file, or as the
// preview's page images copied into a folder before the preview is closed.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxtempdir.h"
#include "document/kvxdocument.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjprintpreview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {
// Prints one line for each entry of report_pages(): first the pages counted, then the pages
// printed.
void printPages(const CWjPrintoutReport &printout)
{
    for (const auto &pages : printout.report_pages())
        KvxTool::out(
            QStringLiteral("Seiten: %1 gezählt, %2 gedruckt").arg(pages.first).arg(pages.second));
}

int runPrintReport(const QStringList &args)
{
    if (args.size() < 3)
        return KvxTool::usage(QStringLiteral("print-report"));
    const QString out = QFileInfo(args.last()).absoluteFilePath();
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    QList<int> ids;
    bool written = false;
    // The numbers lie between FILE and the output path: of five arguments, mid(1, 3) takes the
    // middle three. If the ids cannot be found, nothing is printed, written stays false and the
    // exit code is 1.
    if (KvxTool::reportIds(document, args.mid(1, args.size() - 2), ids)) {
        CWjPrintoutReport printout(nullptr, ids);
        printout.print(PrintoutPdf, out, false);
        written = printout.output_written();
        printPages(printout);
    }
    KvxTool::closed(document);
    if (!written)
        KvxTool::error(QStringLiteral("print-report: nichts geschrieben"));
    return written ? 0 : 1;
}

int runPreviewReport(const QStringList &args)
{
    if (args.size() != 3)
        return KvxTool::usage(QStringLiteral("preview-report"));
    const QString folder = QFileInfo(args.at(2)).absoluteFilePath();
    // mkpath() also succeeds when the folder is already there, so the error means that it could
    // not be made.
    if (!QDir().mkpath(folder)) {
        KvxTool::error(QStringLiteral("preview-report: Ordner %1 fehlt").arg(folder));
        return 1;
    }
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    QList<int> ids;
    int copied = 0;
    if (KvxTool::reportIds(document, { args.at(1) }, ids)) {
        // The preview deletes its page files when it closes: copy them while it
        // is shown, then close it as a user would.
        QTimer watcher;
        // The timer fires inside the event loop of the preview, while print() below is still
        // waiting. The lambda refers to locals of this function, and the timer ends with the
        // block, before they do.
        QObject::connect(&watcher, &QTimer::timeout, [&]() {
            auto *preview = qobject_cast<CWjPrintPreview *>(QApplication::activeModalWidget());
            // The preview is not up yet; the next tick looks again.
            if (!preview)
                return;
            // Stopped before the copying, so the pages are copied once.
            watcher.stop();
            const QDir temp(KVXTempDir::path());
            for (const QString &name :
                 temp.entryList({ QStringLiteral("picture_*.jpeg") }, QDir::Files, QDir::Name)) {
                const QString target = QDir(folder).filePath(name);
                // QFile::copy() does not overwrite, so a page of an earlier run has to go first.
                QFile::remove(target);
                if (QFile::copy(temp.filePath(name), target)) {
                    KvxTool::out(target);
                    ++copied;
                }
            }
            // Ends the preview, and with it the wait in print() below.
            preview->accept();
        });
        // Must start before print(), which returns only after the preview is closed.
        watcher.start(50);
        CWjPrintoutReport printout(nullptr, ids);
        printout.print(PrintoutPreview, QString(), false);
        printPages(printout);
    }
    KvxTool::closed(document);
    if (copied == 0)
        KvxTool::error(QStringLiteral("preview-report: keine Seiten"));
    // One copied page is enough for success; a page that could not be copied is missing from the
    // printed paths.
    return copied > 0 ? 0 : 1;
}

KVXToolCommand printReport("print-report", "FILE NUMBER... OUT.pdf",
                           "daily reports with these numbers into OUT.pdf, each on its own pages",
                           &runPrintReport);
KVXToolCommand previewReport("preview-report", "FILE NUMBER DIR",
                             "the preview's page images of one daily report, copied into DIR",
                             &runPreviewReport);
} // namespace
