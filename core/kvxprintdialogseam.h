#ifndef KVXPRINTDIALOGSEAM_H
#define KVXPRINTDIALOGSEAM_H

#include <QList>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// The print dialog of every printer job opens through here, so that a test
// (or kvxtool) can answer it without a display and without a print server:
// either "cancel" or "print to this PDF file". Without a responder the real
// QPrintDialog is shown.
namespace KVXPrintDialogSeam {

struct Answer
{
    bool accepted = false;
    // When accepted and not empty, the job goes into this PDF file instead of
    // a printer.
    QString pdfPath;

    static Answer cancel() { return Answer(); }
    static Answer printToPdf(const QString &path) { return Answer { true, path }; }
};

using Responder = std::function<Answer(QPrinter *printer)>;

// Installs a responder and returns the previous one; an empty function removes it.
Responder setResponder(Responder responder);

// Runs the print dialog on the printer; true when the user (or the responder)
// accepted. An answer with a PDF path switches the printer to PDF output into
// that file and keeps its resolution.
bool exec(QPrinter *printer, QWidget *parent = nullptr);

// Answers queued choices in turn, then cancels; counts the dialogs asked.
// Restores the previous responder when it goes.
class Recorder
{
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    void queueCancel() { m_queue.append(Answer::cancel()); }
    void queuePdf(const QString &path) { m_queue.append(Answer::printToPdf(path)); }
    int requests() const { return m_requests; }

private:
    QList<Answer> m_queue;
    int m_requests = 0;
    Responder m_previous;
};

} // namespace KVXPrintDialogSeam

#endif // KVXPRINTDIALOGSEAM_H
