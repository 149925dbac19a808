#ifndef KVXDOCUMENT_H
#define KVXDOCUMENT_H

#include "core/kvxerror.h"
#include "core/kvxmessage.h"
#include "core/kvxresult.h"
#include "document/kvxbackupturnover.h"
#include "document/kvxsqlerror.h"
#include "platform/kvxfilestate.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

class KVXAllEntryTableModel;
class KVXSqlTableModel;
struct KVXSearchHits;
struct KVXSearchOptions;
enum KVXPhotoCategory : int;
namespace KVXReportSections {
struct Section;
}
class QDate;
class QImage;
class QPixmap;
class QScriptEngine;
class QSqlRecord;

// What writing a stored picture to a file did, with its old codes.
enum class KVXImageFileResult {
    Written = 0,
    NoSuchImage = 1,
    NotWritten = 2 // the file could not be written (folder, format)
};

// The open document: an SQLite file that the program never edits directly.
// Work happens on a working copy through the one connection (database()); save
// writes the working copy back over the document file. The connection has
// one holder in the process: a second document is not opened while another
// holds it, as it would take the connection from under the first one.
//
// One object lives as long as the main window (its parent). It holds at most
// one document at a time; every table model is its child and is deleted by
// releaseModels() on save and close.
class KVXDocument : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool state_valid READ state_valid)
    Q_PROPERTY(bool state_new READ state_new)
    Q_PROPERTY(bool state_modified READ state_modified)
    Q_PROPERTY(QString filepath READ filepath)
    Q_PROPERTY(QString filepath_working_copy READ filepath_working_copy)

