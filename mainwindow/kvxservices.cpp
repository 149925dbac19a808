#include "mainwindow/kvxservices.h"

#include "core/completerstore.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "exchange/kvxmaildialog.h"
#include "images/kvximageeditorwidget.h"
#include "lists/cwjmangellistedialog.h"
#include "mainwindow/kvxmainwindow.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjtexts.h"
#include "script/kvxscriptenv.h"
#include "widgets/kvxdateedit.h"

#include <QApplication>

namespace KVXServices {

void install()
{
    KVXDocument::setSettingsFileWriter(
        [](const QString &path) { return KVXExchangeSettingsDialog::writeSettingsFile(path); });

    // The editor's sketch buttons reach the sketch editor of the pictures room.
    KVXEntryWidget::setSketchEditor([](KVXDocument *document, int entryId, const QPixmap &canvas,
                                       int category, QWidget *parent) {
        KVXImageEditorWidget sketch(document, -1, entryId, canvas, category, parent);
        return sketch.exec() == QDialog::Accepted ? sketch.storedImageId() : -1;
    });

    // The mail dialog attaches the report as the report printout writes it.
    KVXMailDialog::setReportPdfWriter([](QWidget *parent, int entryId, const QString &path) {
        CWjPrintoutReport printout(parent, QList<int> { entryId });
        printout.print(PrintoutPdf, path, false);
        return printout.output_written();
    });

    // The list dialog takes the editor's date field.
    CWjMangelListeDialog::setDateFieldFactory(
        [](QWidget *parent) -> QWidget * { return new KVXDateEdit(parent); });

    // The scripts' tr prints the user's wording of the printouts' texts.
    KVXScriptEnv::setPrintTextsSource(&printTextsMap);

    // The suggestion fields of every open window read the lists again; with
    // no window there is nothing in use to bring up to date.
    setCompletersInUseUpdater([] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<KVXMainWindow *>(widget))
                window->updateCompleters();
        }
    });
}

} // namespace KVXServices
