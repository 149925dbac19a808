#ifndef KVXSERVICES_H
#define KVXSERVICES_H

// The program's services: fills the program's part of kvxHooks()
// (core/kvxhooks.h), what a floor below needs from one above it, once per
// process, before the first window or document. kvxdesk, kvxtool, the
// benchmarks and the tests that need them call the same function; no window
// sets or clears a hook of the process. Installing twice is harmless.
namespace KVXServices {
void install();
}

#endif // KVXSERVICES_H
