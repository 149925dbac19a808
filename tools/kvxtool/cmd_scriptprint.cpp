// The script printouts from the command line: into a PDF file without a
// dialog, or as the preview's page pictures (with a search text marked),
// reporting the pages made and the time the run took.
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxdocument.h"
#include "script/kvxscriptenv.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {

int scriptPrintKind(const QString &text, bool *ok)
{
    const int kind = text.toInt(ok);
    *ok = *ok && kind >= 0 && kind <= 3;
    return kind;
}

int runScriptPrint(const QStringList &args)
{
    if (args.size() < 4 || args.size() > 5)
        return KvxTool::usage(QStringLiteral("script-print"));
    const QString target = args.at(1);
    const bool pdf = target == QLatin1String("pdf");
    if (!pdf && target != QLatin1String("preview"))
        return KvxTool::usage(QStringLiteral("script-print"));
    bool kindOk = false;
    const int kind = scriptPrintKind(args.at(2), &kindOk);
    if (!kindOk) {
        KvxTool::error(QStringLiteral("script-print: Art %1 unbekannt (0 bis 3)").arg(args.at(2)));
        return 1;
    }
    if (pdf && args.size() != 5)
        return KvxTool::usage(QStringLiteral("script-print"));

    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    // "-" names no report: the empty form and the company list need none.
    QStringList numbers;
    if (args.at(3) != QLatin1String("-")) {
        for (const QString &number : args.at(3).split(QLatin1Char(','), Qt::SkipEmptyParts))
            numbers << number.trimmed();
    }
    QList<int> ids;
    int result = 1;
    if (KvxTool::reportIds(document, numbers, ids)) {
        KVXScriptEnv env;
        int errors = 0;
        QObject::connect(&env, &KVXScriptEnv::scriptErrorOccured,
                         [&errors](const QString &file, int line, const QString &message) {
                             ++errors;
                             KvxTool::error(
                                 QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message));
                         });
        QStringList pages;
        QElapsedTimer clock;
        clock.start();
        const QString out = pdf ? QFileInfo(args.at(4)).absoluteFilePath() : QString();
        const QString text = !pdf && args.size() == 5 ? args.at(4) : QString();
        const bool ran = env.runPrint(pdf ? ScriptPrintPdf : ScriptPrintPreview, kind, &document,
                                      ids, out, &pages, text, false, false);
        const qint64 elapsed = clock.elapsed();
        // A script error has been printed already; a run that wrote nothing
        // (a PDF in a folder that is missing or cannot be written) says so.
        if (!ran)
            KvxTool::error(pdf ? QStringLiteral("script-print: PDF %1 nicht geschrieben").arg(out)
                               : QStringLiteral("script-print: keine Vorschau erstellt"));
        if (ran && errors == 0) {
            if (pdf) {
                KvxTool::out(out);
            } else {
                KvxTool::out(QStringLiteral("Seiten: %1").arg(pages.size()));
                for (const QString &page : pages)
                    KvxTool::out(
                        QStringLiteral("%1 (%2 Bytes)").arg(page).arg(QFileInfo(page).size()));
            }
            KvxTool::out(QStringLiteral("Zeit: %1 ms").arg(elapsed));
            result = 0;
        }
    }
    KvxTool::closed(document);
    return result;
}

KVXToolCommand scriptPrint(
    "script-print", "FILE pdf|preview KIND NUMBERS [OUT|TEXT]",
    "the script printout of KIND (0/1 daily reports, 2 empty form, 3 company "
    "list) for the reports NUMBERS (comma-separated, - for none) into the PDF file OUT, "
    "or as preview pages with TEXT marked",
    &runScriptPrint);
} // namespace
