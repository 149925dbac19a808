#ifndef KVX_TESTS_SLOWLOOKUP_H
#define KVX_TESTS_SLOWLOOKUP_H

// A name server that answers late, for one name: the program's getaddrinfo()
// (slowlookup.cpp, linked into a test program, where it stands in front of
// the C library's for every library of the process, or preloaded into
// another program with LD_PRELOAD) holds each lookup of that name until the
// test lets it go or the hold has lasted its time, and then answers it as
// the address 127.0.0.1. Every other name is looked up as usual.
//
// A preloaded copy takes its name and time from the environment:
// KVX_SLOW_LOOKUP="NAME:MILLISECONDS".

namespace KvxTest {
namespace SlowLookup {

// Lookups of name from now on wait until release(), or holdMs at most.
void hold(const char *name, int holdMs);
// Lets every waiting lookup go on at once, and no later one wait.
void release();
// Lookups of the held name that are waiting now.
int waiting();
// Lookups of the held name begun since hold().
int begun();

} // namespace SlowLookup
} // namespace KvxTest

#endif // KVX_TESTS_SLOWLOOKUP_H
