#ifndef KVXSCRIPTDOCUMENT_H
#define KVXSCRIPTDOCUMENT_H

#include "core/kvxresult.h"

#include <QObject>
#include <QPointer>
#include <QScriptable>
#include <QVariant>
#include <QVariantMap>

class KVXDocument;
class KVXSqlTableModel;

// The open document as scripts see it (the global "document"). The method
// names, parameters and results are what the program's JavaScript files call,
// so they do not change.
//
// Ownership: one object per script engine, owned by that engine. Every model
// method hands out a fresh wrapper that is this object's child, so all of them
// go when the engine ends the run; the wrapped models stay with the document.
class KVXScriptDocument : public QObject, protected QScriptable
{
    Q_OBJECT

public:
    KVXScriptDocument(KVXDocument *document, QObject *parent = nullptr);

    // Images
    Q_INVOKABLE int createImage(const QString &imagepath);
    Q_INVOKABLE bool deleteImage(int id);
    Q_INVOKABLE QVariantMap getImageMetadata(int id);
    Q_INVOKABLE QString getImagePath(int id);
    Q_INVOKABLE QString getImagePath4Upload(int id);
    Q_INVOKABLE QString getImageThumbnailPath(int id);
    Q_INVOKABLE QString getImageThumbnailPath4Upload(int id);
    // The stored JPEG of a picture and of its preview as Base64 text, so that
    // an exchange file carries the picture itself; empty when there is none.
    Q_INVOKABLE QString getImageData(int id);
    Q_INVOKABLE QString getImageThumbnailData(int id);
    // Stores a picture carried as Base64 JPEG as it is (no second encoding, so
    // its pixels stay those of the exporting document), with its preview when
    // one is given and readable; the new image id, -1 when the text is no
    // readable JPEG within the picture size limit.
    Q_INVOKABLE int createImageFromData(const QString &image, const QString &thumbnail);

    // Photo album
    Q_INVOKABLE QString getPhotoAlbumDir();
    Q_INVOKABLE QString getPhotoAlbumFileName();
    Q_INVOKABLE QString getPhotoAlbumFileSuffix();
    Q_INVOKABLE int getPhotoAlbumPhotosPerPage();
    Q_INVOKABLE int checkPhotoAlbumEntryId(int entryId);
    Q_INVOKABLE void setPhotoAlbumPageCnt(int photoAlbumPageCnt);
    Q_INVOKABLE QString getTranslation(int id);

    // Models
    Q_INVOKABLE QObject *modelMeta();
    Q_INVOKABLE QObject *modelKvx();
    Q_INVOKABLE QObject *modelCompany1();
    Q_INVOKABLE QObject *modelCompany2();
    Q_INVOKABLE QObject *modelEntryAll();
    Q_INVOKABLE QObject *modelEntryAttendee(int entry_id);
    Q_INVOKABLE QObject *modelEntryWorkforce(int entry_id);
    Q_INVOKABLE QObject *modelEntryTimeRecording(int entry_id);
    Q_INVOKABLE QObject *modelEntryDelay(int entry_id);
    Q_INVOKABLE QObject *modelEntryObstruction(int entry_id);
    Q_INVOKABLE QObject *modelEntryDfcy(int entry_id);
    Q_INVOKABLE QObject *modelEntryAcceptance(int entry_id);
    Q_INVOKABLE QObject *modelEntryPhoto1(int entry_id);
    Q_INVOKABLE QObject *modelEntryPhoto2(int entry_id);
    Q_INVOKABLE QObject *modelEntryPhoto3(int entry_id);
    Q_INVOKABLE QObject *modelEntryPhoto4(int entry_id);
    Q_INVOKABLE QObject *modelEntryPhoto5(int entry_id);
    Q_INVOKABLE QObject *modelEntryDirective(int entry_id);
    Q_INVOKABLE QObject *modelEntryAuxiliaryservice(int entry_id);
    Q_INVOKABLE QObject *modelEntryConstructionmeasure(int entry_id);
    Q_INVOKABLE QObject *modelEntryConstructionmaterial(int entry_id);
    Q_INVOKABLE QObject *modelEntryScheduleddelivery(int entry_id);
    Q_INVOKABLE QObject *modelEntryTelephoneNotice(int entry_id);
    Q_INVOKABLE QObject *modelEntryConcern(int entry_id);
    Q_INVOKABLE QObject *modelEntryEquipment(int entry_id);

