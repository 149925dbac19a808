// The window's output: daily reports to the viewer, to PDF and to the
// preview; the lists, the company list and the empty form; the report engine's
// project data sheet and own reports; and the hand-overs to mail, the mobile
// device, the company-list files and the photo album.
//
// Every action runs to its end inside its slot: printouts, dialogs and report
// objects live on the slot's stack, except the preview and designer windows,
// which delete themselves when closed.

#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "core/kvxopenpdf.h"
#include "core/kvxprintdialogseam.h"
#include "core/wjhelpers.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportrows.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxentryselectorwidget.h"
#include "exchange/kvxexportoptionsdialog.h"
#include "lists/cwjmangellistedialog.h"
#include "lists/cwjtablelists.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxwindowplacement.h"
#include "platform/kvxreport.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprintoutformblatt.h"
#include "printout/cwjprintoutreport.h"
#include "script/kvxphotoalbumdialog.h"
#include "script/kvxphotoalbumuploaddialog.h"
#include "script/kvxprintpreviewwidget.h"
#include "script/kvxscriptenv.h"
#include "ui_kvxmainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLocale>
#include <QPrinter>
#include <QSettings>

namespace {
// Folder of the running executable. The "reports" folder is expected below it by default, and the
// dialog for a missing report definition starts in it.
QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

// Gives the engine the two-letter language of the default locale: "de_DE" is cut to "de", so the
// country plays no part.
QString reportLanguage()
{
    return QLocale().name().left(2);
}

// A free function has no tr() of its own, so the text names the context "KVXMainWindow" and is
// looked up beside the window's own texts. Being a function and not a constant, it is translated
// at each call, with whatever translator is installed by then.
QString noEntryText()
{
    return QCoreApplication::translate("KVXMainWindow",
                                       "Sie haben keinen Bautagesbericht ausgewählt!");
}
} // namespace

// Makes a text usable as one part of a file name: slashes, backslashes and control characters each
// become an underscore, so "Haus\Nord" turns into "Haus_Nord" and an empty text stays empty. Pass
// it parts of a name, not a whole path, whose separators it would replace as well.
QString KVXMainWindow::fileNamePart(const QString &text)
{
    // A project named "A/B" must not send the suggestion into a folder "A".
    QString result = text;
    for (QChar &c : result) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return result;
}

// The tests run from left to right, each one guarding the next, so a missing document is never
// asked for its state. After a true answer modelEntryAll() may be used without another check.
bool KVXMainWindow::isDocumentReady() const
{
    return m_document && m_document->state_valid() && m_document->modelEntryAll();
}

// Reads the name from the project row, which has the id 1. Without a document the result is empty.
// The text has passed through fileNamePart(), so it is meant for suggested file names and may
// differ from the name as typed.
QString KVXMainWindow::projectName() const
{
    if (!m_document || !m_document->modelKvx())
        return QString();
    return fileNamePart(m_document->modelKvx()->dataById(1, QStringLiteral("name")).toString());
}

// Uses the report's number, not its id: project "Haus" and number "3/7" give "Haus - Bericht
// 3_7.pdf" in the untranslated wording. The document and its report table are used unchecked here,
// so the caller has to make sure of both first.
QString KVXMainWindow::entryPdfName(int entryId) const
{
    const QString number
        = m_document->modelEntryAll()->dataById(entryId, QStringLiteral("number")).toString();
    return tr("%1 - Bericht %2.pdf").arg(projectName(), fileNamePart(number));
}

// --- choosing reports ---------------------------------------------------------

