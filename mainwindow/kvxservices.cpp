#include "mainwindow/kvxservices.h"

#include "document/kvxdocument.h"
#include "editor/completereditor.h"
#include "editor/kvxentrywidget.h"
#include "exchange/kvxexchangesettingsdialog.h"
#include "images/kvximageeditorwidget.h"
#include "lists/cwjmangellistedialog.h"
#include "mainwindow/kvxmainwindow.h"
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

    // The list dialog takes the editor's date field.
    CWjMangelListeDialog::setDateFieldFactory(
        [](QWidget *parent) -> QWidget * { return new KVXDateEdit(parent); });

    // The scripts' tr prints the user's wording of the printouts' texts.
    KVXScriptEnv::setPrintTextsSource(&printTextsMap);

    // The suggestion fields of every open window read the lists again; with
    // no window there is nothing in use to bring up to date.
    CompleterEditor::setCompletersUpdater([] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *window = qobject_cast<KVXMainWindow *>(widget))
                window->updateCompleters();
        }
    });
}

} // namespace KVXServices
