// The fingerprint of a copy's bytes, taken while the kernel copies: it is
// Qt's qHashBits of every megabyte, as every note a save left holds (an
// earlier build's notes too), whatever the size around a megabyte, a piece
// of the copy or a lane of the sum; and the copy holds the bytes.
#include "document/kvxchunksum.h"
#include "document/kvxfilecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {
const qint64 MiB = 1 << 20;

QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    for (char &byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = char(seed >> 23);
    }
    return bytes;
}

// The fingerprint as it has always been defined: Qt's checksum of each
// megabyte, seeded with its number, side by side.
QByteArray qtFingerprint(const QByteArray &bytes)
{
    QByteArray fingerprint;
    for (qint64 at = 0; at < bytes.size(); at += MiB) {
        const uint value
            = qHashBits(bytes.constData() + at, size_t(std::min<qint64>(MiB, bytes.size() - at)),
                        uint(at >> 20));
        fingerprint.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    return fingerprint.isEmpty() ? QByteArray("empty") : fingerprint;
}

QByteArray contents(int fd)
{
    QFile file;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !file.open(fd, QIODevice::ReadOnly))
        return QByteArray("unreadable");
    return file.readAll();
}
} // namespace

class TstCopySum : public QObject
{
    Q_OBJECT

private slots:
    void sumIsQtsChecksum_data();
    void sumIsQtsChecksum();
    void copyCarriesTheBytesAndTheirSum_data();
    void copyCarriesTheBytesAndTheirSum();
};

void TstCopySum::sumIsQtsChecksum_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<uint>("seed");
    const int lane = 8192;
    for (const qint64 size :
         { qint64(0), qint64(1), qint64(7), qint64(8), qint64(13), qint64(3 * lane - 1),
           qint64(3 * lane), qint64(3 * lane + 1), qint64(6 * lane + 7), MiB - 1, MiB }) {
        for (const uint seed : { 0u, 1u, 248u, 0xffffffffu })
            QTest::addRow("%lld bytes, seed %u", size, seed) << size << seed;
    }
}

void TstCopySum::sumIsQtsChecksum()
{
    QFETCH(qint64, size);
    QFETCH(uint, seed);
#if defined(__x86_64__)
    // Where the processor has the instruction, the fast sum is the one in use.
    if (__builtin_cpu_supports("sse4.2"))
        QVERIFY(KVXChunkSum::isFast());
#endif
    const QByteArray bytes = randomBytes(size, uint(size) ^ seed);
    QCOMPARE(KVXChunkSum::sum(bytes.constData(), size_t(size), seed),
             qHashBits(bytes.constData(), size_t(size), seed));
}

void TstCopySum::copyCarriesTheBytesAndTheirSum_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("otherFileSystem");
    const qint64 piece = 8 * MiB;
    for (const qint64 size :
         { qint64(0), qint64(1), MiB - 1, MiB, MiB + 1, piece, piece + 1, 2 * piece + 13 })
        QTest::addRow("%lld bytes", size) << size << false;
    // Copied by reading and writing, where the kernel does not copy between
    // the two.
    QTest::newRow("onto another file system") << 2 * piece + 13 << true;
}

void TstCopySum::copyCarriesTheBytesAndTheirSum()
{
    QFETCH(qint64, size);
    QFETCH(bool, otherFileSystem);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<QTemporaryDir> other;
    if (otherFileSystem) {
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no /dev/shm");
        other.emplace(QStringLiteral("/dev/shm/kvx-copysum-XXXXXX"));
        QVERIFY(other->isValid());
    }
    const QByteArray bytes = randomBytes(size, uint(size));
    const QString source = dir.filePath(QStringLiteral("source.wj2"));
    QFile write(source);
    QVERIFY(write.open(QIODevice::WriteOnly));
    QCOMPARE(write.write(bytes), size);
    write.close();

    const QString target = (other ? other->path() : dir.path()) + QStringLiteral("/copy.wj2");
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(target).constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(in >= 0 && out >= 0);
    QByteArray fingerprint;
    const bool copied = KVXFileCopy::copyContents(in, out, &fingerprint);
    const QByteArray copy = contents(out);
    ::close(in);
    ::close(out);
    QVERIFY(copied);
    QCOMPARE(copy.size(), bytes.size());
    QVERIFY(copy == bytes);
    QCOMPARE(fingerprint.toHex(), qtFingerprint(bytes).toHex());
}

QTEST_GUILESS_MAIN(TstCopySum)
#include "tst_copysum.moc"
