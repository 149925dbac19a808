// The company lists as files from the command line: the separated text file
// written or read through the options dialog with the choices of the
// arguments, and the mobile device's .wjm list.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "document/kvxdocument.h"
#include "exchange/kvxexportoptionsdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace {

// Turns the arguments of the company list commands into settings of the options dialog and lets
// that dialog do the transfer. Export and import share runCompanyFile and differ by the mode 0 or
// 1: it checks the arguments, opens the document, queues the path as the file dialog's answer,
// sets the controls through choose and clicks the ok button. The mobile list needs no controls,
// only the queued path. Once a document is open, each way out closes it again.
int separatorCode(const QString &text)
{
    if (text == QLatin1String(";"))
        return 59;
    // The word is accepted because a real tab is awkward to type in a shell; both forms give 9.
    if (text == QLatin1String("tab") || text == QLatin1String("\t"))
        return 9;
    if (text == QLatin1String("|"))
        return 124;
    // No character code is negative, so the caller recognises an unknown separator by separator <
    // 0.
    return -1;
}

// Sets the dialog's controls as a user would: the lists, the separator and
// the fields in the order given.
bool choose(KVXExportoptionsDialog &dialog, int lists, int separator, const QStringList &fields)
{
    // lists is a bit mask: 1 ticks the first box, 2 the second, 3 both. The controls are found by
    // object name, so these strings must match the names in the dialog.
    dialog.findChild<QCheckBox *>(QStringLiteral("checkBoxCat1"))->setChecked(lists & 1);
    dialog.findChild<QCheckBox *>(QStringLiteral("checkBoxCat2"))->setChecked(lists & 2);
    QComboBox *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxSeperator"));
    // The entry is looked up by its data, the character code, and not by the text it shows.
    combo->setCurrentIndex(combo->findData(separator));
    QListWidget *avail = dialog.findChild<QListWidget *>(QStringLiteral("listWidgetAvail"));
    QListWidget *chosen = dialog.findChild<QListWidget *>(QStringLiteral("listWidgetSelected"));
    QPushButton *remove = dialog.findChild<QPushButton *>(QStringLiteral("substract"));
    // The preset selection is emptied first, so that only the given fields remain, in their order.
    // The loop relies on each click taking the current row out of the list.
    while (chosen->count() > 0) {
        chosen->setCurrentRow(0);
        remove->click();
    }
    QPushButton *add = dialog.findChild<QPushButton *>(QStringLiteral("add"));
    for (const QString &field : fields) {
        const QString title = dialog.fieldTitle(field);
        const QList<QListWidgetItem *> items = avail->findItems(title, Qt::MatchExactly);
        // A repeated field ends here too: once add has moved its title out of the available list,
        // the second search finds nothing.
        if (title.isEmpty() || items.isEmpty()) {
            KvxTool::error(QStringLiteral("unbekanntes oder doppeltes Feld: %1").arg(field));
            return false;
        }
        avail->setCurrentItem(items.first());
        add->click();
    }
    return true;
}

int runCompanyFile(const QStringList &args, int mode, const QString &command)
{
    if (args.size() != 5)
        return KvxTool::usage(command);
    bool isNumber = false;
    const int lists = args.at(2).toInt(&isNumber);
    const int separator = separatorCode(args.at(3));
    // toInt gives 0 for text that is no number, and 0 lies inside the range, so isNumber has to be
    // tested as well.
    if (!isNumber || lists < 0 || lists > 3 || separator < 0)
        return KvxTool::usage(command);
    // Empty parts are dropped: "a,,b," gives just a and b.
    const QStringList fields = args.at(4).split(QLatin1Char(','), Qt::SkipEmptyParts);

    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, QFileInfo(args.at(0)).absoluteFilePath()))
        return 1;
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(QFileInfo(args.at(1)).absoluteFilePath());
    bool done = false;
    {
        // The inner block destroys the dialog, which was given a pointer to the document, before
        // the save and close below.
        KVXExportoptionsDialog dialog(&document, mode);
        if (!choose(dialog, lists, separator, fields)) {
            KvxTool::closed(document);
            return 2;
        }
        // The dialog is never shown; click() runs the connected slots at once, so the result can
        // be read right after it.
        dialog.findChild<QPushButton *>(QStringLiteral("ok"))->click();
        done = dialog.result() == QDialog::Accepted;
    }
    // An export changes nothing in the document and skips the save, as does an import that was not
    // accepted.
    if (done && mode == 1)
        done = KvxTool::succeeded(document.save());
    KvxTool::closed(document);
    return done ? 0 : 1;
}

int runCompaniesExport(const QStringList &args)
{
    return runCompanyFile(args, 0, QStringLiteral("companies-export"));
}

int runCompaniesImport(const QStringList &args)
{
    return runCompanyFile(args, 1, QStringLiteral("companies-import"));
}

int runCompaniesMobile(const QStringList &args)
{
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("companies-mobile"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, QFileInfo(args.at(0)).absoluteFilePath()))
        return 1;
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(QFileInfo(args.at(1)).absoluteFilePath());
    const bool done = KVXExportoptionsDialog::exportCompanyListMobile(nullptr, &document);
    KvxTool::closed(document);
    return done ? 0 : 1;
}

KVXToolCommand exportCommand("companies-export", "FILE PATH LISTS SEP FIELDS",
                             "writes company lists (LISTS 1, 2 or 3 for both) to a text file "
                             "with separator SEP (';', 'tab' or '|') and the comma-separated "
                             "FIELDS in order; a PATH without suffix gets \".csv\"",
                             &runCompaniesExport);
KVXToolCommand importCommand("companies-import", "FILE PATH LISTS SEP FIELDS",
                             "reads company lists from a text file (arguments as for "
                             "companies-export) and saves the document; lines naming "
                             "companies already listed are skipped, as the question's "
                             "default answer says",
                             &runCompaniesImport);
KVXToolCommand mobileCommand("companies-mobile", "FILE OUT",
                             "writes both company lists as the mobile device's .wjm list",
                             &runCompaniesMobile);

} // namespace
