// The pictures of a document: table image holds each one as a JPEG file with
// a JPEG thumbnail and the pixel sizes of both. Other tables refer to a
// picture by id; whoever drops the last reference deletes it.
//
// Files exported for scripts and the photo album are cached per id until the
// document closes, and dropped as soon as their picture changes or goes.
#include "document/kvxdocument.h"

#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvximagelimit.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "platform/kvxfileplacing.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QWaitCondition>

#include <vector>

namespace {
const QString JpegType = QStringLiteral("image/jpeg");
constexpr int ThumbnailEdge = 240;

int configuredImageSize()
{
    return KVXSettingsFileFormat::storedInt(WjKey::ImageSize);
}

// The JPEG decoder fills a damaged or cut-off picture with grey and reports
// the damage only as a warning; those warnings are caught while pictures are
// read, so such a file is refused instead of stored half grey. The handler is
// the whole program's, so it is installed once by the thread that stores and
// each reading thread notes its own decoder's complaint.
QtMessageHandler s_previousHandler = nullptr;
thread_local bool t_decoderComplained = false;

void catchDecoderWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.contains(QLatin1String("Corrupt JPEG"))
            || message.contains(QLatin1String("Premature end"))
            || message.contains(QLatin1String("JPEG datastream")))) {
        t_decoderComplained = true;
        return;
    }
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

class DecoderWarningCatcher
{
public:
    DecoderWarningCatcher() { s_previousHandler = qInstallMessageHandler(catchDecoderWarnings); }
    ~DecoderWarningCatcher()
    {
        qInstallMessageHandler(s_previousHandler);
        s_previousHandler = nullptr;
    }
    DecoderWarningCatcher(const DecoderWarningCatcher &) = delete;
    DecoderWarningCatcher &operator=(const DecoderWarningCatcher &) = delete;
};

// Only while a DecoderWarningCatcher is installed.
QImage readPicture(QImageReader &reader)
{
    t_decoderComplained = false;
    QImage image = reader.read();
    if (t_decoderComplained)
        return QImage();
    return image;
}

QImage fitInto(const QImage &image, int edge)
{
    return image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The photo size is a limit: a larger picture is reduced to it, a smaller one
// is kept as it is, since enlarging only blurs it and fills the document.
QImage reduceTo(const QImage &image, int edge)
{
    if (image.width() <= edge && image.height() <= edge)
        return image;
    return fitInto(image, edge);
}

// A JPEG decoder makes halves, quarters and eighths of a picture directly, at
// a fraction of the cost of the whole. The largest such step that still holds
// the picture as stored is decoded, and only the rest is scaled smoothly. A
// step is taken only where it divides the picture exactly, so the decoder
// gives precisely that size and nothing is rescaled coarsely afterwards.
QSize decodeStep(const QSize &source, int edge)
{
    if (!source.isValid() || (source.width() <= edge && source.height() <= edge))
        return source;
    const QSize stored = source.scaled(edge, edge, Qt::KeepAspectRatio);
    for (int divisor = 8; divisor >= 2; divisor /= 2) {
        if (source.width() % divisor != 0 || source.height() % divisor != 0)
            continue;
        const QSize step(source.width() / divisor, source.height() / divisor);
        if (step.width() >= stored.width() && step.height() >= stored.height())
            return step;
    }
    return source;
}

} // namespace

// A picture file decoded, reduced to the photo size and encoded with its
// thumbnail, ready for its row; or why it is refused. Made on any thread.
struct KVXDocument::PreparedImage
{
    QByteArray picture;
    QSize size;
    QByteArray thumbnail;
    QSize thumbnailSize;
    QString error;
};

