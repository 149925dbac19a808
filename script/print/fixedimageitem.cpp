/*
 * Draws an image item by handing it to the adapter's current backend, whose success or failure
 * becomes render()'s result.
 */
#include "script/print/fixedimageitem.h"

#include "script/print/backendinterface.h"
#include "script/print/printadapter.h"
#include "script/print/printmanager.h"

namespace print {
namespace output {
namespace fixed {

bool FixedImageItem::render(PrintManager &manager)
{
    return manager.adapter().backend().drawImage(manager, *this);
}

} // namespace fixed
} // namespace output
} // namespace print
