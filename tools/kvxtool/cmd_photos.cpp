// The photo export and the project logos from the command line: the photo
// manager and the logo dialog run on the document as the user would drive
// them, with their dialogs answered by the tool.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxfiledialog.h"
#include "core/kvxfileexistsdialog.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxdocumentreadouts.h"
#include "document/kvxreportsections.h"
#include "images/kvximagefileformatdialog.h"
#include "images/kvximagemanagerwidget.h"
#include "printout/cwjprojectlogodialog.h"
#include "printout/cwjprojectlogopanel.h"
#include "widgets/kvxtableview.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace {
// Answers every modal dialog of type T that opens while the tool runs.
template<typename T> void answerEach(const std::function<void(T *)> &action)
{
    // The application owns the timer, so it outlives this call and keeps polling until the tool
    // ends. It fires inside the event loop that a modal dialog runs, which is how a dialog gets
    // answered while the code that opened it is still waiting.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [action] {
        // The cast picks out the dialogs of type T; for another type it gives null and the tick
        // does nothing. Several responders can therefore run side by side, as the export below
        // needs.
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            action(dialog);
    });
    timer->start(20);
}

// Checks the arguments, opens the document, sets up the photo manager on the report and selects
// its photos. It then prepares an answer for each dialog it expects and clicks the export button,
// reading the outcome from the message boxes.
int runExportPhotos(const QStringList &args)
{
    bool categoryOk = false;
    bool formatOk = true;
    // value() gives an empty string when the argument is missing, so the conversion fails and the
    // size check below can come later. formatOk starts as true because FORMAT may be left out and
    // is then 1.
    const int category = args.value(2).toInt(&categoryOk);
    const int format = args.size() > 4 ? args.at(4).toInt(&formatOk) : 1;
    if (args.size() < 4 || args.size() > 5 || !categoryOk
        || KVXReportSections::indexOfPhotoCategory(category) < 0 || !formatOk || format < 1
        || format > 4)
        return KvxTool::usage(QStringLiteral("export-photos"));
    const QString folder = QFileInfo(args.at(3)).absoluteFilePath();
    // The folder has to exist already; it is not created here.
    if (!QFileInfo(folder).isDir()) {
        KvxTool::error(QStringLiteral("%1 ist kein Ordner").arg(folder));
        return 1;
    }

    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    const int row = KvxTool::findReport(document, args.at(1));
    if (row < 0) {
        KvxTool::closed(document);
        return 1;
    }
    // The manager runs without the main window, so its slots are called by hand: first the
    // document, then the row of the report, which has to be set before the table is read.
    KVXImageManagerWidget manager(static_cast<KVXPhotoCategory>(category), nullptr);
    manager.slotDocumentOpened(&document);
    manager.slot_entryWidget_currentRowChanged(row);
    // The table, buttons and radio buttons are found by their object names. Renaming one in its
    // form makes findChild return null here.
    auto *table = manager.findChild<KVXTableView *>(QStringLiteral("tableViewImages"));
    const int photos = table->model() ? table->model()->rowCount() : 0;
    if (photos == 0) {
        KvxTool::error(QStringLiteral("Der Bericht hat keine Fotos dieser Kategorie."));
        KvxTool::closed(document);
        return 1;
    }
    table->selectAll();

    // Every box is printed by the tool's own responder; the outcome is read here.
    bool failed = false;
    int exported = 0;
    // Declared before the lambda, which holds it by reference and passes each request on to it.
    // The assignment is done before the first message can arrive.
    KVXMessage::Responder previous;
    previous = KVXMessage::setResponder([&](const KVXMessage::Request &request) {
        if (request.icon == QMessageBox::Critical)
            failed = true;
        // The number of photos is read from the text of the closing message: "12 Bilder wurden
        // exportiert." gives 12. If that wording changes, exported stays 0 and an export of
        // several photos ends with exit code 1.
        const QRegularExpressionMatch count
            = QRegularExpression(QStringLiteral("^(\\d+) Bilder wurden exportiert\\.$"))
                  .match(request.text);
        if (count.hasMatch())
            exported = count.captured(1).toInt();
        return previous ? previous(request) : QMessageBox::Ok;
    });
    // In the order of FORMAT, which counts from 1: format 2 takes radios[1], the JPG button.
    static const char *const radios[] = { "radioButtonFormatPNG", "radioButtonFormatJPG",
                                          "radioButton_FormatTIF", "radioButtonFormatBMP" };
    answerEach<KVXImageFileFormatDialog>([format](KVXImageFileFormatDialog *dialog) {
        dialog->findChild<QRadioButton *>(QString::fromLatin1(radios[format - 1]))
            ->setChecked(true);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
    });
    // Files of an earlier export are kept: the tool never replaces them.
    answerEach<KVXFileExistsDialog>([](KVXFileExistsDialog *dialog) {
        KvxTool::error(QStringLiteral("[Frage] vorhandene Datei behalten"));
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonKeepFile"))->click();
    });
    KVXFileDialog::Recorder dialogs;
    // A single photo goes through the save dialog, whose first filter is PNG.
    dialogs.queueAnswer(photos == 1 ? folder + QLatin1Char('/')
                                + manager.exportFileName(document.filepath(), 0)
                                + QStringLiteral(".png")
                                    : folder);
    // click() runs the connected export before it returns, with its dialogs inside, so the
    // responders and the queued answer above must be in place first.
    manager.findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"))->click();
    // The responder refers to local variables of this function and must not stay installed after
    // it returns.
    KVXMessage::setResponder(previous);
    manager.slotDocumentClosed(&document);
    KvxTool::closed(document);
    // A single photo is not counted through the message text; it counts as exported unless a
    // critical box came up.
    if (photos == 1 && !failed)
        exported = 1;
    KvxTool::out(QStringLiteral("%1 von %2 Fotos exportiert").arg(exported).arg(photos));
    // A partial export is a success: 3 of 5 photos without a critical box gives 0.
    return failed || exported == 0 ? 1 : 0;
}

