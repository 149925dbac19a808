/*
 * Builds the process's one hook list on the first call and hands it out by reference to be filled.
 */
#include "core/kvxhooks.h"

namespace {
KVXHooks makeHooks()
{
    KVXHooks hooks;
    hooks.scriptFolder = qEnvironmentVariable("KVX_SCRIPT_DIR");
    return hooks;
}
} // namespace

KVXHooks &kvxHooks()
{
    static KVXHooks hooks = makeHooks();
    return hooks;
}
