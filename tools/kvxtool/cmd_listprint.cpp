// The lists across reports (kinds 0-9 of the list dialog) into a PDF, as the
// list dialog's print button runs them, without dialogs: the save
// dialog (or, with --printer, the print dialog) is answered with OUT, and the
// viewer is not started; the path it would open is printed instead.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxprintdialogseam.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "lists/cwjprintoutequipment.h"
#include "lists/cwjtablelists.h"
#include "platform/kvxopener.h"
#include "printout/cwjprintouttimerecording.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

namespace {
// The position is the kind number: kindOf returns the index and runPrintList casts it to
// CWjTableLists::Kind. The order therefore has to follow that enum up to Equipment, with
// "workforce" at 8 and "equipment" at 9.
const char *const KindNames[]
    = { "deficiencies", "obstructions", "delays",     "directives", "services",
        "materials",    "measures",     "deliveries", "workforce",  "equipment" };

// Takes a kind as number or as name, so "8" and "workforce" both give 8. The name comparison is
// case-sensitive, and whatever matches neither way gives -1, which runPrintList answers with the
// usage text.
int kindOf(const QString &text)
{
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // A text that parses as a number is settled here and is not tried as a name: "12" and "-3"
    // both end as -1.
    if (isNumber)
        return number >= 0 && number <= CWjTableLists::Equipment ? number : -1;
    for (int kind = 0; kind <= CWjTableLists::Equipment; ++kind) {
        if (text == QLatin1String(KindNames[kind]))
            return kind;
    }
    return -1;
}

// Tries ISO first, then the German order, so "2024-03-05" and "5.3.2024" give the same day. Other
// text comes back as an invalid QDate, which the caller has to test.
QDate dateOf(const QString &text)
{
    const QDate iso = QDate::fromString(text, Qt::ISODate);
    return iso.isValid() ? iso : QDate::fromString(text, QStringLiteral("d.M.yyyy"));
}

// Turns "3, 7" into 3 and 7; blanks around a part are trimmed and duplicates stay. One bad part,
// as the empty one in "3,,7", sets ok to false and leaves a partial list, so the result may be
// used only when ok is true.
QList<int> idsOf(const QString &text, bool *ok)
{
    QList<int> ids;
    *ok = !text.isEmpty();
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool isNumber = false;
        const int id = part.trimmed().toInt(&isNumber);
        if (!isNumber) {
            *ok = false;
            break;
        }
        ids << id;
    }
    return ids;
}

// The id of the report with the number text (or number value); without a
// number the last report of the list, where the report list opens.
int reportId(KVXDocument &document, const QString &number)
{
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    const int rows = reports->rowCount(QModelIndex(), true);
    // Without a number the search starts on the last row, and the loop condition row < 0 skips the
    // loop. An empty report list gives 0 - 1 = -1 and so the same "not found" as an unknown
    // number.
    int row = number.isEmpty() ? rows - 1 : -1;
    for (int r = 0; row < 0 && r < rows; ++r) {
        // The full number text is compared first. The bare value counts only for a report without
        // a letter, so a lettered report is not picked by its digits alone; the first matching row
        // wins.
        if (document.entryNumberText(r) == number
            || (document.entryNumberLetter(r).isNull()
                && QString::number(document.entryNumberValue(r)) == number))
            row = r;
    }
    if (row < 0)
        return -1;
    return reports->fieldData(row, QStringLiteral("id")).toInt();
}