bool KVXMainWindow::selectEntries(QList<int> &ids, int preset, const QString &labelText)
{
    // Asks which reports to use and returns their ids; the answer is true only if at least one was
    // found. False stands alike for a missing table, a table without numbers, a cancelled dialog
    // and a choice that matches nothing, so callers cannot tell these apart. The list in ids is
    // emptied only after the dialog was accepted.
    KVXAllEntryTableModel *model = m_document ? m_document->modelEntryAll() : nullptr;
    if (!model)
        return false;
    KVXEntrySelectorWidget selector;
    selector.setLabelText(labelText);

    const int rows = model->rowCount(QModelIndex(), true);
    // Start values for finding the range of report numbers. 99999 also marks "no number found": a
    // table without rows leaves it standing, and the dialog is not shown at all. Reports 3, 7 and
    // 12 offer the range 3 to 12.
    int lowest = 99999;
    int highest = 1;
    for (int row = 0; row < rows; ++row) {
        const int value = m_document->entryNumberValue(row);
        if (value > highest)
            highest = value;
        if (value < lowest)
            lowest = value;
    }
    if (lowest == 99999)
        return false;

    // The kinds are 1 for all reports, 2 for locked ones, 3 for unlocked ones, 4 for the current
    // one and 5 for a range of numbers. A preset outside 1 to 5 falls back to the current report.
    selector.setSelection(preset >= 1 && preset <= 5 ? preset : 4);
    selector.setNumberFrom(lowest);
    selector.setNumberTo(highest);
    if (selector.exec() != QDialog::Accepted)
        return false;

    const int from = selector.numberFrom();
    const int to = selector.numberTo();
    ids.clear();
    // The choice is handed on as ids and not as rows, since a row number holds only until the list
    // is sorted anew.
    auto idOf = [model](int row) {
        return model->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
    };
    switch (selector.selection()) {
    case 1:
        for (int row = 0; row < rows; ++row)
            ids << idOf(row);
        break;
    case 2:
    case 3: {
        // Kinds 2 and 3 share one loop and differ only in the value wanted in "locked": 1 for kind
        // 2, 0 for kind 3.
        const int wanted = selector.selection() == 2 ? 1 : 0;
        for (int row = 0; row < rows; ++row)
            if (model->fieldData(row, QStringLiteral("locked"), Qt::EditRole).toInt() == wanted)
                ids << idOf(row);
        break;
    }
    case 4: {
        // With no current row (-1) nothing is added, and the method ends with false like any other
        // empty choice.
        const int row = entryWidget()->currentRow();
        if (row != -1)
            ids << idOf(row);
        break;
    }
    case 5:
        for (int row = 0; row < rows; ++row) {
            const int value = m_document->entryNumberValue(row);
            // Both ends belong to the range: from 3 to 7 takes the reports 3 and 7 too. A start
            // above the end matches nothing.
            if (from <= value && value <= to)
                ids << idOf(row);
        }
        break;
    default:
        break;
    }
    return !ids.isEmpty();
}

// Translates the current row into the id of its report. Without a current row, id keeps the value
// it came with, and warn decides whether the user is told. The report table is used unchecked, so
// callers test the document beforehand.
bool KVXMainWindow::currentEntryId(int &id, bool warn)
{
    const int row = entryWidget()->currentRow();
    if (row < 0) {
        if (warn)
            KVXMessage::warning(this, tr("Hinweis"), noEntryText());
        return false;
    }
    id = m_document->modelEntryAll()->fieldData(row, QStringLiteral("id"), Qt::EditRole).toInt();
    return true;
}

// --- daily reports --------------------------------------------------------------

void KVXMainWindow::printEntrySet(bool pdf)
{
    // Prints a set of reports the user picks, starting from the current one. leaveRow() comes
    // before the choice, so that input still being edited is dealt with before any report is read;
    // if it refuses, the action ends there.
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    QList<int> ids;
    if (!selectEntries(ids, 4, tr("Bitte wählen Sie hier die Bautagesberichte aus:"))) {
        KVXMessage::warning(this, tr("Hinweis"), noEntryText());
        return;
    }
    CWjPrintoutReport printout(this, ids);
    if (pdf)
        printout.print(PrintoutPdf, projectName() + QStringLiteral(" - ") + tr(" Berichte.pdf"),
                       true);
    else
        printout.print(PrintoutPrinter, QString(), true);
}

void KVXMainWindow::on_actionFilePrintEntries_triggered()
{
    printEntrySet(false);
}

void KVXMainWindow::on_actionFilePDFEntries_triggered()
{
    printEntrySet(true);
}

