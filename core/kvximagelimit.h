#ifndef KVXIMAGELIMIT_H
#define KVXIMAGELIMIT_H

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

// Pictures come inside documents from other people's machines: a header may
// claim any size, and a decoder allocates whatever it claims (a few hundred
// bytes of JPEG can ask for gigabytes). Whoever decodes a picture asks here
// first and treats a picture above the limit as unreadable.
namespace KVXImageLimit {

constexpr qint64 MaxPixels = 100 * 1000 * 1000;

// True when a valid size has more pixels than the limit.
bool exceeds(const QSize &size);

// The same for sides that come as numbers from elsewhere (settings, a
// file): either side alone above the limit counts, so no product overflows.
// Sides below 1 are no size and are left to the caller.
bool exceeds(qint64 width, qint64 height);

// The size the header of an encoded picture claims, read without decoding
// the picture; invalid when the header names none.
QSize headerSize(const QByteArray &encoded);

// True when the encoded picture may be decoded: its header names a size
// within the limit (a header without a size is left to the decoder).
bool mayDecode(const QByteArray &encoded);

} // namespace KVXImageLimit

#endif // KVXIMAGELIMIT_H
