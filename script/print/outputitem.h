#ifndef PRINT_OUTPUTITEM_H
#define PRINT_OUTPUTITEM_H

#include "script/print/printmanager.h"

namespace print {
namespace output {

// Something that becomes one or more printed pages, in the manager's order.
class OutputItem : public PrintManager::Reference
{
public:
    explicit OutputItem(PrintManager &manager)
        : Reference(manager)
    {
    }

    virtual bool prepare() = 0;
    virtual int pageCount() = 0;
    virtual bool renderPage(unsigned index) = 0;
    virtual void release() = 0;
    virtual void setResetPageNumber(bool reset) { m_resetPageNumber = reset; }
    virtual bool resetPageNumber() { return m_resetPageNumber; }
    virtual ~OutputItem() = default;

    // Once its pages are drawn, a run that draws as it goes frees what the
    // output held; the output itself stays, empty, for the script wrappers
    // that may still point to it, and takes nothing more.
    void retire()
    {
        m_retired = true;
        releaseContent();
    }
    bool retired() const { return m_retired; }

protected:
    virtual void releaseContent() { }

private:
    bool m_resetPageNumber = false;
    bool m_retired = false;
};

} // namespace output
} // namespace print

#endif // PRINT_OUTPUTITEM_H