void KVXMainWindow::printCurrentEntry(CWjPrintoutMode mode)
{
    // The one path for printer, PDF and preview of the current report. Only the preview warns when
    // no report is current; printing and PDF then end silently. The current row is read after
    // leaveRow(), because the store may sort the list anew and move it.
    if (!isDocumentReady())
        return;
    if (!leaveRow())
        return;
    int id = -1;
    if (!currentEntryId(id, mode == PrintoutPreview))
        return;
    CWjPrintoutReport printout(this, QList<int> { id });
    printout.print(mode, mode == PrintoutPdf ? entryPdfName(id) : QString(), true);
}

void KVXMainWindow::on_actionFilePrintCurEntry_triggered()
{
    printCurrentEntry(PrintoutPrinter);
}

void KVXMainWindow::on_actionFilePDFCurEntry_triggered()
{
    printCurrentEntry(PrintoutPdf);
}

void KVXMainWindow::on_actionFilePreviewEntry_triggered()
{
    printCurrentEntry(PrintoutPreview);
}

void KVXMainWindow::printEntryOfRow(int row, CWjPrintoutMode mode)
{
    // Read before the store, which may re-sort the list under the row.
    const int id = entryIdOfListRow(row);
    if (!leaveRow())
        return;
    // A PDF needs its name from the report table, which entryPdfName() uses unchecked, so it asks
    // for a document that is ready.
    if (mode == PrintoutPdf && !isDocumentReady())
        return;
    // The list may ask before any document is ready; there is nothing to print then.
    if (id < 0 || !m_document || !m_document->modelEntryAll())
        return;
    CWjPrintoutReport printout(this, QList<int> { id });
    printout.print(mode, mode == PrintoutPdf ? entryPdfName(id) : QString(), true);
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryAllPrint(int row)
{
    printEntryOfRow(row, PrintoutPrinter);
}

void KVXMainWindow::slot_dockWidgetEntryList_doEntryAllPdf(int row)
{
    printEntryOfRow(row, PrintoutPdf);
}

// Renders the clicked report into the preview, passing the search terms along. The order matters:
// runPrint() fills the pages, showPrintPreviewPages() hands them to the preview, and only then can
// the preview be asked which page holds the text.
void KVXMainWindow::slot_dockWidgetSearch_entryClicked(int entryId, const QString &text,
                                                       bool caseSensitive, bool wholeWord)
{
    if (!leaveRow())
        return;
    // Lives for this one run. Its script errors reach the window through the connection, which
    // ends together with the object when the slot returns.
    KVXScriptEnv scripts;
    connect(&scripts, &KVXScriptEnv::scriptErrorOccured, this,
            &KVXMainWindow::slot_scriptEnv_scriptErrorOccured);
    QStringList pages;
    scripts.runPrint(ScriptPrintPreview, ScriptPrintEntries, m_document, QList<int> { entryId },
                     QString(), &pages, text, caseSensitive, wholeWord);
    showPrintPreviewPages(pages);
    // The user asked for the hit: the preview opens on its page.
    const int hitPage = m_printPreviewWidget->firstPageWithText(
        text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    // A result of 0 or less leaves the preview on the page it opened with.
    if (hitPage > 0)
        m_printPreviewWidget->showPage(hitPage);
    // Beside the hits, so that the next one can be picked, and whole on the
    // screen.
    const QRect area = floatingDockArea();
    // A docked preview keeps its place; only a floating one is moved. It goes beside the search
    // window if that is visible and floating too, otherwise it is just fitted into the area.
    if (m_dockWidgetPrintPreview->isFloating()) {
        if (m_dockWidgetSearch->isVisible() && m_dockWidgetSearch->isFloating())
            KVXWindowPlacement::placeBeside(m_dockWidgetPrintPreview,
                                            m_dockWidgetSearch->frameGeometry(), area);
        else
            KVXWindowPlacement::fitInto(m_dockWidgetPrintPreview, area);
    }
}

// --- lists, company list, form ----------------------------------------------------

void KVXMainWindow::runListAction(CWjTableLists::Kind kind, bool pdf)
{
    // Common path of all the list actions below. A document that is not ready, a refused
    // leaveRow() or a missing current report ends it without a message. The project name is
    // fetched only for a PDF, where it goes into the file name.
    if (!isDocumentReady())
        return;
    if (!leaveRow())
        return;
    int id = -1;
    if (!currentEntryId(id, false))
        return;
    const QString name = pdf ? projectName() : QString();
    // A runner set in the hooks takes the dialog's place and gets the same arguments; without one
    // the modal dialog opens.
    if (const auto &runner = kvxHooks().runListDialog)
        runner(this, id, kind, pdf, name);
    else
        runListDialog(id, kind, pdf, name);
}

// The list dialog chooses reports, companies and order, prints and names the
// PDF; every message is its own.
void KVXMainWindow::runListDialog(int entryId, CWjTableLists::Kind kind, bool pdf,
                                  const QString &projectName)
{
    // The dialog reads its choice while exec() runs, so the project name has to be set before that
    // call.
    CWjMangelListeDialog dialog(this, entryId, kind, pdf);
    if (pdf)
        dialog.projectName = projectName;
    dialog.exec();
}

// From here on each list has a pair of slots, one for the printer and one for PDF. They differ
// only in the kind of list and the flag passed to runListAction(), so a new list needs its kind
// and two such slots.
void KVXMainWindow::on_actionMangelListe_triggered()
{
    runListAction(CWjTableLists::Deficiencies, false);
}
void KVXMainWindow::on_actionMangelListePDF_triggered()
{
    runListAction(CWjTableLists::Deficiencies, true);
}
void KVXMainWindow::on_actionObstructionList_triggered()
{
    runListAction(CWjTableLists::Obstructions, false);
}
void KVXMainWindow::on_actionObstructionListPDF_triggered()
{
    runListAction(CWjTableLists::Obstructions, true);
}
void KVXMainWindow::on_actionDelayList_triggered()
{
    runListAction(CWjTableLists::Delays, false);
}
void KVXMainWindow::on_actionDelayListPDF_triggered()
{
    runListAction(CWjTableLists::Delays, true);
}
void KVXMainWindow::on_actionDirectiveList_triggered()
{
    runListAction(CWjTableLists::Directives, false);
}
void KVXMainWindow::on_actionDirectiveListPDF_triggered()
{
    runListAction(CWjTableLists::Directives, true);
}
void KVXMainWindow::on_actionAuxiliaryServiceList_triggered()
{
    runListAction(CWjTableLists::AuxiliaryServices, false);
}
void KVXMainWindow::on_actionAuxiliaryServiceListPDF_triggered()
{
    runListAction(CWjTableLists::AuxiliaryServices, true);
}
void KVXMainWindow::on_actionMaterialList_triggered()
{
    runListAction(CWjTableLists::Materials, false);
}
void KVXMainWindow::on_actionMaterialListPDF_triggered()
{
    runListAction(CWjTableLists::Materials, true);
}
void KVXMainWindow::on_actionMeasureList_triggered()
{
    runListAction(CWjTableLists::Measures, false);
}
void KVXMainWindow::on_actionMeasureListPDF_triggered()
{
    runListAction(CWjTableLists::Measures, true);
}
void KVXMainWindow::on_actionDeliveryList_triggered()
{
    runListAction(CWjTableLists::Deliveries, false);
}
void KVXMainWindow::on_actionDeliveryListPDF_triggered()
{
    runListAction(CWjTableLists::Deliveries, true);
}
void KVXMainWindow::on_actionTimeRecording_triggered()
{
    runListAction(CWjTableLists::Workforce, false);
}
void KVXMainWindow::on_actionTimeRecordingPDF_triggered()
{
    runListAction(CWjTableLists::Workforce, true);
}
void KVXMainWindow::on_actionEquipment_triggered()
{
    runListAction(CWjTableLists::Equipment, false);
}
void KVXMainWindow::on_actionEquipmentPDF_triggered()
{
    runListAction(CWjTableLists::Equipment, true);
}

void KVXMainWindow::on_actionFilePrintCompanyList_triggered()
{
    // Unlike the lists above, the company list needs no current report; an open document is
    // enough.
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    CWjPrintFirmList printout(this);
    printout.print(false, QString());
}

void KVXMainWindow::on_actionCompanyListPDF_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    CWjPrintFirmList printout(this);
    printout.print(true, projectName() + QStringLiteral(" - ") + tr(" Firmenliste.pdf"));
}

void KVXMainWindow::on_actionFilePrintEmptyEntry_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    CWjPrintoutFormblatt printout(this);
    printout.print(false);
}

