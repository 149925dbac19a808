#ifndef KVXCHUNKSUM_H
#define KVXCHUNKSUM_H

#include <QtGlobal>

#include <cstddef>

// The checksum of one piece of a file's fingerprint: always the value of
// qHashBits(bytes, size, seed), which every note a save left holds, so a
// note written by any earlier build still compares. Where Qt computes it on
// the processor's CRC instruction one eight-byte word after the other, this
// runs three lanes of the instruction side by side and joins their results,
// about three times as fast; a processor or a Qt whose value differs (checked
// once, against Qt itself) gets Qt's own function.
namespace KVXChunkSum {

uint sum(const char *bytes, size_t size, uint seed);

// Whether the three lanes are in use here (for the tests).
bool usesLanes();

} // namespace KVXChunkSum

#endif // KVXCHUNKSUM_H
