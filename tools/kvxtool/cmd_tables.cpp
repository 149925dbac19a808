// Report tables from the command line: drop rows onto rows as a drag in the
// editor does, and a picture of a table view with its buttons.
#include "tools/kvxtool/kvxtool.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QMimeData>

#include <functional>
#include <memory>

namespace {
// The model of a report's table, or null after a message.
KVXSqlTableModel *reportTable(KVXDocument &document, const QString &number, const QString &table)
{
    // The name is resolved before the reports are searched, so a mistyped table is reported with
    // the sorted list of known names even if the report number is wrong too.
    const int section = KVXReportSections::indexOfName(table);
    if (section < 0) {
        QStringList known;
        for (const KVXReportSections::Section &each : KVXReportSections::all())
            known << QLatin1String(each.name);
        known.sort();
        KvxTool::error(QStringLiteral("unbekannte Tabelle \"%1\"; bekannt: %2")
                           .arg(table, known.join(QStringLiteral(", "))));
        return nullptr;
    }
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    const int count = reports->rowCount(QModelIndex(), true);
    // A report matches by its displayed number text or by the raw value of its number field, and
    // the first matching row wins. Where several reports share a raw number, the full displayed
    // text tells them apart only if no earlier row matches.
    for (int row = 0; row < count; ++row) {
        if (document.entryNumberText(row) == number
            || reports->fieldData(row, QStringLiteral("number")).toString() == number) {
            const int entryId = reports->fieldData(row, QStringLiteral("id")).toInt();
            return document.modelOfSection(section, entryId);
        }
    }
    KvxTool::error(QStringLiteral("Bericht %1 nicht gefunden").arg(number));
    return nullptr;
}

// Shared frame of the table commands: opens the file args[0], finds table args[2] of report
// args[1], runs work on its model and closes the document again. Callers must have checked that at
// least three arguments exist. The model is only valid for work's use inside this call, since the
// document is local.
int withTable(const QStringList &args, bool save,
              const std::function<bool(KVXDocument &, KVXSqlTableModel *)> &work)
{
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    KVXSqlTableModel *model = reportTable(document, args.at(1), args.at(2));
    const bool done = model && work(document, model);
    // Saving happens only after work returned true, so a refused drop writes nothing. With save
    // false, the result of work alone decides the exit code.
    const bool saved = done && (!save || KvxTool::succeeded(document.save()));
    KvxTool::closed(document);
    return saved ? 0 : 1;
}

// SOURCE is a row or, for photos, a block "first-last"; the drop lands on
// TARGET's first visible column as a mouse drop would.
int runDropRow(const QStringList &args)
{
    if (args.size() < 5 || args.size() > 6
        || (args.size() == 6 && args.at(5) != QLatin1String("copy")))
        return KvxTool::usage(QStringLiteral("drop-row"));
    // "3-5" gives first 3 and last 5, while "3" gives 3 for both, with ok2 left at its initial
    // true. "5-3" is refused because last is below first, and "-1" because the part before the
    // dash is empty. The numbers go to the model unchanged, so rows count from 0.
    const QStringList range = args.at(3).split(QLatin1Char('-'));
    bool ok1 = false;
    bool ok2 = true;
    bool ok3 = false;
    const int first = range.value(0).toInt(&ok1);
    const int last = range.size() > 1 ? range.value(1).toInt(&ok2) : first;
    const int target = args.at(4).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || range.size() > 2 || last < first)
        return KvxTool::usage(QStringLiteral("drop-row"));
    const Qt::DropAction action = args.size() == 6 ? Qt::CopyAction : Qt::MoveAction;
    return withTable(args, true, [=](KVXDocument &, KVXSqlTableModel *model) {
        const int column = model->tableName() == QLatin1String("entry_photo") ? 5 : 3;
        QModelIndexList dragged;
        for (int row = first; row <= last; ++row)
            dragged << model->index(row, column);
        // mimeData() hands its object to the caller, so it is owned here; it may also be null,
        // which the next statement treats as a refused drop.
        std::unique_ptr<QMimeData> data(model->mimeData(dragged));
        // Row and column -1 with a valid parent index is Qt's way of saying that the drop fell
        // directly on that item, not between rows.
        const bool done
            = data && model->dropMimeData(data.get(), action, -1, -1, model->index(target, column));
        if (!done)
            KvxTool::error(QStringLiteral("Ablegen abgelehnt"));
        return done;
    });
}

int runTableShot(const QStringList &args)
{
    if (args.size() != 4)
        return KvxTool::usage(QStringLiteral("table-shot"));
    const QString png = args.at(3);
    // The view is local to the lambda, so it is gone before withTable() closes the document that
    // supplied the model. Nothing is saved, as false is passed.
    return withTable(args, false, [png](KVXDocument &, KVXSqlTableModel *model) {
        KVXTableView view;
        view.setModel(model);
        view.setFieldHidden(QStringLiteral("id"), true);
        view.setFieldHidden(QStringLiteral("entry_id"), true);
        view.setToolTip(model->objectName());
        view.setWindowTitle(model->objectName());
        view.resize(640, 240);
        view.show();
        // Handling the show can queue further layout and paint events, so several passes run
        // before the picture is taken.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        if (!view.grab().save(png)) {
            KvxTool::error(QStringLiteral("%1 konnte nicht geschrieben werden").arg(png));
            return false;
        }
        return true;
    });
}

KVXToolCommand dropRowCommand("drop-row", "FILE NUMBER TABLE SOURCE TARGET [copy]",
                              "drops a report table's row (photos: a block FIRST-LAST) onto "
                              "another row, moving or copying, and saves",
                              &runDropRow);
KVXToolCommand tableShotCommand("table-shot", "FILE NUMBER TABLE PNG",
                                "shows a report table in its view and writes a picture of it",
                                &runTableShot);
} // namespace