// --- report engine ----------------------------------------------------------------

namespace {
// Reads the definition and runs it; false with the engine's message shown.
bool prepareReport(KVXReport &report, const QString &path)
{
    // File, language and row source have to be set before the run, which works with them. Printing
    // and PDF go through this run as well, so an error in the definition shows up before the user
    // is asked for a printer or a file name.
    report.setReportFile(path);
    report.setCurrentLanguage(reportLanguage());
    report.setRowSource(KVXDocumentReportRows::ofOpenDocument());
    report.runReportToPreview();
    if (report.hasError()) {
        KVXMessage::critical(
            nullptr, QCoreApplication::translate("KVXMainWindow", "Fehler bei Berichtsvorlage"),
            report.lastErrorMsg());
        return false;
    }
    return true;
}
} // namespace

// Both objects are made on the heap, because show() returns at once and the window outlives this
// call. Until the window exists nobody owns the report, so the error path deletes it here. After
// setParent() the window owns it, and closing the window removes both.
void KVXMainWindow::runReportPreview(const QString &path)
{
    auto *report = new KVXReport;
    if (!prepareReport(*report, path)) {
        delete report;
        return;
    }
    auto *window = new KVXReportPreviewWindow(nullptr, Qt::WindowFlags());
    window->setWindowTitle(tr("Bericht erstellen"));
    window->setOutput(report->output());
    window->setReport(report);
    report->setParent(window);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

// Runs the definition twice: once in prepareReport(), which catches its errors, and once more for
// the printer chosen in the dialog.
void KVXMainWindow::runReportPrint(const QString &path)
{
    KVXReport report;
    if (!prepareReport(report, path))
        return;
    KVXPrintDialogSeam::PrintFile file;
    bool printed = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setCopyCount(1);
        // Cancelling the dialog leaves the method without a message and without finish().
        if (!KVXPrintDialogSeam::exec(&printer, nullptr, file))
            return;
        printed = report.runReportToPrinter(&printer);
        if (!printed)
            KVXMessage::critical(nullptr, tr("Fehler bei Berichtsvorlage"), report.lastErrorMsg());
    }
    // The printer is gone and its file closed: a file chosen in the dialog
    // gets its name.
    file.finish(printed);
}