public:
    using TableColumns = QHash<QString, QString>;
    using TableMap = QHash<QString, TableColumns>;

    explicit KVXDocument(QObject *parent = nullptr);
    ~KVXDocument() override;

    static QSqlDatabase *database();
    // The name of that one connection; the checks that open a file beside
    // it name their own connections after it.
    static QString connectionName();

    // Whom the document tells what the user must read while an operation
    // goes on (a file set aside, a backup not written, a row it could not
    // copy), and asks before it acts (which working copy to open, a save in
    // the current format, a number taken in the predecessor file). What ends
    // an operation comes back as its result instead (open, new, save, close,
    // the report operations and the rows they append, the picture store and
    // its clean-up, the master-data export), for the caller to show. The
    // user also hears when work that blocks the event loop begins and ends
    // (open, save, the widening of the report numbers), so the window can
    // show that it waits; the document itself sets no cursor and shows
    // nothing. The window sets itself. Not owned.
    void setUser(KVXMessage::User *user) { m_user = user; }
    KVXMessage::User &user() const;
    // Without a user, nothing is shown and every question is answered the
    // safe way; what would have been told or asked is kept here.
    const KVXMessage::QuietUser &unheard() const { return m_unheard; }

    // The tables of a report's sections: each row names its report by entry_id.
    static const QStringList &reportSectionTables();
    // Every table whose ids the counter hands out.
    static const QStringList &countedTables();
    // Every table of a current document, in the order of the schema.
    static const QStringList &documentTables();

    bool state_valid() const { return m_valid; }
    bool state_new() const { return m_new; }
    // Always true: whether anything is unsaved is KVXDocumentModified::isModified()'s to say.
    bool state_modified() const { return true; }
    QString filepath() const { return m_filepath; }
    QString filepath_working_copy() const { return m_workingCopyPath; }

    // Whether the working copy holds writes that the document file lacks:
    // rows written since the document was made, opened or saved. What new
    // and open write for themselves (schema upgrade, id counters, indexes,
    // the tidying passes) belongs to the opened state, not to the user's
    // work. Unlike the edit mark this needs no writer to remember it;
    // KVXDocumentModified::isModified() answers for both.
    bool hasUnsavedChanges() const;
    // Takes the working copy as it stands as the saved state.
    void markChangesSaved();
    // Rows written on the document's connection since it was opened.
    qint64 writtenRowCount() const;
    // Whether a read of the open document met damage that SQLite reported
    // (a fetch that stopped early, say): its working copy then never
    // replaces the document file.
    bool metDamage() const;

    // Whether some program holds the document at path open: the lock on its
    // working copy says so, whichever process (this one included) holds it.
    static bool isOpenAnywhere(const QString &path);
    // Why the document at path cannot be opened, told before anything is
    // closed for it: the file is missing, is no plain file, or another
    // program holds it open. No error where an open may go ahead; open
    // itself checks again.
    static KVXError openRefusal(const QString &path);
    // Removes what a document that nobody holds left under its working copy's
    // name (after a crash, or of a file since deleted), so that the next open
    // reads the document file and not the old copy. Anything under that name
    // goes, a link as a link. False when the document is open somewhere or
    // the name cannot be removed.
    static bool discardLeftWorkingCopy(const QString &documentPath);
    // Whether the file at path holds a whole document database, by the check
    // a working copy found at open must pass (header, size against page
    // count, quick check). For a copy about to replace a document.
    static bool isWholeDatabaseFile(const QString &path);
    // What keeps the file at path from being a whole document, in the words
    // of open's refusal ("Tabelle kvx fehlt"); empty when it is one. The
    // checks open makes before it reads a row: a whole SQLite file, the
    // format's tables, each table readable to its last page. For a file
    // about to replace a document or to be handed on as one.
    static QStringList wholeDocumentFindings(const QString &path);
    static bool isWholeDocument(const QString &path)
    {
        return wholeDocumentFindings(path).isEmpty();
    }

    // The types of the fixed rows 1, 2 and 3 of the first company list, as a
    // new document gets them and a company file names them, translated.
    static QStringList fixedCompanyTypes();
    // Every name beside the document file that is the document's own: its
    // working copy, every backup generation, the one a turn-over parks the
    // oldest under.
    static QStringList sideFileNames(const QString &path);
    // How many generations of backups are kept (the setting, 5 unless it is a number).
    static int backupGenerations();

    bool upgraded() const { return m_upgraded; }
    void setUpgraded(bool upgraded) { m_upgraded = upgraded; }

    // What a save did, in the codes the Dropbox synchronisation's questions
    // to its user have always answered with; saveResult() reads them from
    // what save() returned.
    enum SaveResult {
        Saved = 0,
        SaveRefused = 1, // refused or cancelled; the document is still open
        SaveFailed = 2
    };
    static SaveResult saveResult(const KVXError &saved)
    {
        return saved.isOk() ? Saved : saved.isRefused() ? SaveRefused : SaveFailed;
    }

    // Life cycle.
    // A cancel at one of open's questions is no failure to report.
    KVXError newDocument();
    // A new document lives until its first save in a store of its own in the
    // folder of new documents in the user's data folder, so that a kill, a
    // shutdown or a logout keeps what reached it. The stores that runs which
    // ended without saving or closing their new document left there and
    // that hold work, oldest first (one that holds only what a new
    // document starts with goes here). None that a live run holds.
    static QStringList leftNewDocuments();
    // Takes such a store up as the new document, what it holds unsaved
    // work (the save question asks about it; "Speichern unter" gives it a
    // name). Checked as a working copy found at open is.
    KVXError takeUpNewDocument(const QString &store);
    // Removes such a store with its side files; false where a run holds it
    // or it could not be removed.
    static bool discardNewDocument(const QString &store);
    // Where the folder of new documents in the data folder cannot be used
    // (not writable, another account's, no folder): a warning naming it and
    // the folder the stores go to instead, or saying that there is none and
    // no new document can be made. No error where it can be used.
    static KVXError newDocumentsFolderProblem();
    // For a run that ends now (a shutdown, a logout, the display's end):
    // where the open document is a new one whose store holds only what a new
    // document starts with, removes the store as a close removes it, so
    // that no start offers it. The document is no longer open after that.
    // False where it holds more, or is no new document.
    bool removeUntouchedNewDocument();
    KVXError open(const QString &path);
    // The reason of a refusal (isRefused(): nothing was written; a cancel at
    // the question of the current format is one) or of a failure. What is
    // said after a failure (a file found under the working copy's name, the
    // working copy that cannot be opened again) keeps its place after it:
    // the failure is then told, and the error returned is the last one, or
    // KVXError::alreadyShown().
    KVXError save(const QString &newPath = QString());
    // After a save that was cancelled: whether the user asked there to save
    // under another name instead (the document file had changed since it
    // was read). Every save starts with it false.
    bool saveAsWanted() const { return m_saveAsWanted; }
    // The answer "Speichern unter" to the save's questions about the
    // document file (a button of its own beside "Speichern" and
    // "Abbrechen"): the work is to go under another name, the file stays.
    // The message helpers answer with standard buttons only, and none is
    // named for this; this one accepts, as the answer does (Escape stays
    // "Abbrechen"), and shows the answer's own text.
    static constexpr QMessageBox::StandardButton SaveElsewhere = QMessageBox::SaveAll;
    // The safety copy of the settings that every save leaves (see
    // settingsBackupFolder()); an error saying why where it was not written
    // whole. A folder that cannot be made is also told to the user.
    KVXError saveSettingsBackup();
    // An error when the working copy could not be removed (the document is
    // closed all the same), or when no document was open.
    KVXError close();
    // Ends the document as a run that never closed it: its working copy
    // stays, with whatever work it holds that the document file lacks, for
    // the next open to take up as unsaved work. For a caller that never
    // saves (the harness) and must not throw away a killed run's work.
    void leave();

    // Schema reading.
    TableMap readTableColumns();
    static TableMap readTableColumnsOf(QSqlDatabase db);
    QString unreadableSchemaError();
    static TableColumns parseCreateTableColumns(const QString &createStatement);

    // Transactions nest; only the outermost begin and end reach SQLite.
    int beginTransaction();
    // False when the closing COMMIT failed (or nothing was open).
    bool endTransaction();
    int transactionDepth() const { return m_transactionDepth; }
    // Undoes every open level at once and reads the models again, so that no
    // view shows rows the rollback took away. False when nothing was open.
    bool rollbackTransaction();

    // Temporary names in the program's private temporary folder.
    QString tempFileName(const QString &suffix = QString()) const;
    QString getFreeTempFile(const QString &suffix = QString());
    QString lastTempFile() const { return m_lastTempFile; }
    void setLastTempFile(const QString &path) { m_lastTempFile = path; }
    // The open document's own temporary folder, where its pictures are
    // written for scripts; empty while no document is open.
    QString tempFolder() const { return m_imageFolder; }

    // Installs this document as the global "document" of a fresh engine; the
    // engine owns the object and deletes it when it goes.
    void registerScriptObject(QScriptEngine *engine);

    // Photo-album values of the last album upload, kept in memory only.
    QString photoAlbumDir() const { return m_photoAlbumDir; }
    void setPhotoAlbumDir(const QString &dir) { m_photoAlbumDir = dir; }
    QString photoAlbumFileName() const { return m_photoAlbumFileName; }
    void setPhotoAlbumFileName(const QString &name) { m_photoAlbumFileName = name; }
    QString photoAlbumFileSuffix() const { return m_photoAlbumFileSuffix; }
    void setPhotoAlbumFileSuffix(const QString &suffix) { m_photoAlbumFileSuffix = suffix; }
    int photoAlbumPhotosPerPage() const { return m_photoAlbumPhotosPerPage; }
    void setPhotoAlbumPhotosPerPage(int count) { m_photoAlbumPhotosPerPage = count; }
    QList<int> photoAlbumEntryIds() const { return m_photoAlbumEntryIds; }
    void setPhotoAlbumEntryIds(const QList<int> &entryIds) { m_photoAlbumEntryIds = entryIds; }
    int photoAlbumPageCount() const { return m_photoAlbumPageCount; }
    void setPhotoAlbumPageCount(int count) { m_photoAlbumPageCount = count; }

    // Meta keys.
    void setFileVersion(const QString &version);
    void readFileVersion();
    QString fileVersion() const { return m_fileVersion; }
    void setNoFileSizeWarning();
    int noFileSizeWarning();
    bool isExportedTo();

    // Master-data export into a follow-up document, written through a
    // connection of the caller's whose database name is the file to write;
    // the export path becomes this document's "exportedTo" once the
    // follow-up is complete. The error that ended the export; one without
    // words where the reason is only that the file could not be written.
    // Rows that could not be copied while the export goes on are told.
    KVXError writeMasterDataExport(QSqlDatabase exportDb, const QString &exportPath);
    // Copies the rows of one of the tables that the export copies whole.
    KVXError copyTableRows(QSqlDatabase target, const QString &table, const QString &condition);
    int tableColumnCount(const QString &table);
    QString exportedToPath(bool *found);
    // Takes back the "exportedTo" mark of an export that never reached its file.
    bool forgetExportedTo();

    // Compaction: the one-time clean-up of pictures that nothing refers to,
    // and the VACUUM of the working copy.
    // Why the references could not be read (nothing was deleted then).
    KVXError deleteUnreferencedImages();
    KVXError vacuum();

    // Whether a stored row names the attached copy of this file name (true
    // also when the document cannot tell).
    bool isAttachmentNamed(const QString &name);

    // Models.
    void ensureDocumentModels();
    void ensureAddressListItemModel(int listId);
    void ensureEntryModels(int entryId);
    // Whether the report's category models are built (and may hold edits).
    bool hasEntryModels(int entryId) const
    {
        for (const auto &models : m_entryModels) {
            if (models.contains(entryId))
                return true;
        }
        return false;
    }
    void releaseModels();
    // The reports whose category models are built, and the release of the
    // built models of every other report that hold no pending edits: a long
    // run over many reports (a script printout) keeps only what was built
    // before it.
    QSet<int> entryIdsWithModels() const;
    void releaseEntryModelsExcept(const QSet<int> &keep);

    KVXSqlTableModel *modelMeta() const { return m_modelMeta; }
    KVXSqlTableModel *modelKvx() const { return m_modelKvx; }
    KVXSqlTableModel *modelAddressList() const { return m_modelAddressList; }
    KVXSqlTableModel *modelCompany1() const { return m_modelCompany1; }
    KVXSqlTableModel *modelCompany2() const { return m_modelCompany2; }
    KVXSqlTableModel *modelExternalEntryNumber() const { return m_modelExternalEntryNumber; }
    KVXAllEntryTableModel *modelEntryAll() const { return m_modelEntryAll; }
    KVXSqlTableModel *modelAddressListItems(int listId);

    // The model of one report's rows of a section (an index into
    // KVXReportSections::all()), built on first use; null for an index that
    // names no section. Only the one model asked for is built: a report
    // operation that touches a few sections must not pay for all of them.
    KVXSqlTableModel *modelOfSection(int section, int entryId);
    KVXSqlTableModel *modelOfSection(const KVXReportSections::Section &section, int entryId);
    // Adds a row to a report's section with the section's defaults, the
    // given values over them; the row in the section's model, or the failure
    // (the counter's refusal where the table had no id left). The other
    // appenders below answer the same way.
    KVXResult<int> appendToSection(int section, int entryId,
                                   const QHash<QString, QVariant> &values
                                   = QHash<QString, QVariant>());

    // The sections' models and rows under the names scripts and callers use.
    KVXSqlTableModel *modelEntryAttendee(int entryId);
    KVXSqlTableModel *modelEntryWorkforce(int entryId);
    KVXSqlTableModel *modelEntryTimeRecording(int entryId);
    KVXSqlTableModel *modelEntryDelay(int entryId);
    KVXSqlTableModel *modelEntryObstruction(int entryId);
    KVXSqlTableModel *modelEntryDfcy(int entryId);
    KVXSqlTableModel *modelEntryAcceptance(int entryId);
    // The photos of the category's section (none for an unknown category).
    KVXSqlTableModel *modelEntryPhoto(KVXPhotoCategory category, int entryId);
    KVXSqlTableModel *modelEntryPhoto1(int entryId);
    KVXSqlTableModel *modelEntryPhoto2(int entryId);
    KVXSqlTableModel *modelEntryPhoto3(int entryId);
    KVXSqlTableModel *modelEntryPhoto4(int entryId);
    KVXSqlTableModel *modelEntryPhoto5(int entryId);
    KVXSqlTableModel *modelEntryDirective(int entryId);
    KVXSqlTableModel *modelEntryAuxiliaryservice(int entryId);
    KVXSqlTableModel *modelEntryConstructionmeasure(int entryId);
    KVXSqlTableModel *modelEntryConstructionmaterial(int entryId);
    KVXSqlTableModel *modelEntryScheduleddelivery(int entryId);
    KVXSqlTableModel *modelEntryTelephoneNotice(int entryId);
    KVXSqlTableModel *modelEntryConcern(int entryId);
    KVXSqlTableModel *modelEntryEquipment(int entryId);

    KVXResult<int> appendAddressList();
    KVXResult<int> appendAddressListItem(int listId);
    KVXResult<int> appendCompany1(const QString &type);
    KVXResult<int> appendCompany2();
    // Companies appended in one go, as an import brings thousands: each with
    // its list (1 or 2) and its texts by field name (fields not named stay
    // empty), ids handed out in the given order. Both list models are read
    // anew afterwards, so their pending edits must be submitted first. The
    // number appended, or the reason.
    struct NewCompany
    {
        int list = 2;
        QHash<QString, QString> values;
    };
    KVXResult<int> appendCompanies(const QList<NewCompany> &companies);

    // Report operations that the document's own life cycle needs.
    // The new report's row, or the reason the document refused a new
    // report (a cancel at the predecessor's number question).
    KVXResult<int> appendEntry();
    void updateDraftSuffix(int row);

    // Reports: numbers, new report, category rows, copy, lock, delete
    int entryNumberDigitCount(int row) const;
    static int leadingDigitCount(const QString &text);
    static QString numberTextWithoutSuffix(const QString &number);
    // The number as the lock flag wants it: a finished report without the
    // draft suffix, a draft with it; a text without leading digits stays.
    static QString numberForLockState(const QString &number, bool locked);
    QString entryNumberText(int row) const;
    QString externalNumberText(int row) const;
    int entryNumberValue(int row) const;
    QChar entryNumberLetter(int row) const;
    int maxEntryNumberValue();
    int maxEntryId();
    void widenEntryNumbers(int digits);
    bool isEntryIdLocked(int entryId);
    KVXResult<int> appendEntryAttendee(int entryId);
    KVXResult<int> appendEntryWorkforce(int entryId);
    KVXResult<int> appendEntryTimeRecording(int entryId, int workforceId);
    KVXResult<int> appendEntryDelay(int entryId);
    KVXResult<int> appendEntryObstruction(int entryId);
    KVXResult<int> appendEntryDfcy(int entryId);
    KVXResult<int> appendEntryAcceptance(int entryId);
    // A photo row of the category's section (an unknown category adds none).
    KVXResult<int> appendEntryPhoto(KVXPhotoCategory category, int entryId, const QDate &date,
                                    const QString &caption, int imageId);
    KVXResult<int> appendEntryPhoto1(int entryId, const QDate &date, const QString &caption,
                                     int imageId);
    KVXResult<int> appendEntryPhoto2(int entryId, const QDate &date, const QString &caption,
                                     int imageId);
    KVXResult<int> appendEntryPhoto3(int entryId, const QDate &date, const QString &caption,
                                     int imageId);
    KVXResult<int> appendEntryPhoto4(int entryId, const QDate &date, const QString &caption,
                                     int imageId);
    KVXResult<int> appendEntryPhoto5(int entryId, const QDate &date, const QString &caption,
                                     int imageId);
    KVXResult<int> appendEntryDirective(int entryId);
    KVXResult<int> appendEntryAuxiliaryservice(int entryId);
    KVXResult<int> appendEntryConstructionmeasure(int entryId);
    KVXResult<int> appendEntryConstructionmaterial(int entryId);
    KVXResult<int> appendEntryScheduleddelivery(int entryId);
    KVXResult<int> appendEntryTelephoneNotice(int entryId);
    KVXResult<int> appendEntryConcern(int entryId);
    KVXResult<int> appendEntryEquipment(int entryId);
    // The copy's row, or the reason.
    KVXResult<int> copyEntry(int row);
    // A number the user chose for a report (digits, at most one letter):
    // stored with the draft suffix where the report is not locked, and a plain
    // number above the report counter raises the counter. The results name
    // what could not be stored (0: everything); the reports' model then keeps
    // the number pending.
    enum NumberStoreFailure {
        ProjectRowNotStored = 1,
        ReportsNotStored = 2,
        NewReportNotStored = 4
    };
    int renumberEntry(int row, const QString &numberText);
    // A new report under the chosen number; its id, or the reason the
    // document refused a new report. The hook sees the new report's row
    // before the number is set.
    KVXResult<int> insertEntry(QString numberText, int *failures = nullptr,
                               const std::function<void(int row)> &beforeNumbering = {});
    // The error when the lock flag did not reach the file.
    KVXError setEntryLocked(int row, bool locked);
    void freezeEntryCompanies(int row);
    void collectEntryCompanies(int row, QMap<int, int> &companyMap);
    void freezeCompanies(QMap<int, int> &companyMap);
    int freezeCompany(int row, int list);
    void replaceEntryCompanies(int row, const QMap<int, int> &companyMap);
    bool deleteEntry(int row);
    int imageUseCount(int imageId);
    // A company leaving the lists (kvxdocument_companies.cpp): how many draft
    // reports name it, stored or still pending; and, once its removal is in
    // the file, the drafts' rows drop the id (finished reports name frozen
    // copies and are not touched). False when the company is still stored or
    // a write failed; nothing is then changed.
    int draftReportsNamingCompany(int companyId);
    bool clearRemovedCompanyFromDrafts(int companyId);
    // Rows added to the company lists and dropped unstored leave nothing
    // behind: the ids they drew go back to the counter, and the document is
    // as unsaved as it was at the mark. Only when nothing but those draws
    // was written since; false otherwise, and nothing is changed.
    struct CompanyIdMark
    {
        qint64 written = -1;
        qint64 counter = -1;
    };
    CompanyIdMark companyIdMark() const;
    bool returnCompanyIdDraws(const CompanyIdMark &mark);
    // Full-text search over every report (kvxreportsearch.cpp): the hits per
    // row of the all-reports model, in row order.
    QVector<KVXSearchHits> searchReports(const KVXSearchOptions &options);

    // Image store
    // A picture's id, or why it was refused.
    KVXResult<int> createImage(const QString &path);
    // The pictures of many files, stored in the order given. The files are
    // decoded and encoded on several threads, a bounded number at a time, so
    // memory stays bounded however many are chosen; each picture is stored on
    // the calling thread and handed to stored(index, id) before the next one
    // is stored, as createImage gives it.
    void createImages(const QStringList &paths,
                      const std::function<void(int, const KVXResult<int> &)> &stored);
    KVXResult<int> createImageFromPixmap(const QPixmap &pixmap);
    // A picture reduced to the photo size setting first when scale is set.
    KVXResult<int> createImageFromImage(const QImage &image, bool scale);
    // 0, or why the picture was not replaced.
    KVXResult<int> updateImage(int id, const QPixmap &pixmap, bool scale);
    // A new record of pictures already encoded as JPEG, stored as they are
    // (an exchange file's photo keeps its bytes); the driver's words when the
    // write fails.
    KVXResult<int> createImageFromJpeg(const QByteArray &picture, const QSize &size,
                                       const QByteArray &thumbnail, const QSize &thumbnailSize);
    QList<int> imageIds();
    QByteArray imageData(int id);
    QByteArray thumbnailData(int id);
    QPixmap imagePixmap(int id);
    bool getImageMetadata(int id, QVariantMap &metadata);
    KVXError deleteImage(int id);
    // The picture in the format its path's suffix names; a file of that name
    // is replaced only by the complete new one.
    KVXImageFileResult saveImageToFile(int id, const QString &path);
    QString getImagePath(int id);
    QString getImageThumbnailPath(int id);
    QString getImagePath4Upload(int id);
    QString getImageThumbnailPath4Upload(int id);
    QStringList uploadFiles() const;
    void clearUploadFiles();
    // A picture as the image store encodes it (JPEG, quality 100); empty
    // when it cannot be encoded.
    static QByteArray encodeJpeg(const QImage &image);
    // A picture file made ready for its row (kvxdocument_images.cpp).
    struct PreparedImage;

    // Project logos of the page header: index 0 the first, 1 the second;
    // image id 0 with alignment 0 means none.
    KVXError setProjectLogo(int logoIndex, int imageId, int alignment);

    // Steps of a save in place or save-as, in order, for failure tests
    // (kvxHooks().saveStepFault).
    enum SaveStep {
        SaveConnectionClosed, // connection closed, nothing written yet
        SaveFileWriting, // part of the new document file written (false: write error)
        SaveBackupsRotated, // new file complete, older backups renamed, generation 0 not yet made
        SaveBackupWritten, // generation 0 made (false: making it failed)
        SaveFileCommitting, // new file complete beside the old (false: replacing failed)
        SaveWorkingCopyMoving, // save-as: before the working copy moves (false: move failed)
        SaveReopening, // before the working copy is reopened (false: open failed)
        SaveBackupRenaming, // before each rename of the backups' turn-over (false: it fails)
        SaveFileReplaced // the new file has the document's name, nothing noted of it yet
    };
    // Where every save leaves the settings safety copy that
    // kvxHooks().writeSettingsFile writes; without that hook no copy is made.
    static QString settingsBackupFolder();
    // Whether that folder holds a safety copy to restore. The folder alone
    // says nothing: new documents keep their stores in it as well.
    static bool hasSettingsBackups();

