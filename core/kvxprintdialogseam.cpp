/*
 * Runs the print dialog, or a responder set in its place, and sends output meant for a file
 * through a part file. exec() passes the chosen name to PrintFile::take(), which points the
 * printer at the part file; the caller prints and then calls finish(), which commits it to the
 * target. The responder is one shared static that Recorder replaces for its own lifetime.
 */
#include "core/kvxprintdialogseam.h"

#include "core/kvxmessage.h"
#include "platform/kvxfileplacing.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

namespace KVXPrintDialogSeam {

namespace {
Responder &responder()
{
    static Responder r;
    return r;
}
} // namespace

Responder setResponder(Responder r)
{
    // Handed back so that the caller can restore it, as Recorder does.
    Responder previous = responder();
    responder() = std::move(r);
    return previous;
}

namespace {
QString seamTr(const char *text)
{
    return QCoreApplication::translate("KVXPrintDialogSeam", text);
}

void sayNotWritten(const QString &path, bool tried)
{
    const QString text = tried ? seamTr("Die Datei\n%1\nkonnte nicht geschrieben werden.")
                               : seamTr("Die Datei\n%1\nkann nicht geschrieben werden.");
    KVXMessage::critical(nullptr, seamTr("Fehler"), text.arg(QDir::toNativeSeparators(path)));
}
} // namespace

PrintFile::PrintFile() = default;

PrintFile::~PrintFile() = default;

bool PrintFile::isFile() const
{
    return m_file != nullptr;
}

QString PrintFile::target() const
{
    return m_file ? m_file->target() : QString();
}

bool PrintFile::take(QPrinter *printer, const QString &chosen)
{
    m_file.reset();
    // No name means no output file: m_file stays null, and finish() then returns true whatever it
    // is told.
    if (chosen.isEmpty())
        return true;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    auto file = std::make_unique<KVXFilePlacing::SaveFile>(path);
    if (!file->open()) {
        sayNotWritten(path, false);
        return false;
    }
    printer->setOutputFileName(file->partPath());
    m_file = std::move(file);
    return true;
}

bool PrintFile::finish(bool printed)
{
    if (!m_file)
        return true;
    // Moving the file out ends the hold on every return path, so isFile() is false afterwards and
    // a second finish() returns true.
    std::unique_ptr<KVXFilePlacing::SaveFile> file = std::move(m_file);
    if (!printed)
        return false;
    // A job that wrote nothing leaves the old file as it was.
    const bool placed = QFileInfo(file->partPath()).size() > 0 && file->commit();
    if (!placed)
        sayNotWritten(file->target(), true);
    return placed;
}

bool exec(QPrinter *printer, QWidget *parent, PrintFile &file)
{
    // Dropped before anything can return, so a cancelled dialog leaves no file from an earlier
    // run.
    file.m_file.reset();
    if (!printer)
        return false;
    if (!responder()) {
        QPrintDialog dialog(printer, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    } else {
        const Answer answer = responder()(printer);
        if (!answer.accepted)
            return false;
        if (!answer.pdfPath.isEmpty()) {
            // As the dialog's "print to file" sets it. Switching the engine
            // may drop what the job set up; keep it.
            const int resolution = printer->resolution();
            const QPageLayout layout = printer->pageLayout();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(answer.pdfPath);
            printer->setResolution(resolution);
            printer->setPageLayout(layout);
        }
    }
    // The name the dialog chose, before anything is written to it.
    return file.take(printer, printer->outputFileName());
}

Recorder::Recorder()
{
    // The lambda holds this, so the Recorder must stay in place while installed, and nested ones
    // must end in reverse order.
    m_previous = setResponder([this](QPrinter *) {
        ++m_requests;
        // With one answer queued, a second request is cancelled but still counted, giving
        // m_requests 2.
        return m_queue.isEmpty() ? Answer::cancel() : m_queue.takeFirst();
    });
}

Recorder::~Recorder()
{
    setResponder(m_previous);
}

} // namespace KVXPrintDialogSeam