// pdfFileName comes in as the suggested path and goes out as the path really written. It changes
// only when the answer is true, which lets the callers take the folder to remember from it.
bool KVXMainWindow::runReportPdf(const QString &path, QString &pdfFileName)
{
    if (path.isEmpty())
        return false;
    KVXReport report;
    if (!prepareReport(report, path))
        return false;
    QString chosen
        = KVXFileDialog::getSaveFileName(nullptr, tr("Speichern als PDF-Dokument"), pdfFileName,
                                         tr("Pdf files (*.pdf)"), nullptr, QFileDialog::Options());
    if (chosen.isEmpty())
        return false;
    // Adds the suffix only where it is missing: "Plan" becomes "Plan.pdf" and "Plan.v2" becomes
    // "Plan.v2.pdf", while "Plan.PDF" stays as it is, since the comparison is made in lower case.
    if (QFileInfo(chosen).suffix().toLower() != QLatin1String("pdf"))
        chosen += QStringLiteral(".pdf");
    if (!report.runReportToPDF(chosen)) {
        KVXMessage::critical(nullptr, tr("Fehler bei Berichtsvorlage"), report.lastErrorMsg());
        return false;
    }
    KVXOpenPdf::open(chosen);
    pdfFileName = chosen;
    return true;
}

// Builds the path from the folder and file name in the settings, with the program's "reports"
// folder and "ProjectDataReport.xml" as fallbacks. If no such file exists, the user is told and
// may pick another one. On false the path is empty, because the user cancelled.
bool KVXMainWindow::findProjectDataReport(QString &path)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Reports"));
    const QString dir
        = settings.value(QStringLiteral("stdReportDir"), programDir() + QStringLiteral("/reports"))
              .toString();
    const QString file
        = settings
              .value(QStringLiteral("stdProjectDataRep"), QStringLiteral("ProjectDataReport.xml"))
              .toString();
    path = QStringLiteral("%1/%2").arg(dir, file);
    if (QFileInfo::exists(path))
        return true;
    KVXMessage::warning(nullptr, tr("Fehler beim Öffnen der Berichtsvorlage"),
                        tr("Konnte die Berichtsvorlage %1 nicht öffnen, bitte Berichtsdatei "
                           "auswählen.")
                            .arg(path));
    path = KVXFileDialog::getOpenFileName(this, tr("Berichtsvorlage auswählen"), programDir(),
                                          tr("Berichtsvorlage Dateien (*.xml)"), nullptr,
                                          QFileDialog::Options());
    if (path.isEmpty())
        return false;
    settings.setValue(QStringLiteral("stdReportDir"), QFileInfo(path).absolutePath());
    return true;
}

