/*
 * Gives scripts a KVXDocument to work with: pictures to store and read, table models, new rows,
 * transactions and values formatted as text. Calls that touch the document's data first ask
 * openDocument() and fall back to -1, false, an empty value or an empty model wrapper when it
 * answers null; the photo album settings and the temp file name need only the document object.
 * Models leave through wrap(). New rows and image ids leave as plain numbers through forScript(),
 * and told() also passes the error to the document's user. Calls for a report section differ
 * mainly in the table kind they hand to sectionModel() or appendToSection().
 */
#include "document/kvxscriptdocument.h"

#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxscriptsqltablemodel.h"
#include "document/kvxsqltablemodel.h"

#include "core/companyoutputformat.h"
#include "core/kvximagelimit.h"
#include "core/kvxquantitytext.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Longest side of a preview in pixels. A preview handed in that is larger is replaced, and a
// generated one is scaled to fit a square of this size.
constexpr int ThumbnailEdge = 240;

// Decodes strictly: one character outside the Base64 alphabet, a line break included, fails the
// whole text instead of being skipped. A failure and an empty text both come out as an empty
// array, which decodeJpeg() turns into a null image.
QByteArray fromBase64(const QString &text)
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// The picture of JPEG bytes, null when they are no JPEG, claim more than the
// limit in their header, or do not decode to the size their header names.
QImage decodeJpeg(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !KVXImageLimit::mayDecode(bytes))
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // size() needs only the header, so a picture over the limit is turned away before read()
    // allocates memory for its pixels.
    const QSize size = reader.size();
    if (!size.isValid() || KVXImageLimit::exceeds(size))
        return QImage();
    const QImage image = reader.read();
    // A failed read leaves a null image of 0 x 0, which cannot match a real header size, so one
    // test covers both a failure and a mismatch.
    return image.size() == size ? image : QImage();
}

} // namespace

// The document is only observed, not owned, and may be null from the start. The parent decides how
// long this object and its model wrappers live.
KVXScriptDocument::KVXScriptDocument(KVXDocument *document, QObject *parent)
    : QObject(parent)
    , m_document(document)
{
}

// Asked anew in each method and not kept, so a document closed between two script calls is noticed
// at the second one. The pointer is tested first because it turns null when the document object is
// destroyed.
KVXDocument *KVXScriptDocument::openDocument() const
{
    return m_document && m_document->state_valid() ? m_document.data() : nullptr;
}

namespace {
// What a script is handed: the id or row, or -1 for a failure.
int forScript(const KVXResult<int> &result)
{
    return result.isOk() ? result.value() : -1;
}

// A script goes on after a row the document refused, with -1: the reason is
// told, as to every user of the document.
int told(KVXDocument *document, const KVXResult<int> &result)
{
    // The reason has to be told here, since the number returned to the script cannot carry it.
    // There is no isOk() test before it: tell() also receives the error() of a success.
    document->user().tell(result.error());
    return forScript(result);
}
} // namespace

// Does not return null: a null model gets a wrapper too, which answers with 0 rows, -1, false or
// script null, so a script can call on without testing the object. Each call adds another child to
// this object, so a script that loops does better to fetch a wrapper once and keep it.
QObject *KVXScriptDocument::wrap(KVXSqlTableModel *model)
{
    return new KVXScriptSqlTableModel(model, this);
}

QObject *KVXScriptDocument::sectionModel(int kind, int entryId)
{
    // kind is one of the KVXSqlTableModel table kinds. The document wants the section's index
    // instead, so indexOfKind() has to translate it here and in appendToSection().
    KVXDocument *document = openDocument();
    return wrap(document ? document->modelOfSection(KVXReportSections::indexOfKind(kind), entryId)
                         : nullptr);
}

int KVXScriptDocument::appendToSection(int kind, int entryId)
{
    KVXDocument *document = openDocument();
    return document
        ? told(document, document->appendToSection(KVXReportSections::indexOfKind(kind), entryId))
        : -1;
}