namespace {
using PreparedImage = KVXDocument::PreparedImage;

PreparedImage encodePicture(const QImage &image)
{
    PreparedImage prepared;
    const QImage thumbnail = fitInto(image, ThumbnailEdge);
    if (thumbnail.isNull()) {
        prepared.error = KVXDocument::tr("Aus dem Bild konnte keine Vorschau erstellt werden.");
        return prepared;
    }
    prepared.picture = KVXDocument::encodeJpeg(image);
    prepared.thumbnail = KVXDocument::encodeJpeg(thumbnail);
    if (prepared.picture.isEmpty() || prepared.thumbnail.isEmpty()) {
        prepared.error = KVXDocument::tr("Das Bild konnte nicht als JPEG gespeichert werden.");
        return prepared;
    }
    prepared.size = image.size();
    prepared.thumbnailSize = thumbnail.size();
    return prepared;
}

// Touches no settings and no connection, so that it runs on any thread.
PreparedImage prepareImageFile(const QString &path, int edge)
{
    PreparedImage refused;
    const QString name = QFileInfo(path).fileName();
    const QFileInfo file(path);
    if (!file.isFile()) {
        refused.error = KVXDocument::tr("Die Bilddatei %1 existiert nicht.").arg(name);
        return refused;
    }
    if (file.size() == 0) {
        refused.error = KVXDocument::tr("Die Bilddatei %1 ist leer.").arg(name);
        return refused;
    }
    QImageReader reader(path);
    // The size is read from the header, before anything is decoded, so a
    // huge picture cannot exhaust memory.
    const QSize size = reader.size();
    if (KVXImageLimit::exceeds(size)) {
        refused.error = KVXDocument::tr("Das Bild %1 ist mit %2 x %3 Pixeln zu groß. Es können "
                                        "Bilder bis 100 Megapixel eingefügt werden.")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height());
        return refused;
    }
    if (reader.format() == "jpeg") {
        const QSize step = decodeStep(size, edge);
        if (step != size)
            reader.setScaledSize(step);
    }
    const QImage image = readPicture(reader);
    if (image.isNull()) {
        refused.error
            = KVXDocument::tr("Die Datei %1 ist kein lesbares Bild oder beschädigt.").arg(name);
        return refused;
    }
    return encodePicture(reduceTo(image, edge));
}

// About the memory that decoding the file takes at its peak: the decoded
// picture and its reduced copy, from the size in the header. Files whose
// header tells nothing, or that are refused before decoding, cost little.
qint64 decodingCost(const QString &path, int edge)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || KVXImageLimit::exceeds(size))
        return QFileInfo(path).size();
    const QSize decoded = reader.format() == "jpeg" ? decodeStep(size, edge) : size;
    return 2 * 4 * qint64(decoded.width()) * decoded.height();
}

void removeExportedFiles(QHash<int, QString> &images, QHash<int, QString> &thumbnails, int id)
{
    for (const QString &file : { images.take(id), thumbnails.take(id) }) {
        if (!file.isEmpty())
            QFile::remove(file);
    }
}

QByteArray selectBlob(const QString &statement, int id)
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(statement);
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next())
        return QByteArray();
    return query.value(0).toByteArray();
}
} // namespace

// Inserts a new record (id < 0) or replaces the picture of an existing one.
KVXResult<int> KVXDocument::storeImage(const QImage &image, int id)
{
    return storePrepared(encodePicture(image), id);
}

KVXResult<int> KVXDocument::storePrepared(const PreparedImage &prepared, int id)
{
    if (!prepared.error.isEmpty())
        return KVXError::failure(prepared.error);
    const KVXResult<int> result = writeImageRow(id, prepared.picture, prepared.size,
                                                prepared.thumbnail, prepared.thumbnailSize);
    if (result.isError())
        return KVXError::critical(result.error().title(),
                                  tr("Das Bild konnte nicht im Dokument gespeichert werden."),
                                  result.error().detail());
    return result;
}

QByteArray KVXDocument::encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(100);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

KVXResult<int> KVXDocument::createImageFromJpeg(const QByteArray &picture, const QSize &size,
                                                const QByteArray &thumbnail,
                                                const QSize &thumbnailSize)
{
    return writeImageRow(-1, picture, size, thumbnail, thumbnailSize);
}

// Inserts a new record (id < 0: its id) or replaces the pictures of an
// existing one (0); the driver's words when the statement fails.
KVXResult<int> KVXDocument::writeImageRow(int id, const QByteArray &picture, const QSize &size,
                                          const QByteArray &thumbnail, const QSize &thumbnailSize)
{
    QSqlQuery query(*database());
    if (id < 0) {
        query.prepare(
            QStringLiteral("INSERT INTO image (image, image_ct, image_width, image_height, "
                           "thumbnail, thumbnail_ct, "
                           "thumbnail_width, thumbnail_height) VALUES (:image, :image_ct, "
                           ":image_width, :image_height, "
                           ":thumbnail, :thumbnail_ct, :thumbnail_width, :thumbnail_height)"));
        query.bindValue(QStringLiteral(":image_ct"), JpegType);
    } else {
        query.prepare(QStringLiteral("UPDATE image SET image = :image, image_width = :image_width, "
                                     "image_height = :image_height, "
                                     "thumbnail = :thumbnail, thumbnail_ct = :thumbnail_ct, "
                                     "thumbnail_width = :thumbnail_width, "
                                     "thumbnail_height = :thumbnail_height WHERE id = :id"));
        query.bindValue(QStringLiteral(":id"), id);
    }
    query.bindValue(QStringLiteral(":image"), picture);
    query.bindValue(QStringLiteral(":image_width"), size.width());
    query.bindValue(QStringLiteral(":image_height"), size.height());
    query.bindValue(QStringLiteral(":thumbnail"), thumbnail);
    query.bindValue(QStringLiteral(":thumbnail_ct"), JpegType);
    query.bindValue(QStringLiteral(":thumbnail_width"), thumbnailSize.width());
    query.bindValue(QStringLiteral(":thumbnail_height"), thumbnailSize.height());
    if (!query.exec())
        return databaseError(query.lastError());
    return id < 0 ? query.lastInsertId().toInt() : 0;
}

