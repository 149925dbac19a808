#include "core/kvxhooks.h"

KVXHooks &kvxHooks()
{
    static KVXHooks hooks;
    return hooks;
}
