#include "script/print/printqtjob.h"

#include "script/print/outputitem.h"
#include "script/print/printmanager.h"
#include "script/print/printqtadapter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPicture>
#include <QPrinter>

namespace print {
namespace adapter {

PrintQTJob::PrintQTJob(QPrinter &printer)
    : m_printer(&printer)
    , m_adapter(std::make_unique<PrintQTAdapter>(&printer))
    , m_manager(std::make_unique<PrintManager>(*m_adapter))
{
    m_manager->setOutputStartHook([this] { drawClosedOutputs(); });
}

PrintQTJob::PrintQTJob(PageFileFactory pageFiles)
    : m_pageFileFactory(std::move(pageFiles))
    , m_picture(std::make_unique<QPicture>())
    , m_adapter(std::make_unique<PrintQTAdapter>(m_picture.get()))
    , m_manager(std::make_unique<PrintManager>(*m_adapter))
{
    m_manager->setOutputStartHook([this] { drawClosedOutputs(); });
}

PrintQTJob::~PrintQTJob()
{
    // The manager ends painting and must go before the adapter it uses.
    m_manager.reset();
    m_adapter.reset();
}

PrintManager &PrintQTJob::manager()
{
    return *m_manager;
}

bool PrintQTJob::run()
{
    if (!m_manager)
        return false;
    // A printer whose file could not be opened has no painter: nothing would
    // be written, so nothing is laid out either.
    if (!m_adapter->isActive()) {
        m_manager.reset();
        m_adapter.reset();
        return false;
    }
    drawOutputs(m_manager->outputs().size());
    m_manager.reset();
    if (!m_printer && m_picture) {
        // Even a run without pages lists its one (empty) picture.
        savePicture(m_picture.get());
        m_picture.reset();
    }
    m_adapter.reset();
    return m_complete;
}

void PrintQTJob::drawClosedOutputs()
{
    // A printer that could not begin painting draws nothing; run() says so.
    if (!m_manager || !m_adapter->isActive())
        return;
    const int count = m_manager->closedOutputCount();
    if (count <= 0)
        return;
    drawOutputs(count);
    if (m_drawnHook)
        m_drawnHook();
}

void PrintQTJob::drawOutputs(int count)
{
    if (!m_manager->prepare(count))
        m_complete = false;
    // The first count outputs are whole numbering groups, so their pages are
    // the first pages of the manager's page order, numbered among themselves.
    int pages = 0;
    const QList<output::OutputItem *> &outputs = m_manager->outputs();
    for (int i = 0; i < count && i < outputs.size(); ++i)
        pages += outputs.at(i)->pageCount();
    // Decoding photos is what a page of photos costs; walking the pages once
    // without drawing tells the backend which photos come, so that they are
    // decoded on other threads while the pages are drawn.
    m_adapter->setLookingAhead(true);
    for (int index = 0; index < pages; ++index)
        m_manager->renderPage(index);
    m_adapter->setLookingAhead(false);
    for (int index = 0; index < pages; ++index) {
        if (m_pageCount > 0) {
            if (m_printer) {
                m_printer->newPage();
            } else {
                auto next = std::make_unique<QPicture>();
                m_adapter->setDevice(next.get());
                savePicture(m_picture.get());
                m_picture = std::move(next);
            }
        }
        m_manager->renderPage(index);
        ++m_pageCount;
    }
    m_manager->retireOutputs(count);
}

void PrintQTJob::savePicture(QPicture *picture)
{
    const QString path = m_pageFileFactory ? m_pageFileFactory() : QString();
    if (!path.isEmpty())
        picture->save(path);
    m_files.append(path);
}

std::unique_ptr<QPrinter> PrintQTJob::newPdfPrinter(const QString &fileName)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setFullPage(true);
    return printer;
}

} // namespace adapter
} // namespace print
