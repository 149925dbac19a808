#ifndef PRINT_PRINTQTJOB_H
#define PRINT_PRINTQTJOB_H

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPicture;
class QPrinter;

namespace print {
class PrintManager;
namespace adapter {

class PrintQTAdapter;

// Binds device, adapter and manager of one print run in the right order and
// runs the layout and every page: on a printer (paper or PDF) one painter
// serves all pages; in picture mode every page gets its own QPicture, saved to
// a file from the page file factory when the next page begins (the last one
// once painting has ended).
//
// The job draws as it goes: whenever the scripts begin a new output, the
// outputs before the last one that starts its own page numbers are laid out,
// drawn and retired. A printout of a thousand reports, one output each, so
// holds about one report at a time instead of all of them. What is drawn
// early is drawn as it would have been at the end, provided the scripts
// define their fonts, colours, pages and layouts before the outputs that use
// them and do not add to an output once a later one has begun its own page
// numbers (the installed printouts do both).
//
// Lifetime: the manager lives from construction until run() returns; the
// printer is the caller's and must outlive run().
class PrintQTJob
{
public:
    // Returns the path of a new, empty file for one page picture.
    using PageFileFactory = std::function<QString()>;

    explicit PrintQTJob(QPrinter &printer);
    explicit PrintQTJob(PageFileFactory pageFiles);
    ~PrintQTJob();

    // Valid until run() has returned.
    PrintManager &manager();

    // Lays out and renders every page not drawn yet, then ends painting.
    // Returns the result of the layout passes, false at once where the
    // printer could not begin painting; pages that fail to render are passed
    // over, as are pictures that cannot be saved (still listed).
    bool run();

    // Called after outputs were drawn and retired while the scripts still
    // run, so that the caller can let go of what it read for them.
    void setDrawnHook(std::function<void()> hook) { m_drawnHook = std::move(hook); }

    int pageCount() const { return m_pageCount; }
    QStringList pageFiles() const { return m_files; }

    // A high-resolution QPrinter set up for the engine: PDF to the file, A4,
    // portrait, full page, so the logical page covers the sheet edge to edge.
    static std::unique_ptr<QPrinter> newPdfPrinter(const QString &fileName);

private:
    PrintQTJob(const PrintQTJob &) = delete;
    PrintQTJob &operator=(const PrintQTJob &) = delete;

    void savePicture(QPicture *picture);
    // Lays out, draws and retires the first count outputs (the layout pass
    // runs also for none, so that the fonts are built).
    void drawOutputs(int count);
    void drawClosedOutputs();

    QPrinter *m_printer = nullptr;
    PageFileFactory m_pageFileFactory;
    std::unique_ptr<QPicture> m_picture;
    std::unique_ptr<PrintQTAdapter> m_adapter;
    std::unique_ptr<PrintManager> m_manager;
    QStringList m_files;
    int m_pageCount = 0; // pages drawn so far
    bool m_complete = true; // every layout pass so far succeeded
    std::function<void()> m_drawnHook;
};

} // namespace adapter
} // namespace print

#endif // PRINT_PRINTQTJOB_H