// Reads and checks the options before the document is opened, then queues the dialog answers, runs
// the printout that fits the kind, puts the opener back, closes the document and reports. Exit
// code 1 covers usage of a missing report, a failed opening and an empty result.
int runPrintList(const QStringList &args)
{
    const QString name = QStringLiteral("print-list");
    QStringList positional;
    CWjTableLists::Options options;
    // The options start as a dialog selection in bits. Scope bit 0 limits the list to the one
    // report until --all clears it; bits 1 and 2 are set by --without-company and --companies.
    // Sort bit 0 is cleared by --by-company and bit 1 by --desc.
    options.scope.setBit(0);
    options.sort.setBit(0);
    options.sort.setBit(1);
    bool printer = false;
    bool timed = false;
    int companyList = 0;
    QString report;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Moves i on to the option's value, so the loop does not read that value again as an
        // argument of its own. Returns false when the option is the last argument.
        auto next = [&](QString *value) {
            if (i + 1 >= args.size())
                return false;
            *value = args.at(++i);
            return true;
        };
        QString value;
        if (arg == QLatin1String("--all")) {
            options.scope.clearBit(0);
        } else if (arg == QLatin1String("--without-company")) {
            options.scope.setBit(1);
        } else if (arg == QLatin1String("--companies")) {
            bool ok = false;
            // The comma operator runs idsOf first and then tests !ok, so a missing value and a bad
            // list such as "3,x" both lead to the usage text.
            if (!next(&value) || (options.companyIds = idsOf(value, &ok), !ok))
                return KvxTool::usage(name);
            options.scope.setBit(2);
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            if (!next(&value) || !dateOf(value).isValid())
                return KvxTool::usage(name);
            (arg == QLatin1String("--from") ? options.fromDate : options.toDate) = dateOf(value);
            // One date is enough to switch the filter on, but the check after the loop then wants
            // both: --from alone ends in the usage text.
            options.dateFilter = true;
        } else if (arg == QLatin1String("--by-company")) {
            options.sort.clearBit(0);
        } else if (arg == QLatin1String("--desc")) {
            options.sort.clearBit(1);
        } else if (arg == QLatin1String("--report")) {
            if (!next(&report))
                return KvxTool::usage(name);
        } else if (arg == QLatin1String("--printer")) {
            printer = true;
        } else if (arg == QLatin1String("--company-list")) {
            // Handed on as a check state held in an int, 0 or Qt::Checked. Only the workforce and
            // equipment branches below pass it on.
            companyList = Qt::Checked;
        } else if (arg == QLatin1String("--time")) {
            timed = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return KvxTool::usage(name);
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 3 || kindOf(positional.at(1)) < 0
        || (options.dateFilter && (!options.fromDate.isValid() || !options.toDate.isValid())))
        return KvxTool::usage(name);
    const auto kind = static_cast<CWjTableLists::Kind>(kindOf(positional.at(1)));
    const QString out = QFileInfo(positional.at(2)).absoluteFilePath();

    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, positional.at(0)))
        return 1;
    // The id may be -1 here when the document has no reports and none was named; the run then goes
    // on, since --all needs no current report. Only a report that was asked for and not found
    // stops it.
    const int currentId = reportId(document, report);
    if (currentId < 0 && !report.isEmpty()) {
        KvxTool::error(QStringLiteral("Bericht %1 nicht gefunden").arg(report));
        KvxTool::closed(document);
        return 1;
    }
    // Both dialogs get their answer in advance, whichever one the printout asks; the recorders
    // have to live until the printing below is over.
    KVXFileDialog::Recorder saveDialog;
    saveDialog.queueAnswer(out);
    KVXPrintDialogSeam::Recorder printDialog;
    printDialog.queuePdf(out);
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([](const QUrl &url) {
        KvxTool::out(QStringLiteral("geöffnet: %1").arg(url.toLocalFile()));
        return true;
    });
    // Measures the list alone: opening and closing the document lie outside the clock.
    QElapsedTimer clock;
    clock.start();
    CWjTableLists::Result result;
    if (CWjTableLists::is_table_list(kind)) {
        result = CWjTableLists::run(kind, nullptr, currentId, options, !printer, out);
    } else if (kind == CWjTableLists::Workforce) {
        CWjPrintoutTimeRecording list(nullptr, currentId, QList<int>());
        result.read = true;
        result.written
            = list.print(!printer, options.scope, options.sort, options.dateFilter,
                         options.fromDate, options.toDate, options.companyIds, companyList, out)
            == KVXReportListPrintout::PrintResult::Printed;
        // No row count is read from this printout, so 1 or 0 says whether it was printed and lets
        // the final check treat it like a table list.
        result.rows = result.written ? 1 : 0;
        result.pages = list.page_count;
    } else {
        CWjPrintoutEquipment list(nullptr, currentId, QList<int>());
        result.read = true;
        result.written
            = list.print(!printer, options.scope, options.sort, options.dateFilter,
                         options.fromDate, options.toDate, options.companyIds, companyList, out)
            == KVXReportListPrintout::PrintResult::Printed;
        result.rows = result.written ? 1 : 0;
        result.pages = list.page_count;
    }
    const qint64 elapsed = clock.elapsed();
    KVXOpener::setRecorder(previous);
    KvxTool::closed(document);

    // Only the table lists have a true row count to show. For the other two kinds the pages are
    // shown as 0 when nothing was printed, whatever page_count held.
    if (CWjTableLists::is_table_list(kind))
        KvxTool::out(QStringLiteral("%1 Zeilen, %2 Seiten").arg(result.rows).arg(result.pages));
    else
        KvxTool::out(QStringLiteral("%1 Seiten").arg(result.written ? result.pages : 0));
    if (timed)
        KvxTool::out(QStringLiteral("Zeit: %1 ms").arg(elapsed));
    // A table list can be written and still have no rows; that counts as nothing printed too.
    if (!result.written || result.rows == 0) {
        KvxTool::error(QStringLiteral("%1: nichts gedruckt").arg(name));
        return 1;
    }
    return 0;
}

KVXToolCommand printList(
    "print-list",
    "FILE KIND OUT.pdf [--all] [--without-company] [--companies 3,7] [--from D --to D] "
    "[--by-company] [--desc] [--report NUMBER] [--company-list] [--printer] [--time]",
    "a list across reports into OUT.pdf as the list dialog prints it; KIND 0-9 or deficiencies, "
    "obstructions, delays, directives, services, materials, measures, deliveries, workforce, "
    "equipment; --company-list adds the totals by company of kinds 8 and 9; without --all "
    "only the report NUMBER (default the last one); dates as yyyy-MM-dd or d.M.yyyy; exit 1 "
    "when nothing was printed",
    &runPrintList);
} // namespace