// The appender points to one of the KVXDocument::appendEntryPhoto methods, so that the open check
// and the error path exist once for all of them. The photo is dated today; a script has no
// parameter for another date.
int KVXScriptDocument::appendPhoto(PhotoAppender appender, int entryId, const QString &caption,
                                   int imageId)
{
    KVXDocument *document = openDocument();
    return document
        ? told(document, (document->*appender)(entryId, QDate::currentDate(), caption, imageId))
        : -1;
}

// Images

int KVXScriptDocument::createImage(const QString &imagepath)
{
    KVXDocument *document = openDocument();
    // A picture refused is the script's to report (the import names the
    // photos it could not take), as it always was.
    return document ? forScript(document->createImage(imagepath)) : -1;
}

// False stands for a refused deletion as well as for no open document. The reason is not told to
// the user, unlike with the append calls.
bool KVXScriptDocument::deleteImage(int id)
{
    KVXDocument *document = openDocument();
    return document && document->deleteImage(id).isOk();
}

QVariantMap KVXScriptDocument::getImageMetadata(int id)
{
    // The document fills the map through a reference, and nothing it returns is looked at here. A
    // script should therefore test for the keys it needs; without an open document the map stays
    // empty.
    QVariantMap metadata;
    if (KVXDocument *document = openDocument())
        document->getImageMetadata(id, metadata);
    return metadata;
}

QString KVXScriptDocument::getImagePath(int id)
{
    KVXDocument *document = openDocument();
    return document ? document->getImagePath(id) : QString();
}

QString KVXScriptDocument::getImagePath4Upload(int id)
{
    KVXDocument *document = openDocument();
    return document ? document->getImagePath4Upload(id) : QString();
}

QString KVXScriptDocument::getImageThumbnailPath(int id)
{
    KVXDocument *document = openDocument();
    return document ? document->getImageThumbnailPath(id) : QString();
}

QString KVXScriptDocument::getImageThumbnailPath4Upload(int id)
{
    KVXDocument *document = openDocument();
    return document ? document->getImageThumbnailPath4Upload(id) : QString();
}

// Base64 is plain ASCII, so fromLatin1() loses nothing. The text is in the form that
// createImageFromData() reads back.
QString KVXScriptDocument::getImageData(int id)
{
    KVXDocument *document = openDocument();
    return document ? QString::fromLatin1(document->imageData(id).toBase64()) : QString();
}

QString KVXScriptDocument::getImageThumbnailData(int id)
{
    KVXDocument *document = openDocument();
    return document ? QString::fromLatin1(document->thumbnailData(id).toBase64()) : QString();
}

