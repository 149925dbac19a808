#ifndef PHOTOFIXTURES_H
#define PHOTOFIXTURES_H

// Picture files for the photo tests: camera-like JPEGs with a capture date in
// their EXIF block, and plain pictures.
#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace PhotoFixtures {

inline void put16(QByteArray &bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

inline void put32(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// A little-endian TIFF block with IFD0 pointing to an EXIF IFD that holds
// only DateTimeOriginal.
inline QByteArray exifBlock(const QByteArray &dateTime)
{
    QByteArray value = dateTime;
    value.append('\0');
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8); // IFD0
    put16(tiff, 1);
    put16(tiff, 0x8769); // EXIF IFD pointer
    put16(tiff, 4); // LONG
    put32(tiff, 1);
    put32(tiff, 26); // 8 + 2 + 12 + 4
    put32(tiff, 0); // no next IFD
    put16(tiff, 1); // EXIF IFD at 26
    put16(tiff, 0x9003); // DateTimeOriginal
    put16(tiff, 2); // ASCII
    put32(tiff, quint32(value.size()));
    put32(tiff, 44); // 26 + 2 + 12 + 4
    put32(tiff, 0);
    tiff.append(value);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Writes a JPEG of the given size; with a date text, an EXIF block carries it.
inline bool writeJpeg(const QString &path, const QSize &size, const QByteArray &dateTime,
                      const QColor &colour = QColor(40, 120, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG"))
        return false;
    if (!dateTime.isEmpty()) {
        const QByteArray exif = exifBlock(dateTime);
        QByteArray segment("\xFF\xE1", 2);
        segment.append(char((exif.size() + 2) >> 8));
        segment.append(char((exif.size() + 2) & 0xFF));
        segment.append(exif);
        jpeg.insert(2, segment); // right after the start-of-image marker
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

inline bool writePicture(const QString &path, const QSize &size, const char *format,
                         const QColor &colour = QColor(200, 120, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, format);
}

} // namespace PhotoFixtures

#endif // PHOTOFIXTURES_H
