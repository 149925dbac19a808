#ifndef KVX_TESTS_QUICKRUN_H
#define KVX_TESTS_QUICKRUN_H

#include <QtGlobal>

namespace KvxTest {

// True in the quick run of a slow test (kvx_add_quick_run of
// cmake/KvxTest.cmake): the test walks a smaller table of its cases, enough
// to guard its rule in the quick loop, and leaves the whole walk to its slow
// run.
inline bool quickRun()
{
    return qEnvironmentVariableIsSet("KVX_TEST_QUICK");
}

} // namespace KvxTest

#endif // KVX_TESTS_QUICKRUN_H
