#include "mainwindow/kvxservices.h"

#include "core/kvxhooks.h"
#include "document/kvxdocument.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "images/kvximageeditorwidget.h"
#include "mainwindow/kvxmainwindow.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjtexts.h"

#include <QApplication>

namespace KVXServices {

void install()
{
    KVXHooks &hooks = kvxHooks();

    hooks.writeSettingsFile
        = [](const QString &path) { return KVXExchangeSettingsDialog::writeSettingsFile(path); };

    // The editor's sketch buttons reach the sketch editor of the pictures room.
    hooks.editSketch = [](KVXDocument *document, int entryId, const QPixmap &canvas, int category,
                          QWidget *parent) {
        KVXImageEditorWidget sketch(document, -1, entryId, canvas, category, parent);
        return sketch.exec() == QDialog::Accepted ? sketch.storedImageId() : -1;
    };

    // The mail dialog attaches the report as the report printout writes it.
    hooks.writeReportPdf = [](QWidget *parent, int entryId, const QString &path) {
        CWjPrintoutReport printout(parent, QList<int> { entryId });
        printout.print(PrintoutPdf, path, false);
        return printout.output_written();
    };

    // The scripts' tr prints the user's wording of the printouts' texts.
    hooks.printTexts = &printTextsMap;

    // The suggestion fields of every open window read the lists again; with
    // no window there is nothing in use to bring up to date.
    hooks.updateCompletersInUse = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<KVXMainWindow *>(widget))
                window->updateCompleters();
        }
    };
}

} // namespace KVXServices
