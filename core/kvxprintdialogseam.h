#ifndef KVXPRINTDIALOGSEAM_H
#define KVXPRINTDIALOGSEAM_H

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace KVXFilePlacing {
class SaveFile;
}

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

// The file a job writes where the dialog chose to print into a file. Qt
// would write it by its name: through a link there, into a hard link's
// other name, and waiting on a FIFO for good. So the job goes into a part
// file of the program's own beside the name (KVXFilePlacing::SaveFile),
// which gets the name once the job is done: a link at the name is replaced,
// a folder, a FIFO or a file the user may not write is refused, and the
// file that had the name stays whole until the new one is. Dropped without
// finish(), the part file goes.
class PrintFile
{
public:
    PrintFile();
    ~PrintFile();
    PrintFile(const PrintFile &) = delete;
    PrintFile &operator=(const PrintFile &) = delete;

    // The dialog chose a file; its name.
    bool isFile() const;
    QString target() const;
    // Once the printer is gone (its file closed): the file gets its name
    // where the job printed, and goes where it did not. False, said to the
    // user, where a printed file cannot be put in place; true where no file
    // was chosen.
    bool finish(bool printed);

private:
    friend bool exec(QPrinter *printer, QWidget *parent, PrintFile &file);
    bool take(QPrinter *printer, const QString &chosen);
    std::unique_ptr<KVXFilePlacing::SaveFile> m_file;
};

// Runs the print dialog on the printer; true when the user (or the responder)
// accepted and, where a file was chosen, its part file could be made (else
// the user is told). An answer with a PDF path switches the printer to PDF
// output, keeping its resolution; a file chosen either way goes through file.
bool exec(QPrinter *printer, QWidget *parent, PrintFile &file);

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