KVXResult<int> KVXDocument::createImage(const QString &path)
{
    PreparedImage prepared;
    {
        const DecoderWarningCatcher catcher;
        prepared = prepareImageFile(path, configuredImageSize());
    }
    return storePrepared(prepared, -1);
}

void KVXDocument::createImages(const QStringList &paths,
                               const std::function<void(int, const KVXResult<int> &)> &stored)
{
    const int edge = configuredImageSize();
    const int count = paths.size();
    // Decoding is what a photo costs; the rows are cheap and stay on this
    // thread with the connection. A photo waits for a thread while the
    // pictures being decoded would pass the memory budget, and no more than
    // a few photos are decoded ahead of the one being stored.
    const int threads = qBound(1, QThread::idealThreadCount(), 8);
    const int ahead = 2 * threads;
    constexpr qint64 MemoryBudget = qint64(256) << 20;

    struct Slot
    {
        PreparedImage prepared;
        qint64 cost = -1;
        bool done = false;
    };
    std::vector<Slot> pending { size_t(count) };
    // Costs are read from the headers on this thread, outside the lock, for
    // every photo that may be started next.
    auto estimate = [&](int from) {
        for (int index = from; index < count && index <= from + ahead; ++index) {
            if (pending[size_t(index)].cost < 0)
                pending[size_t(index)].cost = decodingCost(paths.at(index), edge);
        }
    };
    QMutex mutex;
    QWaitCondition finished;
    qint64 decoding = 0;
    int running = 0;
    int next = 0;

    const DecoderWarningCatcher catcher;
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    // Starts what the budget allows; called with the mutex held.
    auto launch = [&](int storing) {
        while (next < count && next - storing < ahead) {
            const Slot &slot = pending[size_t(next)];
            if (running > 0 && (running >= threads || decoding + slot.cost > MemoryBudget))
                break;
            decoding += slot.cost;
            ++running;
            const int index = next++;
            pool.start([&, index]() {
                PreparedImage prepared = prepareImageFile(paths.at(index), edge);
                QMutexLocker locker(&mutex);
                Slot &done = pending[size_t(index)];
                done.prepared = std::move(prepared);
                done.done = true;
                decoding -= done.cost;
                --running;
                finished.wakeAll();
            });
        }
    };
    for (int index = 0; index < count; ++index) {
        PreparedImage prepared;
        estimate(index);
        {
            QMutexLocker locker(&mutex);
            launch(index);
            while (!pending[size_t(index)].done)
                finished.wait(&mutex);
            prepared = std::move(pending[size_t(index)].prepared);
            // The next photos decode while this one is stored.
            launch(index + 1);
        }
        stored(index, storePrepared(prepared, -1));
    }
    pool.waitForDone();
}

KVXResult<int> KVXDocument::createImageFromPixmap(const QPixmap &pixmap)
{
    return createImageFromImage(pixmap.toImage(), false);
}

KVXResult<int> KVXDocument::createImageFromImage(const QImage &image, bool scale)
{
    if (image.isNull())
        return KVXError::failure(tr("Das Bild ist leer."));
    return storeImage(scale ? reduceTo(image, configuredImageSize()) : image, -1);
}

KVXResult<int> KVXDocument::updateImage(int id, const QPixmap &pixmap, bool scale)
{
    QImage image = pixmap.toImage();
    if (image.isNull())
        return KVXError::failure(tr("Das Bild ist leer."));
    if (scale)
        image = reduceTo(image, configuredImageSize());
    const KVXResult<int> result = storeImage(image, id);
    if (result.isOk()) {
        // Exported files of the old picture must not be handed out again.
        removeExportedFiles(m_exportedImages, m_exportedThumbnails, id);
    }
    return result;
}

