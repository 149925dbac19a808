#ifndef PRINT_PRINTMANAGER_H
#define PRINT_PRINTMANAGER_H

#include "script/print/position.h"
#include "script/print/scale.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

namespace print {

namespace adapter {
class PrintAdapter;
}
namespace elements {
class IndexElement;
class Layout;
class Page;
} // namespace elements
namespace helper {
class Color;
class Font;
} // namespace helper
namespace output {
class LayoutOutput;
class OutputItem;
class PageOutput;
} // namespace output

// The centre of the page-layout engine for one print run: the named colours,
// fonts, page definitions and layouts, the outputs in print order, the unit
// conversions, the text variables and the highlight settings.
//
// Ownership: the manager owns everything it creates (also objects created
// under a name that was already taken: they are kept aside and deleted with the
// manager, so the pointer handed out stays valid for the whole run). The
// adapter is not owned and must outlive the manager; the destructor ends
// painting (backend endPrint) before anything else is deleted.
//
// A run may draw as it goes (see setOutputStartHook): outputs whose pages can
// no longer change are laid out, drawn and retired while the scripts still
// build later ones. prepare, pageCount and renderPage always work on the
// outputs not yet retired; retired ones stay, empty, until the manager goes.
class PrintManager
{
public:
    // Base of everything that belongs to one manager.
    class Reference
    {
    public:
        explicit Reference(PrintManager &manager)
            : m_manager(&manager)
        {
        }
        PrintManager &manager() const { return *m_manager; }

    private:
        PrintManager *m_manager;
    };

    // Upper bound for the pages of one layout output. Content that keeps
    // making a little progress on every page (a huge text in tiny areas)
    // would otherwise run on for a very long time.
    static const int maxPagesPerOutput = 5000;

    explicit PrintManager(adapter::PrintAdapter &adapter);
    virtual ~PrintManager();

    helper::Color *createColor(const QString &name, const QColor &color);
    helper::Font *createFont(const QString &name, const QString &family, const helper::Scale &size,
                             bool bold, bool italic);
    elements::Page *createPage(const QString &name);
    elements::Layout *createLayout(const QString &name, const QString &next,
                                   const QString &referencePage, const QString &startElement);
    output::PageOutput *createOutputPage(const QString &referencePage);
    output::LayoutOutput *createOutputLayout(const QString &layout);

    helper::Color *color(const QString &name) const;
    helper::Font *font(const QString &name) const;
    elements::Page *page(const QString &name) const;
    elements::Layout *layout(const QString &name) const;
    int layoutCount() const { return m_layouts.size(); }

    bool prepare();
    int pageCount() const;
    bool renderPage(int index);

    // Called at the start of every createOutputPage and createOutputLayout,
    // before the new output is appended.
    void setOutputStartHook(std::function<void()> hook) { m_outputStartHook = std::move(hook); }
    // How many outputs at the front form whole page-numbering groups that
    // nothing can join any more: those before the last output that starts a
    // group of its own. The last output itself may still be filled.
    int closedOutputCount() const;
    // The layout pass over the first count outputs only (fonts not built yet
    // are built first).
    bool prepare(int count);
    // Frees the first count outputs' content and takes them out of the
    // outputs; they stay owned until the manager goes.
    void retireOutputs(int count);

    int unit() const { return m_unit; }
    int convert(int value, int unit) const;
    int toUnit(const helper::Scale &scale) const;
    int toUnitRelative(const helper::Scale &length, const helper::Scale &reference) const;
    void toUnit(helper::Position &position) const;
    void toUnit(const helper::Position &from, helper::Position &to) const;

    void setVariable(const QString &name, const QString &value);
    QString variable(const QString &name) const;
    void setPageVariables(int count, int current);
    void substituteVariables(QString &text) const;
    const QMap<QString, QString> &variables() const { return m_variables; }

    void setHighlightText(const QString &text) { m_highlightText = text; }
    QString highlightText() const { return m_highlightText; }
    void setMatchCase(bool on) { m_matchCase = on; }
    bool matchCase() const { return m_matchCase; }
    void setWholeWord(bool on) { m_wholeWord = on; }
    bool wholeWord() const { return m_wholeWord; }
    void setFlowHighlightColor(const QString &name) { m_flowHighlightColor = name; }
    QString flowHighlightColor() const { return m_flowHighlightColor; }

    adapter::PrintAdapter &adapter() const { return *m_adapter; }
    void drawingOffset(helper::Scale &x, helper::Scale &y) const;

    // Counts every step by which flowing content moved towards its end (a
    // line of text taken, an item or a table row finished). The layout pass
    // compares it before and after a page to find pages that took nothing.
    void noteProgress() { ++m_progress; }
    quint64 progress() const { return m_progress; }

    // Counts flowing items that were dropped because they could not be laid
    // out; the run goes on without them but reports failure at the end.
    void noteDropped() { ++m_dropped; }
    int droppedItems() const { return m_dropped; }

    const QList<output::OutputItem *> &outputs() const { return m_outputs; }

private:
    PrintManager(const PrintManager &) = delete;
    PrintManager &operator=(const PrintManager &) = delete;

    template<class T> T *registerElement(QMap<QString, T *> &map, T *element);

    helper::Scale m_offsetX;
    helper::Scale m_offsetY;
    QMap<QString, helper::Color *> m_colors;
    QMap<QString, helper::Font *> m_fonts;
    QMap<QString, elements::Page *> m_pages;
    QMap<QString, elements::Layout *> m_layouts;
    QList<output::OutputItem *> m_outputs;
    QList<output::OutputItem *> m_retired;
    QSet<QString> m_builtFonts;
    std::function<void()> m_outputStartHook;
    int m_unit = UNIT_HIMETRIC;
    QMap<QString, QString> m_variables;
    adapter::PrintAdapter *m_adapter;
    QString m_highlightText;
    QString m_flowHighlightColor;
    bool m_matchCase = false;
    bool m_wholeWord = false;
    QList<elements::IndexElement *> m_unregistered;
    quint64 m_progress = 0;
    int m_dropped = 0;
};

} // namespace print

#endif // PRINT_PRINTMANAGER_H
