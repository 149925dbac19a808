#ifndef KVX_TESTS_TESTSERVICES_H
#define KVX_TESTS_TESTSERVICES_H

#include "mainwindow/kvxservices.h"
#include "tests/common/testmain.h"

// main() of a test that runs the program's windows: the set-up of
// KVX_TEST_MAIN, then the services kvxdesk installs before its first window.
// Kept apart from testmain.h so that tests of the lower floors need not link
// the main window.
#define KVX_TEST_MAIN_SERVICES(TestObject, setup)                                                  \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return KvxTest::runTest<TestObject>(argc, argv, (setup), nullptr, &KVXServices::install);  \
    }

#endif // KVX_TESTS_TESTSERVICES_H