void KVXMainWindow::on_actionProjektdatenblatt_triggered()
{
    if (!leaveRow())
        return;
    QString path;
    if (findProjectDataReport(path))
        runReportPrint(path);
}

void KVXMainWindow::sl_ProjectdataPreview()
{
    QString path;
    if (findProjectDataReport(path))
        runReportPreview(path);
}

void KVXMainWindow::on_actionProjektdatenblatt2PDF_triggered()
{
    if (!leaveRow())
        return;
    QString path;
    if (!findProjectDataReport(path))
        return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("PDFExport"));
    const QString dir
        = settings.value(QStringLiteral("stdProjectDataPDFDir"), userDocumentsFolder()).toString();
    QString pdf = dir + QStringLiteral("/") + projectName() + QStringLiteral(" - ")
        + tr(" Projektdatenblatt.pdf");
    // The folder is remembered only after the PDF was written, and it is taken from the path the
    // user chose, not from the suggestion. A cancelled dialog or a failed run leaves the setting
    // alone.
    if (runReportPdf(path, pdf))
        settings.setValue(QStringLiteral("stdProjectDataPDFDir"), QFileInfo(pdf).absolutePath());
}

namespace {
// Starts in the folder of the last pick and remembers the folder of the new one. Cancelling
// returns an empty path and keeps the folder as it was; both callers stop at an empty path.
QString chooseOwnReport(QWidget *parent)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Reports"));
    const QString dir
        = settings.value(QStringLiteral("userReportDir"), programDir() + QStringLiteral("/reports"))
              .toString();
    const QString path = KVXFileDialog::getOpenFileName(
        parent, QCoreApplication::translate("KVXMainWindow", "Berichtsvorlage auswählen"), dir,
        QCoreApplication::translate("KVXMainWindow", "Berichtsvorlage Dateien (*.xml)"), nullptr,
        QFileDialog::Options());
    if (!path.isEmpty())
        settings.setValue(QStringLiteral("userReportDir"), QFileInfo(path).absolutePath());
    return path;
}
} // namespace

void KVXMainWindow::on_actionEigene_Berichte_triggered()
{
    if (!leaveRow())
        return;
    const QString path = chooseOwnReport(this);
    if (!path.isEmpty())
        runReportPrint(path);
}

