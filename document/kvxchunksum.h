#ifndef KVXCHUNKSUM_H
#define KVXCHUNKSUM_H

#include <QtGlobal>

#include <cstddef>

// The checksum of one piece of a file's fingerprint: always the value of
// qHashBits(bytes, size, seed), which every note a save left holds, so a
// note written by any earlier build still compares. Where Qt computes it on
// the processor's CRC instruction one eight-byte word after the other, this
// runs three lanes of the instruction side by side and joins their results,
// about three times as fast; the first megabyte (seed 0), which Qt sums a
// byte at a time, is summed eight bytes at a time. A processor or a Qt whose
// value differs (checked once, against Qt itself) gets Qt's own function.
namespace KVXChunkSum {

uint sum(const char *bytes, size_t size, uint seed);

// Whether the fast sums are in use here (for the tests).
bool isFast();

} // namespace KVXChunkSum

#endif // KVXCHUNKSUM_H