    // Appending: the new row in the model of the same name, -1 on failure
    Q_INVOKABLE int appendCompany1();
    Q_INVOKABLE int appendCompany2();
    Q_INVOKABLE int appendEntry();
    Q_INVOKABLE int appendEntryAttendee(int entry_id);
    Q_INVOKABLE int appendEntryWorkforce(int entry_id);
    Q_INVOKABLE int appendEntryTimeRecording(int entry_id, int workforce_id);
    Q_INVOKABLE int appendEntryDelay(int entry_id);
    Q_INVOKABLE int appendEntryObstruction(int entry_id);
    Q_INVOKABLE int appendEntryDfcy(int entry_id);
    Q_INVOKABLE int appendEntryAcceptance(int entry_id);
    Q_INVOKABLE int appendEntryPhoto1(int entry_id, const QString &caption, int photo_image_id);
    Q_INVOKABLE int appendEntryPhoto2(int entry_id, const QString &caption, int photo_image_id);
    Q_INVOKABLE int appendEntryPhoto3(int entry_id, const QString &caption, int photo_image_id);
    Q_INVOKABLE int appendEntryPhoto4(int entry_id, const QString &caption, int photo_image_id);
    Q_INVOKABLE int appendEntryPhoto5(int entry_id, const QString &caption, int photo_image_id);
    Q_INVOKABLE int appendEntryDirective(int entry_id);
    Q_INVOKABLE int appendEntryAuxiliaryservice(int entry_id);
    Q_INVOKABLE int appendEntryConstructionmeasure(int entry_id);
    Q_INVOKABLE int appendEntryConstructionmaterial(int entry_id);
    Q_INVOKABLE int appendEntryScheduleddelivery(int entry_id);
    Q_INVOKABLE int appendEntryTelephoneNotice(int entry_id);
    Q_INVOKABLE int appendEntryConcern(int entry_id);
    Q_INVOKABLE int appendEntryEquipment(int entry_id);

    // Other
    Q_INVOKABLE QString getFreeTempFile(const QString &suffix);
    Q_INVOKABLE void beginTransaction();
    Q_INVOKABLE void endTransaction();
    Q_INVOKABLE QString number2Locale(const QVariant &value);
    // A stored quantity as the report printout and the report's table show
    // it (kvxQuantityText).
    Q_INVOKABLE QString quantity2Locale(const QVariant &stored);
    // A company as the report printout names it: through the user's company
    // output format 1 or 2, the last position on a line of its own; empty
    // when the id names no company.
    Q_INVOKABLE QString companyText(const QVariant &companyId, int format);
    // An ISO date in the program's locale as the report printout writes it:
    // the short date, with the weekday's name before it when asked; empty for
    // an empty or invalid date.
    Q_INVOKABLE QString date2Locale(const QVariant &isoDate, bool withWeekday);
    Q_INVOKABLE void setTimeRecordingData4PocketPcImport(int entryID, int workforceRow, int count1,
                                                         const QVariant &type1, int count2,
                                                         const QVariant &type2, int count3,
                                                         const QVariant &type3);

private:
    // Null when no document is open, so a script never makes the document
    // build models on a closed connection.
    KVXDocument *openDocument() const;
    QObject *wrap(KVXSqlTableModel *model);
    // Every section's getter and appender of the script's face goes through
    // these, by the section's table kind.
    QObject *sectionModel(int kind, int entryId);
    int appendToSection(int kind, int entryId);
    using PhotoAppender = KVXResult<int> (KVXDocument::*)(int, const QDate &, const QString &, int);
    int appendPhoto(PhotoAppender appender, int entryId, const QString &caption, int imageId);

    // Guarded: a run may outlive the document object at program end.
    QPointer<KVXDocument> m_document;
};

#endif // KVXSCRIPTDOCUMENT_H
