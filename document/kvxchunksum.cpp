#include "document/kvxchunksum.h"

#include <QByteArray>
#include <QHash>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <nmmintrin.h>
#define KVX_CHUNKSUM_LANES 1
#endif

namespace {
constexpr quint32 powerOf31(int exponent)
{
    quint32 power = 1;
    for (; exponent > 0; --exponent)
        power *= 31u;
    return power;
}

// Qt's sum of a piece with seed 0 (and its sum on a processor without the
// CRC instruction): state = 31 · state + byte, one byte after the other.
// Eight bytes at once give the same, and only one product of eight waits for
// the one before.
quint32 eightAtOnce(const unsigned char *bytes, size_t size, quint32 state)
{
    for (; size >= 8; bytes += 8, size -= 8) {
        state = state * powerOf31(8) + bytes[0] * powerOf31(7) + bytes[1] * powerOf31(6)
            + bytes[2] * powerOf31(5) + bytes[3] * powerOf31(4) + bytes[4] * powerOf31(3)
            + bytes[5] * powerOf31(2) + bytes[6] * 31u + bytes[7];
    }
    for (; size > 0; ++bytes, --size)
        state = state * 31u + *bytes;
    return state;
}

// Bytes of every value, the same for every run.
QByteArray probeBytes(int size)
{
    QByteArray probe(size, Qt::Uninitialized);
    quint32 random = 0x2545f491;
    for (char &byte : probe) {
        random = random * 1664525u + 1013904223u;
        byte = char(random >> 24);
    }
    return probe;
}

bool eightAgreeWithQt()
{
    const QByteArray probe = probeBytes(4096 + 15);
    const auto *bytes = reinterpret_cast<const unsigned char *>(probe.constData());
    for (size_t size = 0; size <= size_t(probe.size()); size += size < 64 ? 1 : 1021) {
        if (eightAtOnce(bytes, size, 0) != qHashBits(bytes, size, 0))
            return false;
    }
    return true;
}

#ifdef KVX_CHUNKSUM_LANES

// What each lane sums before the three are joined: large enough that the
// join costs nothing, small enough that the rest summed in one lane is short.
constexpr size_t LaneBytes = 8192;

// The CRC is linear: the state after LaneBytes zero bytes is a fixed linear
// map of the state before, kept as one table per byte of the state.
struct ZeroRun
{
    quint32 table[4][256];
};

// A 32 × 32 matrix over the two-element field, as the images of the 32 bits.
using Matrix = quint32[32];

quint32 apply(const Matrix &matrix, quint32 value)
{
    quint32 image = 0;
    for (int bit = 0; value != 0; ++bit, value >>= 1) {
        if (value & 1)
            image ^= matrix[bit];
    }
    return image;
}

// out = a after b.
void compose(Matrix &out, const Matrix &a, const Matrix &b)
{
    Matrix product;
    for (int bit = 0; bit < 32; ++bit)
        product[bit] = apply(a, b[bit]);
    std::memcpy(out, product, sizeof product);
}

__attribute__((target("sse4.2"))) ZeroRun makeZeroRun()
{
    Matrix power;
    Matrix run;
    for (int bit = 0; bit < 32; ++bit) {
        power[bit] = _mm_crc32_u8(1u << bit, 0);
        run[bit] = 1u << bit;
    }
    for (size_t bytes = LaneBytes; bytes != 0; bytes >>= 1) {
        if (bytes & 1)
            compose(run, power, run);
        compose(power, power, power);
    }
    ZeroRun zeroRun;
    for (int byte = 0; byte < 4; ++byte) {
        for (quint32 value = 0; value < 256; ++value)
            zeroRun.table[byte][value] = apply(run, value << (8 * byte));
    }
    return zeroRun;
}

const ZeroRun &zeroRun()
{
    static const ZeroRun tables = makeZeroRun();
    return tables;
}

quint32 afterZeroRun(const ZeroRun &zero, quint32 state)
{
    return zero.table[0][state & 0xff] ^ zero.table[1][(state >> 8) & 0xff]
        ^ zero.table[2][(state >> 16) & 0xff] ^ zero.table[3][state >> 24];
}

__attribute__((target("sse4.2"))) quint32 oneLane(const unsigned char *bytes, size_t size,
                                                  quint32 state)
{
    quint64 wide = state;
    for (; size >= 8; bytes += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, bytes, sizeof word);
        wide = _mm_crc32_u64(wide, word);
    }
    state = quint32(wide);
    for (; size > 0; ++bytes, --size)
        state = _mm_crc32_u8(state, *bytes);
    return state;
}

// One instruction's result is ready three cycles after it starts, but a new
// one can start every cycle: three independent lanes keep it busy. Lanes
// two and three start from zero; the first one's state is carried over
// their bytes by the zero-run map and the states added.
__attribute__((target("sse4.2"))) quint32 threeLanes(const unsigned char *bytes, size_t size,
                                                     quint32 state)
{
    const ZeroRun &zero = zeroRun();
    for (; size >= 3 * LaneBytes; bytes += 3 * LaneBytes, size -= 3 * LaneBytes) {
        quint64 first = state;
        quint64 second = 0;
        quint64 third = 0;
        for (size_t at = 0; at < LaneBytes; at += 8) {
            quint64 a;
            quint64 b;
            quint64 c;
            std::memcpy(&a, bytes + at, sizeof a);
            std::memcpy(&b, bytes + LaneBytes + at, sizeof b);
            std::memcpy(&c, bytes + 2 * LaneBytes + at, sizeof c);
            first = _mm_crc32_u64(first, a);
            second = _mm_crc32_u64(second, b);
            third = _mm_crc32_u64(third, c);
        }
        state = afterZeroRun(zero, afterZeroRun(zero, quint32(first)) ^ quint32(second))
            ^ quint32(third);
    }
    return oneLane(bytes, size, state);
}

// Qt's value is what the notes hold; the lanes are used only where they give
// it, on sizes around the lanes' own and at every tail length.
bool lanesAgreeWithQt()
{
    if (!__builtin_cpu_supports("sse4.2"))
        return false;
    const QByteArray probe = probeBytes(int(7 * LaneBytes + 15));
    const auto *bytes = reinterpret_cast<const unsigned char *>(probe.constData());
    for (const uint seed : { 1u, 0x80000001u }) {
        for (size_t size = 0; size <= size_t(probe.size()); size += size < 64 ? 1 : 4093) {
            if (threeLanes(bytes, size, seed) != qHashBits(bytes, size, seed))
                return false;
        }
        const size_t all = size_t(probe.size());
        if (threeLanes(bytes, all, seed) != qHashBits(bytes, all, seed))
            return false;
    }
    return true;
}
#endif
} // namespace

bool KVXChunkSum::isFast()
{
    static const bool fast =
#ifdef KVX_CHUNKSUM_LANES
        lanesAgreeWithQt() &&
#endif
        eightAgreeWithQt();
    return fast;
}

uint KVXChunkSum::sum(const char *bytes, size_t size, uint seed)
{
    const auto *unsignedBytes = reinterpret_cast<const unsigned char *>(bytes);
    if (!isFast())
        return qHashBits(bytes, size, seed);
#ifdef KVX_CHUNKSUM_LANES
    if (seed != 0)
        return threeLanes(unsignedBytes, size, seed);
#endif
    // Qt sums a piece with seed 0 another way.
    return seed == 0 ? eightAtOnce(unsignedBytes, size, 0) : qHashBits(bytes, size, seed);
}
