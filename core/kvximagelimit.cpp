/*
 * Judges a picture by the width times height its header claims, before any pixels are decoded.
 */
#include "core/kvximagelimit.h"

#include <QBuffer>
#include <QImageReader>

namespace KVXImageLimit {

bool exceeds(const QSize &size)
{
    return size.isValid() && exceeds(size.width(), size.height());
}

bool exceeds(qint64 width, qint64 height)
{
    if (width < 1 || height < 1)
        return false;
    // With both sides at most 100,000,000 the product below stays within 10^16, which fits qint64;
    // 10,000 x 10,000 is exactly the limit and passes.
    if (width > MaxPixels || height > MaxPixels)
        return true;
    return width * height > MaxPixels;
}

QSize headerSize(const QByteArray &encoded)
{
    QByteArray bytes = encoded;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QSize();
    QImageReader reader(&buffer);
    return reader.size();
}

bool mayDecode(const QByteArray &encoded)
{
    return !exceeds(headerSize(encoded));
}

} // namespace KVXImageLimit
