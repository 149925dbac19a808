/*
 * Draws a text item by handing it to the adapter's current backend, whose success or failure
 * becomes render()'s result.
 */
#include "script/print/fixedtextitem.h"

#include "script/print/backendinterface.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

namespace print {
namespace output {
namespace fixed {

bool FixedTextItem::render(PrintManager &manager)
{
    return manager.adapter().backend().drawText(manager, *this);
}

} // namespace fixed
} // namespace output
} // namespace print