// The picture is decoded completely although its bytes are stored as they came: decoding proves
// them readable, gives the size to store and serves as the source for a new preview. An unreadable
// picture ends the call, while an unreadable preview is merely replaced.
int KVXScriptDocument::createImageFromData(const QString &image, const QString &thumbnail)
{
    KVXDocument *document = openDocument();
    if (!document)
        return -1;
    const QByteArray picture = fromBase64(image);
    const QImage decoded = decodeJpeg(picture);
    if (decoded.isNull())
        return -1;
    QByteArray preview = fromBase64(thumbnail);
    QImage previewImage = decodeJpeg(preview);
    // A null preview covers a missing text, broken Base64 and bytes that do not decode. One that
    // decodes but is too large is replaced as well: 300 x 200 fails because 300 is over 240.
    if (previewImage.isNull() || previewImage.width() > ThumbnailEdge
        || previewImage.height() > ThumbnailEdge) {
        // The proportions are kept, so a picture of 1200 x 900 gives a preview of 240 x 180. A
        // small picture is enlarged the same way: 120 x 90 also becomes 240 x 180.
        previewImage = decoded.scaled(ThumbnailEdge, ThumbnailEdge, Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
        // The bytes and the size stored for the preview must describe the same picture, so preview
        // and previewImage are replaced together. If encoding yields nothing, the call ends before
        // anything is stored.
        preview = KVXDocument::encodeJpeg(previewImage);
        if (preview.isEmpty())
            return -1;
    }
    // Reported by the script, as for createImage.
    return forScript(
        document->createImageFromJpeg(picture, decoded.size(), preview, previewImage.size()));
}

// Photo album

QString KVXScriptDocument::getPhotoAlbumDir()
{
    // This and the other album methods test only that the document object exists, not
    // state_valid(), so they go on answering where openDocument() would already give null.
    return m_document ? m_document->photoAlbumDir() : QString();
}

QString KVXScriptDocument::getPhotoAlbumFileName()
{
    return m_document ? m_document->photoAlbumFileName() : QString();
}

QString KVXScriptDocument::getPhotoAlbumFileSuffix()
{
    return m_document ? m_document->photoAlbumFileSuffix() : QString();
}

int KVXScriptDocument::getPhotoAlbumPhotosPerPage()
{
    return m_document ? m_document->photoAlbumPhotosPerPage() : 0;
}

// Answers with the numbers 1 and 0. A 0 means that the entry is not among the album's entry ids,
// or that the document object is gone.
int KVXScriptDocument::checkPhotoAlbumEntryId(int entryId)
{
    if (!m_document)
        return 0;
    const QList<int> entryIds = m_document->photoAlbumEntryIds();
    return entryIds.contains(entryId) ? 1 : 0;
}

void KVXScriptDocument::setPhotoAlbumPageCnt(int photoAlbumPageCnt)
{
    if (m_document)
        m_document->setPhotoAlbumPageCount(photoAlbumPageCnt);
}

// The numbers are an agreement with the scripts, so a new text needs a new number and the existing
// ones must keep theirs. An unknown number gives an empty text, not an error.
QString KVXScriptDocument::getTranslation(int id)
{
    switch (id) {
    case 1:
        // Goes into the album's HTML as it is, entity included.
        return tr("zur&uumlck");
    case 2:
        return tr("weiter");
    case 3:
        return tr("Fotoalbum: ");
    default:
        return QString();
    }
}

// Models

QObject *KVXScriptDocument::modelMeta()
{
    KVXDocument *document = openDocument();
    return wrap(document ? document->modelMeta() : nullptr);
}

QObject *KVXScriptDocument::modelKvx()
{
    KVXDocument *document = openDocument();
    return wrap(document ? document->modelKvx() : nullptr);
}

QObject *KVXScriptDocument::modelCompany1()
{
    KVXDocument *document = openDocument();
    return wrap(document ? document->modelCompany1() : nullptr);
}

QObject *KVXScriptDocument::modelCompany2()
{
    KVXDocument *document = openDocument();
    return wrap(document ? document->modelCompany2() : nullptr);
}

QObject *KVXScriptDocument::modelEntryAll()
{
    KVXDocument *document = openDocument();
    return wrap(document ? document->modelEntryAll() : nullptr);
}

// From here on the section getters differ only in the table kind they pass; sectionModel() does
// the open check and the wrapping for all of them.
QObject *KVXScriptDocument::modelEntryAttendee(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Attendee, entry_id);
}

QObject *KVXScriptDocument::modelEntryWorkforce(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Workforce, entry_id);
}

QObject *KVXScriptDocument::modelEntryTimeRecording(int entry_id)
{
    return sectionModel(KVXSqlTableModel::TimeRecording, entry_id);
}

QObject *KVXScriptDocument::modelEntryDelay(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Delay, entry_id);
}

QObject *KVXScriptDocument::modelEntryObstruction(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Obstruction, entry_id);
}

QObject *KVXScriptDocument::modelEntryDfcy(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Deficiency, entry_id);
}

QObject *KVXScriptDocument::modelEntryAcceptance(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Acceptance, entry_id);
}

// The photo numbers 1 to 5 stand for the kinds PhotoProgress, PhotoDeficiency, PhotoObstruction,
// PhotoConstructionMeasure and PhotoConstructionMaterial, in this order. Scripts know only the
// numbers, so the order must not change.
QObject *KVXScriptDocument::modelEntryPhoto1(int entry_id)
{
    return sectionModel(KVXSqlTableModel::PhotoProgress, entry_id);
}

QObject *KVXScriptDocument::modelEntryPhoto2(int entry_id)
{
    return sectionModel(KVXSqlTableModel::PhotoDeficiency, entry_id);
}

