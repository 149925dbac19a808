// Document life cycle from the command line: new, open, save, save-as, info.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxdocumentreadouts.h"

#include <QCoreApplication>

namespace {

// Files of the old format are refused before anything is opened, as the
// program's own open action does.
bool refuseOldFormat(const QString &path)
{
    // The path is lowered first, so "PLAN.WJT" is refused like "plan.wjt". Only the name is
    // tested; the file itself is not read.
    if (!path.toLower().endsWith(QLatin1String(".wjt")))
        return false;
    KVXMessage::information(
        nullptr, QCoreApplication::translate("KVXMainWindow", "Dateiformat"),
        QStringLiteral("Sie haben eine Datei mit einem alten Dateiformat ausgewählt. Wenn "
                       "Sie die Datei öffnen möchten, muss diese in das aktuelle Format "
                       "umgewandelt werden."));
    return true;
}

// Shared by open, info, save and save-as, so that each of them refuses the old format before the
// document touches the file. False covers both the refusal and a failed opening; the callers then
// return 1 without closing.
bool openDocument(KVXDocument &document, const QString &path)
{
    if (refuseOldFormat(path))
        return false;
    return KvxTool::opened(document, path);
}

// Needs no format check, as no existing file is opened: the document is created empty and gets its
// path only when it is saved.
int runNew(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("new"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::succeeded(document.newDocument()))
        return 1;
    const bool saved = KvxTool::succeeded(document.save(args.first()));
    // The document is closed even when saving failed. Both results are therefore stored first and
    // judged together; a single && expression would skip the close after a failed save.
    const bool closed = KvxTool::closed(document);
    if (!saved || !closed)
        return 1;
    KvxTool::out(QStringLiteral("saved %1").arg(args.first()));
    return 0;
}

// Prints nothing of its own on success; the exit code tells whether the document could be opened
// and closed.
int runOpen(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("open"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!openDocument(document, args.first()))
        return 1;
    return KvxTool::closed(document) ? 0 : 1;
}

int runInfo(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("info"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!openDocument(document, args.first()))
        return 1;
    KvxTool::out(QStringLiteral("fileversion: %1").arg(document.fileVersion()));
    KvxTool::out(
        QStringLiteral("reports: %1").arg(document.modelEntryAll()->rowCount(QModelIndex(), true)));
    // The tables found are checked against the expected names. The output follows the order of
    // documentTables(), and a table absent from the document still gets its line, without its rows
    // being counted.
    const KVXDocument::TableMap tables = document.readTableColumns();
    for (const QString &table : KVXDocument::documentTables()) {
        if (!tables.contains(table)) {
            KvxTool::out(QStringLiteral("%1: missing").arg(table));
            continue;
        }
        // The count is asked for by table name alone, with no document passed, so it belongs
        // before the closing below.
        KvxTool::out(QStringLiteral("%1: %2").arg(table).arg(documentTableRowCount(table)));
    }
    return KvxTool::closed(document) ? 0 : 1;
}

int runSave(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("save"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!openDocument(document, args.first()))
        return 1;
    // Called without a path, unlike in runNew and runSaveAs, to write back to the file that was
    // opened.
    const bool saved = KvxTool::succeeded(document.save());
    const bool closed = KvxTool::closed(document);
    if (!saved || !closed)
        return 1;
    KvxTool::out(QStringLiteral("saved %1").arg(args.first()));
    return 0;
}

int runSaveAs(const QStringList &args)
{
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("save-as"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!openDocument(document, args.first()))
        return 1;
    // Only this second path is written to; the first one just names the source. As in runSave, the
    // result is kept until the document is closed, and success is reported only when both steps
    // worked.
    const bool saved = KvxTool::succeeded(document.save(args.at(1)));
    const bool closed = KvxTool::closed(document);
    if (!saved || !closed)
        return 1;
    KvxTool::out(QStringLiteral("saved %1").arg(args.at(1)));
    return 0;
}

KVXToolCommand newCommand("new", "FILE", "creates a new document and saves it as FILE", &runNew);
KVXToolCommand openCommand("open", "FILE", "opens and closes a document (exit 1 when it fails)",
                           &runOpen);
KVXToolCommand infoCommand("info", "FILE",
                           "prints the file version, the report count and every table's rows",
                           &runInfo);
KVXToolCommand saveCommand("save", "FILE", "opens a document, saves it in place and closes it",
                           &runSave);
KVXToolCommand saveAsCommand("save-as", "FILE NEWFILE",
                             "opens a document, saves it as NEWFILE and closes it", &runSaveAs);
} // namespace
