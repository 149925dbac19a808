/*
 * Draws a line item by handing it to the adapter's current backend, whose success or failure
 * becomes render()'s result.
 */
#include "script/print/fixedlineitem.h"

#include "script/print/backendinterface.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

namespace print {
namespace output {
namespace fixed {

bool FixedLineItem::render(PrintManager &manager)
{
    return manager.adapter().backend().drawLine(manager, *this);
}

} // namespace fixed
} // namespace output
} // namespace print