QList<int> KVXDocument::imageIds()
{
    QList<int> ids;
    QSqlQuery query(*database());
    if (!query.exec(QStringLiteral("SELECT id FROM image")))
        return ids;
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

QByteArray KVXDocument::imageData(int id)
{
    return selectBlob(QStringLiteral("SELECT image FROM image WHERE id = :id"), id);
}

QByteArray KVXDocument::thumbnailData(int id)
{
    return selectBlob(QStringLiteral("SELECT thumbnail FROM image WHERE id = :id"), id);
}

QPixmap KVXDocument::imagePixmap(int id)
{
    const QByteArray bytes = imageData(id);
    QPixmap pixmap;
    // A picture whose header claims more than the limit stays null, as an
    // unreadable one does: decoding it would allocate what the header says.
    if (!bytes.isEmpty() && KVXImageLimit::mayDecode(bytes))
        pixmap.loadFromData(bytes);
    return pixmap;
}

bool KVXDocument::getImageMetadata(int id, QVariantMap &metadata)
{
    QSqlQuery query(*database());
    query.prepare(
        QStringLiteral("SELECT image_ct, image_width, image_height, thumbnail_ct, thumbnail_width, "
                       "thumbnail_height FROM image WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next())
        return false;
    const QSqlRecord record = query.record();
    for (int column = 0; column < record.count(); ++column)
        metadata.insert(record.fieldName(column), query.value(column));
    return true;
}

KVXError KVXDocument::deleteImage(int id)
{
    QSqlQuery query(*database());
    query.prepare(QStringLiteral("DELETE FROM image WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec())
        return databaseError(query.lastError(),
                             tr("Ein Bild konnte nicht aus dem Dokument gelöscht werden. Es "
                                "bleibt ungenutzt in der Datei; die übrige Arbeit ist erhalten."));
    removeExportedFiles(m_exportedImages, m_exportedThumbnails, id);
    m_uploadImages.remove(id);
    m_uploadThumbnails.remove(id);
    return KVXError();
}

KVXImageFileResult KVXDocument::saveImageToFile(int id, const QString &path)
{
    const QPixmap pixmap = imagePixmap(id);
    if (pixmap.isNull())
        return KVXImageFileResult::NoSuchImage;
    // The picture writer opens its file before it knows whether it can write
    // the format, so writing in place could empty the user's file of that
    // name; a new file beside it replaces that file only once complete.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return KVXImageFileResult::NotWritten;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(pixmap.toImage()))
        return KVXImageFileResult::NotWritten;
    buffer.close();
    KVXFilePlacing::SaveFile file(path);
    return file.open() && file.write(bytes) && file.commit() ? KVXImageFileResult::Written
                                                             : KVXImageFileResult::NotWritten;
}

QString KVXDocument::exportImageFile(int id, bool thumbnail)
{
    QHash<int, QString> &cache = thumbnail ? m_exportedThumbnails : m_exportedImages;
    const auto cached = cache.constFind(id);
    if (cached != cache.cend())
        return cached.value();
    if (m_imageFolder.isEmpty())
        return QString();
    const QByteArray bytes = thumbnail ? thumbnailData(id) : imageData(id);
    if (bytes.isNull())
        return QStringLiteral("");
    const QString path = QStringLiteral("%1/image-%2%3.jpg")
                             .arg(m_imageFolder)
                             .arg(id)
                             .arg(thumbnail ? QStringLiteral("-thumbnail") : QString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        file.close();
        file.remove();
        return QStringLiteral("");
    }
    cache.insert(id, path);
    return path;
}

QString KVXDocument::getImagePath(int id)
{
    return exportImageFile(id, false);
}

QString KVXDocument::getImageThumbnailPath(int id)
{
    return exportImageFile(id, true);
}

QString KVXDocument::getImagePath4Upload(int id)
{
    const QString path = exportImageFile(id, false);
    if (path.isEmpty())
        return QStringLiteral("");
    const QFileInfo info(path);
    m_uploadImages.insert(id, info.absoluteFilePath());
    return info.fileName();
}

QString KVXDocument::getImageThumbnailPath4Upload(int id)
{
    const QString path = exportImageFile(id, true);
    if (path.isEmpty())
        return QStringLiteral("");
    const QFileInfo info(path);
    m_uploadThumbnails.insert(id, info.absoluteFilePath());
    return info.fileName();
}

QStringList KVXDocument::uploadFiles() const
{
    return QStringList(m_uploadImages.values()) + QStringList(m_uploadThumbnails.values());
}

void KVXDocument::clearUploadFiles()
{
    m_uploadImages.clear();
    m_uploadThumbnails.clear();
}
