/*
 * Registers the resource collection kvxdesk once, however often init is called.
 */
#include "resources/kvxresources.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initKvxdeskResources()
{
    Q_INIT_RESOURCE(kvxdesk);
}

namespace KVXResources {
void init()
{
    static bool done = false;
    if (!done) {
        initKvxdeskResources();
        done = true;
    }
}
} // namespace KVXResources