void KVXMainWindow::on_actionReport2PDF_triggered()
{
    if (!leaveRow())
        return;
    const QString path = chooseOwnReport(this);
    if (path.isEmpty())
        return;
    // The definition's file name, without its ending, goes into the suggestion: "Kosten.xml" gives
    // "Kosten", and with the project "Haus" the PDF is offered as "Haus - Kosten.pdf".
    QString base = QFileInfo(path).fileName();
    if (base.endsWith(QLatin1String("xml")))
        base.chop(4);
    QSettings settings;
    settings.beginGroup(QStringLiteral("PDFExport"));
    const QString dir
        = settings.value(QStringLiteral("stdReportPDFDir"), userDocumentsFolder()).toString();
    QString pdf = dir + QStringLiteral("/") + projectName() + QStringLiteral(" - ") + base
        + QStringLiteral(".pdf");
    if (runReportPdf(path, pdf))
        settings.setValue(QStringLiteral("stdReportPDFDir"), QFileInfo(pdf).absolutePath());
}

// Opens the designer as a window of its own, without blocking the main window. The report starts
// as a child of the main window, so it goes with that window at the latest, and earlier if the
// designer is closed first.
void KVXMainWindow::on_actionBerichte_bearbeiten_triggered()
{
    auto *report = new KVXReport(this);
    auto *designer = new KVXReportDesigner(nullptr, Qt::WindowFlags());
    designer->setReport(report);
    // The report belongs to the designer's life, not the window's.
    connect(designer, &QObject::destroyed, report, &QObject::deleteLater);
    // The designer is also the context of the connection, so the handler ends with it. The dialog
    // starts at the file being edited, or in the "reports" folder while there is none; cancelling
    // changes nothing.
    connect(designer, &KVXReportDesigner::openRequested, designer, [designer] {
        const QString path = KVXFileDialog::getOpenFileName(
            designer, QCoreApplication::translate("KVXMainWindow", "Berichtsvorlage auswählen"),
            designer->fileName().isEmpty() ? programDir() + QStringLiteral("/reports")
                                           : designer->fileName(),
            QCoreApplication::translate("KVXMainWindow", "Berichtsvorlage Dateien (*.xml)"),
            nullptr, QFileDialog::Options());
        if (!path.isEmpty())
            designer->openFile(path);
    });
    // Only finds the path; the designer writes the file itself.
    connect(designer, &KVXReportDesigner::saveAsRequested, designer, [designer] {
        const QString path = KVXFileDialog::getSaveFileName(
            designer, QCoreApplication::translate("KVXMainWindow", "Berichtsvorlage speichern"),
            designer->fileName().isEmpty() ? programDir() + QStringLiteral("/reports")
                                           : designer->fileName(),
            QCoreApplication::translate("KVXMainWindow", "Berichtsvorlage Dateien (*.xml)"),
            QStringLiteral("xml"), QFileDialog::Options());
        if (!path.isEmpty())
            designer->saveFile(path);
    });
    designer->setWindowTitle(tr("Werkjournal - Berichtseditor"));
    designer->setAttribute(Qt::WA_DeleteOnClose);
    // It edits a report definition file, not the document.
    KVXDocumentModified::setKeysEditNothing(designer);
    // On the window's screen and whole on it, however small the screen is.
    const QRect area = KVXWindowPlacement::availableArea(this);
    designer->move(area.topLeft() + QPoint(40, 40));
    KVXWindowPlacement::fitInto(designer, area);
    // The window's frame is known only once it is shown, so the fit made before showing is
    // repeated afterwards.
    designer->show();
    KVXWindowPlacement::fitInto(designer, area);
}

// --- mail, mobile device, company-list files, photo album --------------------------

void KVXMainWindow::on_actionEntrySendAsEmail_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    int id = -1;
    // The id is read after leaveRow(), which may have moved the current row. Without a current
    // report the user is warned.
    if (!currentEntryId(id, true))
        return;
    runMailDialog(id);
}

namespace {
// True only for "Yes"; any other way of ending the question counts as no.
bool askPocketPcFolder(QWidget *parent)
{
    return KVXMessage::question(parent, QStringLiteral("Export"),
                                QCoreApplication::translate(
                                    "KVXMainWindow",
                                    "Bitte speichern Sie die Datei in dem von ActiveSync zur "
                                    "Verfügung gestellten Pocket PC Ordner. Fortsetzen?"),
                                QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}
} // namespace

void KVXMainWindow::on_actionEntryExportPocketPC_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    // Tested before the question about the folder, so that nobody confirms a folder for a report
    // that is not there.
    if (entryWidget()->currentRow() == -1) {
        KVXMessage::warning(this, tr("Hinweis"), noEntryText());
        return;
    }
    if (!askPocketPcFolder(this))
        return;
    // The row was checked above, so the id is fetched without a second warning.
    int id = -1;
    currentEntryId(id, false);
    KVXScriptEnv scripts;
    connect(&scripts, &KVXScriptEnv::scriptErrorOccured, this,
            &KVXMainWindow::slot_scriptEnv_scriptErrorOccured);
    scripts.runImportExport(ScriptSetMobileDevice, ScriptExportEntry, m_document, id);
}