QObject *KVXScriptDocument::modelEntryPhoto3(int entry_id)
{
    return sectionModel(KVXSqlTableModel::PhotoObstruction, entry_id);
}

QObject *KVXScriptDocument::modelEntryPhoto4(int entry_id)
{
    return sectionModel(KVXSqlTableModel::PhotoConstructionMeasure, entry_id);
}

QObject *KVXScriptDocument::modelEntryPhoto5(int entry_id)
{
    return sectionModel(KVXSqlTableModel::PhotoConstructionMaterial, entry_id);
}

QObject *KVXScriptDocument::modelEntryDirective(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Directive, entry_id);
}

QObject *KVXScriptDocument::modelEntryAuxiliaryservice(int entry_id)
{
    return sectionModel(KVXSqlTableModel::AuxiliaryService, entry_id);
}

QObject *KVXScriptDocument::modelEntryConstructionmeasure(int entry_id)
{
    return sectionModel(KVXSqlTableModel::ConstructionMeasure, entry_id);
}

QObject *KVXScriptDocument::modelEntryConstructionmaterial(int entry_id)
{
    return sectionModel(KVXSqlTableModel::ConstructionMaterial, entry_id);
}

QObject *KVXScriptDocument::modelEntryScheduleddelivery(int entry_id)
{
    return sectionModel(KVXSqlTableModel::ScheduledDelivery, entry_id);
}

QObject *KVXScriptDocument::modelEntryTelephoneNotice(int entry_id)
{
    return sectionModel(KVXSqlTableModel::TelephoneNotice, entry_id);
}

QObject *KVXScriptDocument::modelEntryConcern(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Concern, entry_id);
}

QObject *KVXScriptDocument::modelEntryEquipment(int entry_id)
{
    return sectionModel(KVXSqlTableModel::Equipment, entry_id);
}

// Appending

int KVXScriptDocument::appendCompany1()
{
    // Companies and entries are not appended below an entry id, so these three calls go straight
    // to the document and repeat the open check and told() themselves.
    KVXDocument *document = openDocument();
    return document ? told(document, document->appendCompany1(QString())) : -1;
}

int KVXScriptDocument::appendCompany2()
{
    KVXDocument *document = openDocument();
    return document ? told(document, document->appendCompany2()) : -1;
}

int KVXScriptDocument::appendEntry()
{
    KVXDocument *document = openDocument();
    return document ? told(document, document->appendEntry()) : -1;
}

int KVXScriptDocument::appendEntryAttendee(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Attendee, entry_id);
}

int KVXScriptDocument::appendEntryWorkforce(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Workforce, entry_id);
}

// Needs the id of the workforce record besides the entry, which appendToSection() has no room for.
// It is the id and not the row that appendEntryWorkforce() returns.
int KVXScriptDocument::appendEntryTimeRecording(int entry_id, int workforce_id)
{
    KVXDocument *document = openDocument();
    return document ? told(document, document->appendEntryTimeRecording(entry_id, workforce_id))
                    : -1;
}

int KVXScriptDocument::appendEntryDelay(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Delay, entry_id);
}

int KVXScriptDocument::appendEntryObstruction(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Obstruction, entry_id);
}

int KVXScriptDocument::appendEntryDfcy(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Deficiency, entry_id);
}

int KVXScriptDocument::appendEntryAcceptance(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Acceptance, entry_id);
}

// The picture has to be stored first, because photo_image_id is the id that createImage() or
// createImageFromData() returned. It is passed on unchecked here, so a script should test for -1
// before it appends the photo.
int KVXScriptDocument::appendEntryPhoto1(int entry_id, const QString &caption, int photo_image_id)
{
    return appendPhoto(&KVXDocument::appendEntryPhoto1, entry_id, caption, photo_image_id);
}

int KVXScriptDocument::appendEntryPhoto2(int entry_id, const QString &caption, int photo_image_id)
{
    return appendPhoto(&KVXDocument::appendEntryPhoto2, entry_id, caption, photo_image_id);
}

int KVXScriptDocument::appendEntryPhoto3(int entry_id, const QString &caption, int photo_image_id)
{
    return appendPhoto(&KVXDocument::appendEntryPhoto3, entry_id, caption, photo_image_id);
}

