// Linked into every test program that links core/ (cmake/KvxTest.cmake) and
// into the development harness kvxtool: a caller's fault that the program
// would only log (the value of a failed result read, a failure without words,
// a result made from no error) stops the test with the fault and the error,
// so the suite names the caller instead of going on with a made-up value.
#include "core/kvxerror.h"

#include <QtGlobal>

namespace {

void stopTest(const QString &fault, const KVXError &error)
{
    qFatal("%s: %s", qPrintable(fault), qPrintable(error.fullText()));
}

const bool g_installed = (KVXError::setFaultHandler(&stopTest), true);

} // namespace