void KVXMainWindow::on_actionEntryExportPocketPCCompany_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    if (!askPocketPcFolder(this))
        return;
    KVXExportoptionsDialog::exportCompanyListMobile(this, m_document);
}

void KVXMainWindow::on_actionEntryImportPocketPC_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    KVXScriptEnv scripts;
    connect(&scripts, &KVXScriptEnv::scriptErrorOccured, this,
            &KVXMainWindow::slot_scriptEnv_scriptErrorOccured);
    // An import has no current report to work on, so -1 is passed instead of an id.
    scripts.runImportExport(ScriptSetMobileDevice, ScriptImportEntry, m_document, -1);
}

void KVXMainWindow::on_actionEntryExportTextCompany_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    // The second argument tells the two company-list actions apart: 0 here for the export, 1 in
    // the slot below for the import.
    KVXExportoptionsDialog dialog(m_document, 0, nullptr);
    dialog.exec();
}

void KVXMainWindow::on_actionEntryImportTextCompany_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    KVXExportoptionsDialog dialog(m_document, 1, nullptr);
    dialog.exec();
}

void KVXMainWindow::on_actionViewPhotoAlbum_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    KVXPhotoAlbumDialog dialog(this, m_document);
    dialog.exec();
}

void KVXMainWindow::on_actionUploadPhotoAlbum_triggered()
{
    if (!documentIsOpen())
        return;
    if (!leaveRow())
        return;
    KVXAllEntryTableModel *model = m_document->modelEntryAll();
    const int reports = model ? model->rowCount(QModelIndex(), true) : 0;
    QList<int> ids;
    // A single report is taken without asking. With several, the choice opens with all reports
    // preset. With none, selectEntries() returns false, so that case ends in the same warning as a
    // cancelled choice.
    if (reports == 1) {
        ids << model->fieldData(0, QStringLiteral("id"), Qt::EditRole).toInt();
    } else if (!selectEntries(ids, 1,
                              tr("Bitte wählen Sie hier die Bauberichte aus, deren Fotos in das "
                                 "Fotoalbum übernommen werden sollen."))) {
        KVXMessage::warning(this, tr("Fotoalbum hochladen"), noEntryText());
        return;
    }
    // Categories 4 and 5 (measures, materials) are not part of the album.
    int photos = 0;
    // Counted before the upload dialog is made, so that it opens only when there is something to
    // upload. A report with 2, 0 and 1 photos in its three categories adds 3; a missing model adds
    // nothing.
    for (int id : qAsConst(ids)) {
        for (KVXSqlTableModel *photoModel :
             { m_document->modelEntryPhoto1(id), m_document->modelEntryPhoto2(id),
               m_document->modelEntryPhoto3(id) }) {
            if (photoModel)
                photos += photoModel->rowCount(QModelIndex(), true);
        }
    }
    if (photos > 0) {
        KVXPhotoAlbumUploadDialog dialog(this, m_document, ids);
        dialog.exec();
        return;
    }
    // The wording follows the choice: the only report of the document, one picked out of several,
    // or a group of them.
    QString text;
    if (reports == 1)
        text = tr("Der Bautagesbericht enthält keine Fotos!");
    else if (ids.size() == 1)
        text = tr("Der ausgewählte Bautagesbericht enthält keine Fotos!");
    else
        text = tr("Die ausgewählten Bautagesberichte enthalten keine Fotos!");
    KVXMessage::warning(this, tr("Fotoalbum hochladen"), text);
}
