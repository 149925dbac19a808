// Runs a report definition of the report engine on a document into a PDF,
// the way the window's report actions run it, without the save dialog.
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxdocument.h"
#include "document/kvxreportrows.h"
#include "platform/kvxreport.h"

#include <QFileInfo>
#include <QLocale>

namespace {
// Runs the definition to a preview first and makes the PDF from that run. The || stops at the
// first step that fails, and lastErrorMsg() serves for either.
bool writeReport(const QString &definition, const QString &out)
{
    KVXReport report;
    report.setReportFile(definition);
    // The engine gets the language part of the locale: "de_DE" becomes "de".
    report.setCurrentLanguage(QLocale().name().left(2));
    report.setRowSource(KVXDocumentReportRows::ofOpenDocument());
    if (!report.runReportToPreview() || !report.runReportToPDF(out)) {
        KvxTool::error(QStringLiteral("Fehler bei Berichtsvorlage: %1").arg(report.lastErrorMsg()));
        return false;
    }
    KvxTool::out(QStringLiteral("%1: %2 Seite(n)")
                     .arg(QFileInfo(out).absoluteFilePath())
                     .arg(report.output().pageCount()));
    return true;
}

int runReport(const QStringList &args)
{
    if (args.size() != 3)
        return KvxTool::usage(QStringLiteral("run-report"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    // A document that opened but is not in a valid state ends with exit code 1 and no report. The
    // rows come from the open document, so it is closed after the report is written.
    const bool ok = document.state_valid() && writeReport(args.at(1), args.at(2));
    KvxTool::closed(document);
    return ok ? 0 : 1;
}

KVXToolCommand reportCommand("run-report", "FILE DEFINITION OUT.pdf",
                             "runs a report definition on a document into a PDF", &runReport);
} // namespace
