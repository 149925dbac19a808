// Runs a report definition of the report engine on a document into a PDF,
// the way the window's report actions run it, without the save dialog.
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxdocument.h"
#include "platform/kvxreport.h"

#include <QFileInfo>
#include <QLocale>

namespace {
int runReport(const QStringList &args)
{
    if (args.size() != 3)
        return KvxTool::usage(QStringLiteral("run-report"));
    KVXDocument document;
    if (!document.open(args.at(0)))
        return 1;
    if (!KVXDocument::database()) {
        document.close();
        return 1;
    }
    KVXReport report;
    report.setReportFile(args.at(1));
    report.setCurrentLanguage(QLocale().name().left(2));
    report.setDatabase(*KVXDocument::database());
    bool ok = report.runReportToPreview() && report.runReportToPDF(args.at(2));
    if (!ok)
        KvxTool::error(QStringLiteral("Fehler bei Berichtsvorlage: %1").arg(report.lastErrorMsg()));
    else
        KvxTool::out(QStringLiteral("%1: %2 Seite(n)")
                         .arg(QFileInfo(args.at(2)).absoluteFilePath())
                         .arg(report.output().pageCount()));
    document.close();
    return ok ? 0 : 1;
}

KvxToolCommand reportCommand("run-report", "FILE DEFINITION OUT.pdf",
                             "runs a report definition on a document into a PDF", &runReport);
} // namespace