int KVXScriptDocument::appendEntryPhoto4(int entry_id, const QString &caption, int photo_image_id)
{
    return appendPhoto(&KVXDocument::appendEntryPhoto4, entry_id, caption, photo_image_id);
}

int KVXScriptDocument::appendEntryPhoto5(int entry_id, const QString &caption, int photo_image_id)
{
    return appendPhoto(&KVXDocument::appendEntryPhoto5, entry_id, caption, photo_image_id);
}

int KVXScriptDocument::appendEntryDirective(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Directive, entry_id);
}

int KVXScriptDocument::appendEntryAuxiliaryservice(int entry_id)
{
    return appendToSection(KVXSqlTableModel::AuxiliaryService, entry_id);
}

int KVXScriptDocument::appendEntryConstructionmeasure(int entry_id)
{
    return appendToSection(KVXSqlTableModel::ConstructionMeasure, entry_id);
}

int KVXScriptDocument::appendEntryConstructionmaterial(int entry_id)
{
    return appendToSection(KVXSqlTableModel::ConstructionMaterial, entry_id);
}

int KVXScriptDocument::appendEntryScheduleddelivery(int entry_id)
{
    return appendToSection(KVXSqlTableModel::ScheduledDelivery, entry_id);
}

int KVXScriptDocument::appendEntryTelephoneNotice(int entry_id)
{
    return appendToSection(KVXSqlTableModel::TelephoneNotice, entry_id);
}

int KVXScriptDocument::appendEntryConcern(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Concern, entry_id);
}

int KVXScriptDocument::appendEntryEquipment(int entry_id)
{
    return appendToSection(KVXSqlTableModel::Equipment, entry_id);
}

// Other

QString KVXScriptDocument::getFreeTempFile(const QString &suffix)
{
    // The name is also left with the document as the last temp file, so asking for a name changes
    // the document's state. This works without an open document, as long as the object exists.
    if (!m_document)
        return QString();
    const QString name = m_document->getFreeTempFile(suffix);
    m_document->setLastTempFile(name);
    return name;
}

// A script has to pair this with endTransaction() itself; nothing in this class does it. Without
// an open document both calls do nothing, and no result says so.
void KVXScriptDocument::beginTransaction()
{
    if (KVXDocument *document = openDocument())
        document->beginTransaction();
}

void KVXScriptDocument::endTransaction()
{
    if (KVXDocument *document = openDocument())
        document->endTransaction();
}

// Writes two decimals in the program's default locale: 1234.5 becomes 1.234,50 in a German one. A
// null or a text that is no number converts to 0 and is written as 0,00, so a script that wants a
// blank must test the value first.
QString KVXScriptDocument::number2Locale(const QVariant &value)
{
    return QLocale().toString(value.toDouble(), 'f', 2);
}

QString KVXScriptDocument::quantity2Locale(const QVariant &stored)
{
    return kvxQuantityText(stored);
}