signals:
    void documentOpened(KVXDocument *document);
    void documentClosed(KVXDocument *document);
    void checkForSubmit();

public slots:
    void sqlTableIdGenerator(int row, QSqlRecord &record);

private:
    // The steps of writeMasterDataExport.
    KVXError startMasterDataExport(QSqlDatabase exportDb);
    KVXError copyMasterData(QSqlDatabase exportDb);
    KVXError copyMetaRows(QSqlDatabase exportDb);
    void copyProjectRow(QSqlDatabase exportDb);
    void copyProjectLogos(QSqlDatabase exportDb);
    void addPredecessorEntryNumbers(QSqlDatabase exportDb);
    void noteExportedFrom(QSqlDatabase exportDb);
    KVXError writeDraftEntry(QSqlDatabase exportDb);
    KVXResult<int> takeDraftEntryId(QSqlDatabase exportDb);
    void insertDraftEntry(QSqlDatabase exportDb, int id, int number);
    void markExportedTo(const QString &exportPath);

    static bool idCounterHasRoom(qint64 counter);
    static bool createSchema(QSqlDatabase db);
    static KVXError exhaustedCounter(const QString &table, qint64 counter);
    // The refusal when the table's counter has no id left.
    KVXError nextIdAvailable(const QString &table);
    // While one lives, a counter's refusal inside a model insert lands in
    // it, for the operation that inserted to return (appendRowTo makes one
    // for every row the document appends); an insert made elsewhere has no
    // result to carry it, and the refusal is told.
    class InsertRefusal
    {
    public:
        explicit InsertRefusal(KVXDocument *document);
        ~InsertRefusal();
        InsertRefusal(const InsertRefusal &) = delete;
        InsertRefusal &operator=(const InsertRefusal &) = delete;
        const KVXError &error() const { return m_error; }

    private:
        friend class KVXDocument;
        KVXDocument *m_document;
        InsertRefusal *m_outer;
        KVXError m_error;
    };
    InsertRefusal *m_insertRefusal = nullptr;
    // The row appended to the model, or the counter's refusal.
    KVXResult<int> appendRowTo(KVXSqlTableModel *model, const QHash<QString, QVariant> &values);
    // Tells why a result failed, for work that goes on after it; whether it is ok.
    template<typename T> bool toldOk(const KVXResult<T> &result)
    {
        user().tell(result.error());
        return result.isOk();
    }
    // Rows of the meta model whose key is the given text, in row order.
    QList<int> metaRows(const QString &key);
    bool openConnection(const QString &databasePath);
    // keepHeld: the document takes the connection up again at once (a save),
    // so no other document may take it in between.
    void dropConnection(bool commit, bool keepHeld = false);
    KVXError connectionHeldByAnother() const;
    KVXError refusalToStart() const;
    void abandonOpen(bool removeWorkingCopy);
    enum WorkingCopyState {
        WorkingCopyTaken,
        WorkingCopyNotMade,
        WorkingCopyInUse,
        WorkingCopyNotPlain,
        WorkingCopyRefused // *refused says why
    };
    WorkingCopyState takeWorkingCopy(const QString &documentPath, const QString &workingCopy,
                                     bool *created, KVXError *refused = nullptr);
    void releaseWorkingCopy(bool remove);
    // The document file itself is locked as well, for as long as the
    // document is open: a second name of the file (a hard link) has a
    // working copy of its own, the file has one lock. False where another
    // program holds it.
    bool lockDocumentFile(const QString &documentPath);
    void unlockDocumentFile();
    // After a save wrote the document file: the lock and the note of the
    // file a later open recognises go to the file that now has the name.
    void documentFileSaved();
    bool connectionIsOnLockedFile() const;
    // The steps of open, in their order.
    KVXError openRefusalHere(const QString &path) const;
    KVXError takeUpWorkingCopy(const QString &path, const QString &workingCopy, bool *created,
                               bool *broughtBack);
    void warnIfReadOnly(const QString &path);
    KVXError takeUpFailed(const QString &path, const QString &workingCopy, const KVXError &taken,
                          int stopsBefore);
    KVXError connectWorkingCopy(const QString &path, const QString &workingCopy);
    KVXError settleWorkingCopy(const QString &path, bool checked);
    void announceOpened(const QString &path, const struct stat *openedFrom, bool broughtBack,
                        const QByteArray &openedBytes = QByteArray());
    // Hears from now on of damage that this document's reads meet, and
    // names it to the user once.
    void watchForDamage();
    void tellDamageMet();
    KVXError damagedSaveRefusal() const;
    bool followWorkingCopy(const QString &path);
    static KVXError notPlainWorkingCopy(const QString &workingCopy);
    void makeImageFolder();
    // The folders of new documents' stores in the order to try, and a free
    // name for a store in one of them (kvxdocument_newstore.cpp); empty
    // where that folder cannot be used. A folder is made only when tried.
    static QStringList newDocumentStoreFolders();
    static QString newDocumentStoreName(const QString &folder);
    // What the user is told of the folder the store was made in where it is
    // not the first one: where new documents are kept, and what the
    // temporary folder's content does not survive.
    static QString newDocumentsFolderOf(const QString &store);
    static QString temporaryFolderWords(const QString &folder);
    // Makes a new document's store under the name and fills it; empty
    // where that worked, else why not, the attempt taken down again.
    QString makeNewDocumentStore(const QString &name);
    // Whether the open document is a new one whose store holds nothing
    // beyond what it was made with.
    bool untouchedNewDocument() const;
    // Keeps on the store the mark of a new document's start (its size and
    // the digest of what it holds), which a store left later compares with
    // to tell whether it holds work.
    void keepNewDocumentState();
    // Installed on every connection of the document: takes that mark off the
    // store with the first commit that writes a row, before the commit
    // reaches the file.
    static int newStoreCommitHook(void *document);
    void watchNewStoreCommits();
    KVXError reopenWorkingCopy(bool keepNewState);
    KVXError saveAs(const QString &newPath);
    KVXError saveInPlace();
    enum class Replaced { Done, Failed, NotHere };
    Replaced replaceByWorkingCopy(const QString &target,
                                  const std::function<bool()> &beforeReplace);
    bool writeDocumentFile(const QString &target, const std::function<bool()> &beforeReplace = {},
                           const std::function<void()> &undoBeforeReplace = {});
    bool rotateBackups(int generations);
    bool passes(SaveStep step) const;

    // Checks of an opened working copy before anything reads its rows, and
    // the sweep of what interrupted saves left beside the document.
    KVXError removeForeignSchemaObjects();
    static QStringList missingSchemaParts(const TableMap &tables, bool tablesOnly);
    // Open's checks on a connection to a document whose essential tables are
    // there: the damage found by walking every table (skipped when walked
    // already), else the format's tables that no upgrade makes.
    static QStringList documentFindings(QSqlDatabase db, const TableMap &tables, bool walkTables);
    static KVXError incompleteDocument(const QString &path, const QStringList &missing);
    static void removeStaleSaveFiles(const QString &documentPath);
    bool removeLockedWorkingCopy();
    bool backupIsCurrentDocument() const;
    // Whether the document's name still leads to the file opened or last
    // saved, or to nothing at all; and the note of that file.
    bool documentNameIsOwn() const;
    // Notes the document file as it is now (or as opened was, where given,
    // with SQLite's change counter of that state, where known). knownBytes,
    // where given, is the fingerprint (hashOf) of the bytes in that state,
    // taken from the program's own copy of them: a touch of the file while
    // a hash of the file itself would be made then never leaves a save
    // without one.
    void rememberDocumentFile(const struct stat *opened = nullptr,
                              const QByteArray &counter = QByteArray(),
                              const QByteArray &knownBytes = QByteArray());
    // Whether the document file is still the one the save wrote, as it wrote it.
    bool documentFileAsWritten() const;
    // Whether the document file holds other bytes than when it was read at
    // open or written at the last save.
    bool documentFileChanged();
    // Asks what to do about a document file changed since it was read: a
    // refusal or cancel when the save must not go on.
    KVXError settleChangedDocumentFile();
    // Waits for another program's transaction on the document file, then asks.
    KVXError waitForOtherWriter();
    // The named steps of save(), and the last look before the rename that
    // replaces the document file.
    KVXError refusedSaveAsTarget(const QString &newPath);
    KVXError refusedInPlaceSave();
    KVXError confirmSaveOfUpgrade();
    KVXError closeConnectionForSave();
    KVXError workingCopyLostError() const;
    void tellFoundWorkingCopy(const QString &heldName, const QString &found);
    KVXError writeSavedFile(bool inPlace, const QString &newPath);
    KVXError finishSave(const QString &replaced);
    bool documentStillAsChecked();
    // The text, with why the last write of the document file failed beneath
    // it where the system said.
    QString withWriteFailureReason(const QString &text) const;
    // The one message for a change of the reports that did not reach the
    // file (a full disk, a damaged page); the operation then fails.
    static KVXError storeError(const QString &what, const QString &detail);
    // Why the last outermost commit failed; the driver's words are its detail.
    KVXError m_commitError;
    void raiseEntryCounter(const QString &numberText);

    // Work that brings old schemas up to date and tidies an opened document.
    KVXError upgradeSchema(const TableMap &tables);
    // The document file itself still in an older format: true where the
    // upgrade would change the schema it holds, however the working copy
    // came to hold the current one.
    bool documentFileNeedsUpgrade(const QString &filePath);
    void raiseIdCounters();
    void ensureReportIndexes();
    void runOpenPasses();
    void tellUpgrade();

    // Reports, image store and upgrade: helpers
    QList<KVXSqlTableModel *> companyCategoryModels(int entryId);
    void setEntryModelsReadOnly(int entryId, bool readOnly);
    KVXResult<int> storeImage(const QImage &image, int id);
    KVXResult<int> storePrepared(const PreparedImage &prepared, int id);
    KVXResult<int> writeImageRow(int id, const QByteArray &picture, const QSize &size,
                                 const QByteArray &thumbnail, const QSize &thumbnailSize);
    QString exportImageFile(int id, bool thumbnail);
    // With wouldChange, the steps are only looked at: *wouldChange is set
    // where one would run, and nothing is executed.
    KVXError runUpgradeSteps(const TableMap &tables, bool *wouldChange = nullptr);
    void renumberPhotoPositions();
    bool applyDraftSuffixesInSql();
    KVXMessage::User *m_user = nullptr;
    mutable KVXMessage::QuietUser m_unheard;

    KVXSqlTableModel *makeModel(int kind, const QString &table, const QString &filter = QString(),
                                bool manualSubmit = true);
    void connectIdGenerator(KVXSqlTableModel *model);
    bool entryModelsDirty(int entryId) const;
    // The first of count ids, or the counter's refusal or a wordless failure.
    KVXResult<int> reserveIds(const QString &table, int count);
    QList<QSqlRecord> entryCategoryRows(int index, int entryId);
    bool insertRow(const QString &table, const QSqlRecord &record);
    KVXError copyEntryRowsInSql(int sourceId, int newId);
    void ensureEntryModel(int index, int entryId);

    bool m_upgraded = false;
    // Set by an open that took schema objects of another tool out of the
    // working copy: the document then differs from its file until it is saved.
    bool m_schemaCleaned = false;
    // writtenRowCount() when the working copy last matched the file; the
    // count starts again with every connection, so a save that fails after
    // reconnecting carries the unsaved state across.
    qint64 m_savedRowCount = 0;
    bool m_unsavedAcrossReconnect = false;
    // Whether the store still carries the mark of a new document's start,
    // and SQLite's count of written rows on the connection when that was
    // last known.
    bool m_newStoreMarked = false;
    int m_newStoreChangesSeen = 0;
    // Lets KVXDocumentModified::isModified() (core/, which cannot see the
    // document) ask hasUnsavedChanges() while this document lives.
    class UnsavedChangesAnswer
    {
    public:
        explicit UnsavedChangesAnswer(const KVXDocument *document);
        ~UnsavedChangesAnswer();
        UnsavedChangesAnswer(const UnsavedChangesAnswer &) = delete;
        UnsavedChangesAnswer &operator=(const UnsavedChangesAnswer &) = delete;

    private:
        const KVXDocument *m_document;
    };
    UnsavedChangesAnswer m_unsavedChangesAnswer { this };
    KVXSqlTableModel *m_modelMeta = nullptr;
    KVXSqlTableModel *m_modelKvx = nullptr;
    KVXSqlTableModel *m_modelAddressList = nullptr;
    QMap<int, KVXSqlTableModel *> m_modelAddressListItems;
    KVXSqlTableModel *m_modelCompany1 = nullptr;
    KVXSqlTableModel *m_modelCompany2 = nullptr;
    KVXSqlTableModel *m_modelExternalEntryNumber = nullptr;
    KVXAllEntryTableModel *m_modelEntryAll = nullptr;
    // Per report section (KVXReportSections), the built models by report id.
    QVector<QMap<int, KVXSqlTableModel *>> m_entryModels;
    bool m_valid = false;
    bool m_new = true;
    QString m_filepath;
    QString m_workingCopyPath;
    // The locked working copy: its descriptor and the name it has now.
    int m_workingCopyLock = -1;
    // The fingerprint (hashOf) of the document file's bytes, taken as they
    // were copied into the working copy just made; empty where none was.
    QByteArray m_copiedBytes;
    // KVXDamageWatch's count for this thread when the document opened, and
    // whether the user was told of damage met since.
    quint64 m_damageMark = 0;
    bool m_damageTold = false;
    QString m_lockedWorkingCopyPath;
    int m_documentLock = -1;
    // The file the document was opened from or last saved to: a save writes
    // to no other file that took the document's name (isSameFileAs).
    KVXFileState m_documentFile;
    // What tells whether the document file changed since it was read or
    // written (size, times, SQLite's change counter, a hash of its bytes).
    struct DocumentFileState;
    std::shared_ptr<DocumentFileState> m_documentState;
    bool m_saveAsWanted = false;
    // The document file as the change check saw it (cheap: identity, size,
    // time, change counter, log), looked at again right before it is
    // replaced; set when that look found another program's commit.
    QByteArray m_lookBeforeSave;
    bool m_changedDuringSave = false;
    // The file the save wrote, as it was right before it got the document's
    // name: only that state is noted as the saved one.
    std::shared_ptr<struct stat> m_writtenFile;
    // SQLite's change counter in the file the save wrote: the kernel moves a
    // file's times in coarse ticks, so a commit of another program within
    // the tick of the save's last write leaves size and times alone, never
    // the counter.
    QByteArray m_writtenCounter;
    // The fingerprint (hashOf) of the bytes the save wrote, read from the
    // program's own copy of them, not from the file under the document's
    // name, which another program may write in the same tick.
    QByteArray m_writtenBytes;
    // Every table of those bytes was walked to its end while they were written.
    bool m_writtenWalked = false;
    // The newest backup is a second name of the file the save replaces.
    bool m_newestBackupLinked = false;
    // errno of the step that failed while the document file was written.
    int m_writeError = 0;
    // Set by a save in place whose newest backup is the file it replaced.
    bool m_oldFileInBackup = false;
    QString m_imageFolder;
    QHash<int, QString> m_exportedImages;
    QHash<int, QString> m_exportedThumbnails;
    QStringList m_handedOutTempFiles;
    QMap<int, QString> m_uploadImages;
    QMap<int, QString> m_uploadThumbnails;
    int m_transactionDepth = 0;
    QString m_fileVersion;
    QString m_lastTempFile;
    QString m_photoAlbumDir;
    QString m_photoAlbumFileName;
    QString m_photoAlbumFileSuffix;
    int m_photoAlbumPhotosPerPage = 0;
    QList<int> m_photoAlbumEntryIds;
    int m_photoAlbumPageCount = 0;
};

#endif // KVXDOCUMENT_H
