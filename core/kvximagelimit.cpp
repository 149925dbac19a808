#include "core/kvximagelimit.h"

#include <QBuffer>
#include <QImageReader>

namespace KVXImageLimit {

bool exceeds(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() > MaxPixels;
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
