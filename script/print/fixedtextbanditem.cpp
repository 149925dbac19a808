/*
 * Draws a band of three texts by handing the item to the adapter's current backend, whose result
 * render() returns.
 */
#include "script/print/fixedtextbanditem.h"

#include "script/print/backendinterface.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

namespace print {
namespace output {
namespace fixed {

bool FixedTextBandItem::render(PrintManager &manager)
{
    return manager.adapter().backend().drawTextBand(manager, *this);
}

} // namespace fixed
} // namespace output
} // namespace print
