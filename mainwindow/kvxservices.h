#ifndef KVXSERVICES_H
#define KVXSERVICES_H

// The program's services: what a floor below needs from one above it, which
// it declares as a hook and the program fills here, once per process, before
// the first window or document — the settings-file writer of every save, the
// editor's sketch editor, the list dialog's date fields and the suggestion
// editor's refresh of the lists in use, the
// printed texts for the scripts. kvxdesk, kvxtool, the benchmarks and
// the tests that need them call the same function; no window sets or clears
// a hook of the process. Installing twice is harmless.
namespace KVXServices {
void install();
}

#endif // KVXSERVICES_H
