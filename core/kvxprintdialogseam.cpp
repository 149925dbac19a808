#include "core/kvxprintdialogseam.h"

#include <QDialog>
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
    Responder previous = responder();
    responder() = std::move(r);
    return previous;
}

bool exec(QPrinter *printer, QWidget *parent)
{
    if (!printer)
        return false;
    if (!responder()) {
        QPrintDialog dialog(printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }
    const Answer answer = responder()(printer);
    if (!answer.accepted)
        return false;
    if (!answer.pdfPath.isEmpty()) {
        // Switching the engine may drop what the job set up; keep it.
        const int resolution = printer->resolution();
        const QPageLayout layout = printer->pageLayout();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(answer.pdfPath);
        printer->setResolution(resolution);
        printer->setPageLayout(layout);
    }
    return true;
}

Recorder::Recorder()
{
    m_previous = setResponder([this](QPrinter *) {
        ++m_requests;
        return m_queue.isEmpty() ? Answer::cancel() : m_queue.takeFirst();
    });
}

Recorder::~Recorder()
{
    setResponder(m_previous);
}

} // namespace KVXPrintDialogSeam