// Drives one panel of the logo dialog: set or remove the picture, choose the alignment, store
// both, then save the document. Index "1" or "2" becomes panel 0 or 1. Bad arguments are turned
// away before the document is opened.
int runSetLogo(const QStringList &args)
{
    bool alignOk = false;
    const int align = args.value(3).toInt(&alignOk);
    const QString index = args.value(1);
    if (args.size() != 4 || (index != QLatin1String("1") && index != QLatin1String("2")) || !alignOk
        || align < 1 || align > 3)
        return KvxTool::usage(QStringLiteral("set-logo"));
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, args.at(0)))
        return 1;
    bool done = false;
    {
        // The inner block destroys the dialog before the document is saved and closed, while the
        // document it was given is still open.
        CWjProjectLogoDialog dialog(&document, nullptr);
        CWjProjectLogoPanel *panel = dialog.panel(index.toInt() - 1);
        if (args.at(2) == QLatin1String("-")) {
            panel->delete_clicked();
            done = true;
        } else {
            // The path is queued before append_clicked() asks for a file. An empty picture
            // afterwards means the file could not be read as an image, and then neither the logo
            // nor the document is saved.
            KVXFileDialog::Recorder dialogs;
            dialogs.queueAnswer(QFileInfo(args.at(2)).absoluteFilePath());
            panel->append_clicked();
            done = !panel->picture.isNull();
            if (!done)
                KvxTool::error(QStringLiteral("%1 ist kein lesbares Bild").arg(args.at(2)));
        }
        // In the order of ALIGN, which counts from 1: align 3 takes radios[2], the right button.
        // The button is set before save_logo() so that the alignment is stored with the picture.
        static const char *const radios[] = { "leftButton", "centreButton", "rightButton" };
        panel->findChild<QRadioButton *>(QString::fromLatin1(radios[align - 1]))->setChecked(true);
        if (done)
            done = panel->save_logo();
    }
    // save() is not reached when the panel failed, so the file stays as it was. The logos are read
    // back afterwards, and the line shows both, not just the one that was changed.
    const bool saved = done && KvxTool::succeeded(document.save());
    if (saved) {
        KVXProjectLogos logos;
        if (readProjectLogos(&logos))
            KvxTool::out(QStringLiteral("logo %1 %2, logo2 %3 %4")
                             .arg(logos.imageId)
                             .arg(logos.alignment)
                             .arg(logos.secondImageId)
                             .arg(logos.secondAlignment));
    }
    KvxTool::closed(document);
    return saved ? 0 : 1;
}

KVXToolCommand exportPhotosCommand(
    "export-photos", "FILE NUMBER CATEGORY DIR [FORMAT]",
    "exports every photo of a category (1-5) of a report into DIR through the photo manager; "
    "FORMAT 1 PNG (default), 2 JPG, 3 TIF, 4 BMP; existing files are kept",
    &runExportPhotos);
KVXToolCommand setLogoCommand(
    "set-logo", "FILE 1|2 IMAGE ALIGN",
    "stores IMAGE as the first or second project logo (IMAGE \"-\" removes it) with the "
    "alignment 1 left, 2 centred, 3 right, and saves",
    &runSetLogo);
} // namespace