// Stores up to three groups of people for one workforce row. Each group with a positive count gets
// a time record of its own, and the workforce row then receives the total and the list of types.
// Counts 2, 1 and 3 with types A, B and A give three records, a total of 6 and the summary "A, B".
void KVXScriptDocument::setTimeRecordingData4PocketPcImport(int entryID, int workforceRow,
                                                            int count1, const QVariant &type1,
                                                            int count2, const QVariant &type2,
                                                            int count3, const QVariant &type3)
{
    KVXDocument *document = openDocument();
    if (!document)
        return;
    // workforceRow is a row of this model, while the time records refer to the id stored in that
    // row. The id is therefore read first, before anything is appended.
    KVXSqlTableModel *workforce = document->modelEntryWorkforce(entryID);
    if (!workforce)
        return;
    const QString idField = QStringLiteral("id");
    const QString countField = QStringLiteral("person_count");
    const QString typeField = QStringLiteral("person_type");

    // Without a real workforce row the time records would belong to no one
    // and the summary would land nowhere.
    const QVariant workforceId = workforce->fieldData(workforceRow, idField);
    if (!workforceId.isValid() || workforceId.isNull())
        return;

    const struct
    {
        int count;
        QVariant type;
    } groups[] = { { count1, type1 }, { count2, type2 }, { count3, type3 } };
    for (const auto &group : groups) {
        if (group.count <= 0)
            continue;
        const int row
            = told(document, document->appendEntryTimeRecording(entryID, workforceId.toInt()));
        // The row that was just returned counts in this model, so the count and the type go into
        // it by row. When the document refused the record, told() has already passed on the
        // reason, and the remaining groups are still tried.
        KVXSqlTableModel *timeRecording = document->modelEntryTimeRecording(entryID);
        if (row < 0 || !timeRecording)
            continue;
        timeRecording->setFieldData(row, countField, group.count, Qt::EditRole);
        timeRecording->setFieldData(row, typeField, group.type, Qt::EditRole);
    }

    const int total = count1 + count2 + count3;
    const QString text1 = type1.toString();
    const QString text2 = type2.toString();
    const QString text3 = type3.toString();
    QString summary = text1;
    // The separator is written only between two texts: when the first type is empty, the next one
    // starts the summary without a comma before it.
    auto add = [&summary](const QString &text) {
        if (!summary.isEmpty())
            summary += QStringLiteral(", ");
        summary += text;
    };
    // A type named before is not listed again. The comparison is exact, so spellings that differ
    // only in case count as two types.
    if (!text2.isEmpty() && text2 != text1)
        add(text2);
    if (!text3.isEmpty() && text3 != text1 && text3 != text2)
        add(text3);

    // The summary goes into the same two fields that each time record uses for its own group.
    // Whether the writes succeeded is not reported, so a script that needs to know has to read the
    // row again.
    workforce->setFieldData(workforceRow, countField, total, Qt::EditRole);
    workforce->setFieldData(workforceRow, typeField, summary, Qt::EditRole);
}

QString KVXScriptDocument::companyText(const QVariant &companyId, int format)
{
    // Without isId a text such as "abc" would convert to 0 and look up company 0. The null test is
    // needed as well, because a null of a number type converts to 0 without an error.
    bool isId = false;
    const int id = companyId.toInt(&isId);
    if (!openDocument() || companyId.isNull() || !isId)
        return QString();
    // Must list the same columns in the same order as the SELECT below, because the values are
    // fetched by position. A column added to only one of them would put values under the wrong
    // names.
    static const char *const columns[]
        = { "type", "firstname", "lastname", "company", "street", "plz",
            "city", "telephone", "telefax",  "mobile",  "email" };
    // The connection is reached through a static pointer that is dereferenced at once, so the
    // openDocument() test above has to come first even though its result is not used.
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT type, firstname, lastname, company, street, plz, city, "
                                 "telephone, telefax, mobile, email FROM company WHERE id = :id"));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec() || !query.next())
        return QString();
    QMap<QString, QString> fields;
    // A NULL column becomes an empty text, so the format functions find a key for every column and
    // need not tell missing from blank.
    for (int i = 0; i < int(sizeof(columns) / sizeof(columns[0])); ++i)
        fields.insert(QString::fromLatin1(columns[i]), query.value(i).toString().trimmed());
    // Only 2 selects the second format; any other number, such as 0 or 3, falls back to the first.
    return format == 2 ? companyOutputFormat2ForFields(fields, true)
                       : companyOutputFormat1ForFields(fields, true);
}

QString KVXScriptDocument::date2Locale(const QVariant &isoDate, bool withWeekday)
{
    // Keeps the date part of a timestamp: "2024-03-05T14:30:00" is cut to "2024-03-05". Trimming
    // has to come before the cut, or a leading space would push out the last digit of the day.
    const QDate date = QDate::fromString(isoDate.toString().trimmed().left(10), Qt::ISODate);
    if (isoDate.isNull() || !date.isValid())
        return QString();
    const QLocale locale;
    const QString text = locale.toString(date, QLocale::ShortFormat);
    // dayOfWeek() and dayName() both count from 1 for Monday, so no shift is needed. In a German
    // locale 2024-03-05 with the weekday starts with "Dienstag, ".
    return withWeekday
        ? locale.dayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") + text
        : text;
}
