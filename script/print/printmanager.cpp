/*
 * Keeps the named colours, fonts, pages and layouts of a print run and the ordered list of outputs
 * that turn into printed pages. Outputs are created first, then prepare() builds the fonts and
 * lays the outputs out; until then an output of flowing content has no pages for pageCount() and
 * renderPage() to find. Page indexes count across the outputs still in the list, and
 * retireOutputs() shortens that list from the front. Lengths are converted to the backend's native
 * unit, which is read once at construction.
 */
#include "script/print/printmanager.h"

#include "script/print/backendinterface.h"
#include "script/print/color.h"
#include "script/print/font.h"
#include "script/print/layout.h"
#include "script/print/layoutoutput.h"
#include "script/print/page.h"
#include "script/print/pageoutput.h"
#include "script/print/printadapter.h"

#include <algorithm>

namespace print {

namespace {

// Length of one unit in hundredths of a millimetre; 0 for units that are no
// fixed length.
int unitSize(int unit)
{
    switch (unit) {
    case UNIT_PIXEL:
    case UNIT_POINT:
        return 353;
    case UNIT_CENTIMETRE:
        return 1000;
    case UNIT_MILLIMETRE:
        return 100;
    case UNIT_LOMETRIC:
        return 10;
    case UNIT_HIMETRIC:
        return 1;
    default:
        return 0;
    }
}

} // namespace

PrintManager::PrintManager(adapter::PrintAdapter &adapter)
    : m_adapter(&adapter)
{
    // The unit comes first because both offsets are stated in it, and beginPrint() last so that
    // the backend receives a manager with these fields set.
    m_unit = m_adapter->backend().nativeUnit(*this);
    m_offsetX = helper::Scale(m_unit, 0);
    m_offsetY = helper::Scale(m_unit, 0);
    m_adapter->backend().beginPrint(*this);
}

PrintManager::~PrintManager()
{
    // The backend is told before anything is deleted, while the manager's elements and outputs
    // still exist.
    m_adapter->backend().endPrint(*this);
    qDeleteAll(m_colors);
    qDeleteAll(m_fonts);
    qDeleteAll(m_layouts);
    for (elements::Page *page : qAsConst(m_pages))
        page->release();
    // Outputs keep their layout and reference page by name only, so the deletions above leave no
    // stale pointers to those in them.
    for (output::OutputItem *item : qAsConst(m_outputs))
        item->release();
    for (output::OutputItem *item : qAsConst(m_retired))
        item->release();
    qDeleteAll(m_unregistered);
}

template<class T> T *PrintManager::registerElement(QMap<QString, T *> &map, T *element)
{
    // The first element under a name wins. A second font called "body", say, is still returned to
    // its creator and freed with the manager, but font("body") keeps giving the first.
    if (map.contains(element->name()))
        m_unregistered.append(element);
    else
        map.insert(element->name(), element);
    return element;
}

helper::Color *PrintManager::createColor(const QString &name, const QColor &color)
{
    return registerElement(m_colors, new helper::Color(name, color));
}

helper::Font *PrintManager::createFont(const QString &name, const QString &family,
                                       const helper::Scale &size, bool bold, bool italic)
{
    auto *font = new helper::Font(name);
    font->setFamily(family);
    font->setSize(size);
    font->setBold(bold);
    font->setItalic(italic);
    return registerElement(m_fonts, font);
}

elements::Page *PrintManager::createPage(const QString &name)
{
    return registerElement(m_pages, new elements::Page(name, *this));
}

elements::Layout *PrintManager::createLayout(const QString &name, const QString &next,
                                             const QString &referencePage,
                                             const QString &startElement)
{
    return registerElement(m_layouts,
                           new elements::Layout(name, next, referencePage, startElement));
}

output::PageOutput *PrintManager::createOutputPage(const QString &referencePage)
{
    // Runs before the new output joins the list, so the hook finds only the outputs created
    // earlier.
    if (m_outputStartHook)
        m_outputStartHook();
    auto *page = new output::PageOutput(*this, referencePage);
    m_outputs.append(page);
    return page;
}

output::LayoutOutput *PrintManager::createOutputLayout(const QString &layout)
{
    if (m_outputStartHook)
        m_outputStartHook();
    auto *output = new output::LayoutOutput(*this, layout);
    m_outputs.append(output);
    return output;
}

helper::Color *PrintManager::color(const QString &name) const
{
    return m_colors.value(name, nullptr);
}

helper::Font *PrintManager::font(const QString &name) const
{
    return m_fonts.value(name, nullptr);
}

elements::Page *PrintManager::page(const QString &name) const
{
    return m_pages.value(name, nullptr);
}

elements::Layout *PrintManager::layout(const QString &name) const
{
    return m_layouts.value(name, nullptr);
}

bool PrintManager::prepare()
{
    return prepare(m_outputs.size());
}

bool PrintManager::prepare(int count)
{
    backend::BackendInterface &backend = m_adapter->backend();
    if (!backend.beginPass(*this))
        return false;
    helper::Scale width, height;
    // The size itself is not used here; the call only ends the pass early when the backend cannot
    // give one.
    if (!backend.pageSize(*this, width, height))
        return false;
    // A font or an output that fails must not cost the outputs after it:
    // everything is laid out, and the failure is reported at the end. A font
    // keeps the first definition of its name, so one built once stays built.
    bool complete = true;
    for (helper::Font *font : qAsConst(m_fonts)) {
        // A font that failed is not in this set, so the next prepare() tries it again.
        if (m_builtFonts.contains(font->name()))
            continue;
        if (m_adapter->backend().buildFont(*this, *font))
            m_builtFonts.insert(font->name());
        else
            complete = false;
    }
    count = std::min(count, int(m_outputs.size()));
    for (int i = 0; i < count; ++i) {
        if (!m_outputs.at(i)->prepare())
            complete = false;
    }
    // endPass() stands first in the condition so that it runs even when a font or an output has
    // failed.
    return m_adapter->backend().endPass(*this) && complete;
}

int PrintManager::closedOutputCount() const
{
    // Finds the last output that restarts the page numbers. The outputs before it are closed, as
    // nothing appended later can change their page total. With four outputs and restarts at 1 and
    // 2 the result is 2, so outputs 0 and 1 are closed. Output 0 is not asked, because nothing
    // precedes it.
    for (int i = m_outputs.size() - 1; i > 0; --i) {
        if (m_outputs.at(i)->resetPageNumber())
            return i;
    }
    return 0;
}

void PrintManager::retireOutputs(int count)
{
    count = std::min(count, int(m_outputs.size()));
    for (int i = 0; i < count; ++i) {
        output::OutputItem *item = m_outputs.takeFirst();
        // The item has to leave m_outputs as well: a retired single page still reports one page
        // and would go on being counted. It is kept in m_retired until the manager is destroyed.
        item->retire();
        m_retired.append(item);
    }
}

int PrintManager::pageCount() const
{
    int count = 0;
    for (output::OutputItem *item : m_outputs)
        count += item->pageCount();
    return count;
}

bool PrintManager::renderPage(int index)
{
    if (!m_adapter->backend().beginPass(*this))
        return false;

    const int outputCount = m_outputs.size();
    int found = -1;
    // Starts as the index over all outputs and loses the pages of each output passed, so at the
    // match it is the index within that output.
    unsigned remaining = static_cast<unsigned>(index);
    for (int i = 0; i < outputCount; ++i) {
        const unsigned count = static_cast<unsigned>(m_outputs.at(i)->pageCount());
        if (count > remaining) {
            found = i;
            break;
        }
        remaining -= count;
    }

    int total = 0;
    int current = 0;
    // Numbers run over a group of outputs that begins at a restart. Take outputs of 2, 3 and 1
    // pages and index 3: the match is output 1 with 1 remaining. Without restarts, going back adds
    // 2 and going forward adds 1, giving page 4 of 6. If output 1 restarts, nothing is added from
    // before it, giving page 2 of 4.
    if (found >= 0) {
        total = m_outputs.at(found)->pageCount();
        current = static_cast<int>(remaining);
        int j = found;
        if (j > 0 && !m_outputs.at(j)->resetPageNumber()) {
            // The output that restarts the numbers belongs to the group, so its pages are added
            // before the loop stops at it.
            do {
                --j;
                const int count = m_outputs.at(j)->pageCount();
                total += count;
                current += count;
            } while (!m_outputs.at(j)->resetPageNumber() && j > 0);
        }
        for (int k = found + 1; k < outputCount && !m_outputs.at(k)->resetPageNumber(); ++k)
            total += m_outputs.at(k)->pageCount();
    }
    // Set before the page is drawn, so that texts substituted while drawing get this page's
    // numbers. The index counts from 0, page.cur from 1.
    setPageVariables(total, current + 1);

    remaining = static_cast<unsigned>(index);
    for (output::OutputItem *item : qAsConst(m_outputs)) {
        const unsigned count = static_cast<unsigned>(item->pageCount());
        if (remaining < count) {
            if (!item->renderPage(remaining))
                return false;
            break;
        }
        remaining -= count;
    }
    return m_adapter->backend().endPass(*this);
}

int PrintManager::convert(int value, int unit) const
{
    // Comes before the size lookup, so a value already in the manager's unit passes through even
    // if that unit has no fixed length.
    if (unit == m_unit)
        return value;
    const int from = unitSize(unit);
    const int to = unitSize(m_unit);
    // A percentage or an undefined unit gives 0 here; testing the target too keeps the division
    // below from dividing by zero.
    if (from == 0 || to == 0)
        return 0;
    return value * (from / to);
}

int PrintManager::toUnit(const helper::Scale &scale) const
{
    return convert(scale.value(), scale.unit());
}

int PrintManager::toUnitRelative(const helper::Scale &length, const helper::Scale &reference) const
{
    // A percentage is taken of the reference's value, so the result is in the reference's unit and
    // is converted from that one.
    if (length.unit() != UNIT_PERCENT)
        return toUnit(length);
    return convert(length.valueFor(reference.value()), reference.unit());
}

void PrintManager::toUnit(helper::Position &position) const
{
    const helper::Position from = position;
    toUnit(from, position);
}

void PrintManager::toUnit(const helper::Position &from, helper::Position &to) const
{
    const int unit = from.unit();
    // A rectangle in a unit without a fixed length becomes all zeros, unless that is already the
    // manager's unit.
    to = helper::Position(m_unit, convert(from.left(), unit), convert(from.bottom(), unit),
                          convert(from.right(), unit), convert(from.top(), unit));
}

void PrintManager::setVariable(const QString &name, const QString &value)
{
    m_variables.insert(name, value);
}

QString PrintManager::variable(const QString &name) const
{
    // A name that was never set gives an empty string.
    return m_variables.value(name);
}

void PrintManager::setPageVariables(int count, int current)
{
    setVariable(QStringLiteral("page.cur"), QString::number(current));
    setVariable(QStringLiteral("page.count"), QString::number(count));
}

void PrintManager::substituteVariables(QString &text) const
{
    // With page.cur at 4 and page.count at 6, "${page.cur}/${page.count}" becomes "4/6". A
    // placeholder whose name is not set stays in the text as written.
    for (auto it = m_variables.constBegin(); it != m_variables.constEnd(); ++it) {
        const QString placeholder = QStringLiteral("${") + it.key() + QLatin1Char('}');
        // Searching on after the inserted value keeps a value that contains
        // its own placeholder from being replaced again and again.
        int pos = text.indexOf(placeholder);
        while (pos >= 0) {
            text.replace(pos, placeholder.size(), it.value());
            pos = text.indexOf(placeholder, pos + it.value().size());
        }
    }
}

void PrintManager::drawingOffset(helper::Scale &x, helper::Scale &y) const
{
    x = m_offsetX;
    y = m_offsetY;
}

} // namespace print
