#ifndef PRINT_LAYOUTOUTPUT_H
#define PRINT_LAYOUTOUTPUT_H

#include "script/print/outputitem.h"

#include <QList>
#include <QVector>

namespace print {
namespace output {

class PageOutput;
namespace flow {
class FlowItemBase;
}

// Flowing content spread over as many pages as it needs, each page shaped by
// a layout. Owns its pages and the items not yet laid out.
class LayoutOutput : public OutputItem
{
public:
    LayoutOutput(PrintManager &manager, const QString &layout);
    ~LayoutOutput() override;

    // Takes the item; a retired output releases it at once and says false.
    bool addItem(flow::FlowItemBase *item);

    QString layout() const { return m_layout; }
    int itemCount() const { return m_items.size(); }
    const QVector<PageOutput *> &pages() const { return m_pages; }

    bool prepare() override;
    int pageCount() override;
    bool renderPage(unsigned index) override;
    void release() override;

protected:
    void releaseContent() override;

private:
    LayoutOutput(const LayoutOutput &) = delete;
    LayoutOutput &operator=(const LayoutOutput &) = delete;

    void dropLastPages(int count);

    QString m_layout;
    QList<flow::FlowItemBase *> m_items;
    QVector<PageOutput *> m_pages;
};

} // namespace output
} // namespace print

#endif // PRINT_LAYOUTOUTPUT_H
