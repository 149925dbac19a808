// Daily reports from the command line: add, lock, copy, delete, add a photo,
// and the upgrade of an older document. Each command opens the document,
// runs the program's own operation, saves and closes.
#include "tools/kvxtool/kvxtool.h"

#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {
// Looks the text up in the translation context of KVXEntryWidget. A text is found there only when
// it equals the source string of the widget letter for letter, otherwise it comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("KVXEntryWidget", text);
}

// Runs work on the open document and saves it when work succeeded.
int withDocument(const QString &path, const std::function<bool(KVXDocument &)> &work)
{
    // The frame of the commands that change a document. The work tells by its return value whether
    // to save: after false, save() is skipped. The document is closed in both cases, and the exit
    // code is 0 only when work and save both succeeded.
    KVXDocument document;
    document.setUser(&KvxTool::user());
    if (!KvxTool::opened(document, path))
        return 1;
    const bool done = work(document);
    const bool saved = done && KvxTool::succeeded(document.save());
    KvxTool::closed(document);
    return saved ? 0 : 1;
}

// N may be 0: no report is added then, but the document is still saved. Negative numbers and other
// text give the usage text.
int runAddReports(const QStringList &args)
{
    bool ok = false;
    const int count = args.value(1).toInt(&ok);
    if (args.size() != 2 || !ok || count < 0)
        return KvxTool::usage(QStringLiteral("add-reports"));
    return withDocument(args.at(0), [count](KVXDocument &document) {
        // All new reports in one transaction and one write of the list: the
        // numbers count the reports still pending in the list.
        KVXTransactionGuard guard(&document);
        // A failure here leaves without submitAll() and guard.end(), and withDocument then does
        // not save, so the reports come as a whole or not at all in the file.
        for (int i = 0; i < count; ++i) {
            if (!KvxTool::succeeded(document.appendEntry()))
                return false;
        }
        if (!document.modelEntryAll()->submitAll()) {
            // The store's own words: a full disk or a damaged file.
            KVXMessage::critical(nullptr, tr("Fehler"), document.modelEntryAll()->lastErrorText());
            return false;
        }
        // The transaction has to end before this lambda returns, because withDocument saves right
        // after it.
        if (!guard.end()) {
            KVXMessage::critical(nullptr, tr("Fehler"),
                                 QStringLiteral("Die neuen Berichte konnten nicht in die Datei "
                                                "geschrieben werden."));
            return false;
        }
        // The total covers the reports that were there before: with 10 reports and N = 2, last is
        // 11 and the line says 12.
        const int last = document.modelEntryAll()->rowCount(QModelIndex(), true) - 1;
        KvxTool::out(QStringLiteral("%1 reports, last %2")
                         .arg(last + 1)
                         .arg(document.modelEntryAll()
                                  ->fieldData(last, QStringLiteral("number"))
                                  .toString()));
        return true;
    });
}

int runLock(const QStringList &args)
{
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("lock"));
    return withDocument(args.at(0), [&args](KVXDocument &document) {
        const int row = KvxTool::findReport(document, args.at(1));
        // The && keeps a row of -1 away from setEntryLocked() when the report was not found.
        return row >= 0 && KvxTool::succeeded(document.setEntryLocked(row, true));
    });
}

int runCopy(const QStringList &args)
{
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("copy"));
    return withDocument(args.at(0), [&args](KVXDocument &document) {
        const int row = KvxTool::findReport(document, args.at(1));
        if (row < 0)
            return false;
        // The value of the result is the row of the copy, not its id; entryNumberText() takes a
        // row. It may be read only after the check for success.
        const KVXResult<int> copy = document.copyEntry(row);
        if (!KvxTool::succeeded(copy))
            return false;
        KvxTool::out(QStringLiteral("copied to %1").arg(document.entryNumberText(copy.value())));
        return true;
    });
}

int runDelete(const QStringList &args)
{
    if (args.size() != 2)
        return KvxTool::usage(QStringLiteral("delete"));
    return withDocument(args.at(0), [&args](KVXDocument &document) {
        const int row = KvxTool::findReport(document, args.at(1));
        if (row < 0)
            return false;
        // The lock is tested here, before deleteEntry() is called, and the user sees the warning.
        // Returning false also keeps withDocument from saving.
        if (document.modelEntryAll()->fieldData(row, QStringLiteral("locked")).toInt() != 0) {
            KVXMessage::warning(nullptr, tr("Bericht löschen"),
                                tr("Sie können einen abgeschlossenen Bericht nicht löschen!"));
            return false;
        }
        return document.deleteEntry(row);
    });
}

// Stores the picture first, because the photo entry needs its image id, and then adds the entry to
// the report and writes it. The category is checked against the known photo categories before the
// document is opened.
int runAddPhoto(const QStringList &args)
{
    bool ok = false;
    const int category = args.value(2).toInt(&ok);
    if (args.size() != 4 || !ok || KVXReportSections::indexOfPhotoCategory(category) < 0)
        return KvxTool::usage(QStringLiteral("add-photo"));
    return withDocument(args.at(0), [&args, category](KVXDocument &document) {
        const int row = KvxTool::findReport(document, args.at(1));
        if (row < 0)
            return false;
        const int entryId = document.modelEntryAll()->fieldData(row, QStringLiteral("id")).toInt();
        const KVXResult<int> stored = document.createImage(args.at(3));
        if (stored.isError()) {
            KVXMessage::warning(nullptr, tr("Bild einfügen"), stored.error().userText());
            return false;
        }
        const int imageId = stored.value();
        // Cuts off just the last suffix: "front.left.jpg" gives the caption "front.left".
        const QString caption = QFileInfo(args.at(3)).completeBaseName();
        const QDate today = QDate::currentDate();
        const auto photoCategory = static_cast<KVXPhotoCategory>(category);
        const KVXResult<int> added
            = document.appendEntryPhoto(photoCategory, entryId, today, caption, imageId);
        // The model of the same category and report as the new photo; submitAll() below writes the
        // appended row.
        KVXSqlTableModel *photos = document.modelEntryPhoto(photoCategory, entryId);
        // The order matters: succeeded() comes first so that an error of the append is reported,
        // and photos is tested before it is used.
        if (!KvxTool::succeeded(added) || !photos || !photos->submitAll()) {
            // The picture is already stored at this point. It is taken out again, so that no image
            // stays behind that no photo refers to.
            KvxTool::succeeded(document.deleteImage(imageId));
            KvxTool::error(QStringLiteral("Das Foto konnte dem Bericht nicht hinzugefügt werden."));
            return false;
        }
        KvxTool::out(QStringLiteral("image %1").arg(imageId));
        return true;
    });
}

int runUpgrade(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("upgrade"));
    // By now opening has already settled whether the document was upgraded; the work just reports
    // it. It returns true either way, so a current document is saved as well.
    return withDocument(args.at(0), [](KVXDocument &document) {
        KvxTool::out(document.upgraded() ? QStringLiteral("upgraded") : QStringLiteral("current"));
        return true;
    });
}

// Times the report operations on a copy of the document (the file itself is
// not changed): open, append one report, copy a report, lock one.
int runBenchReports(const QStringList &args)
{
    if (args.size() != 1)
        return KvxTool::usage(QStringLiteral("bench-reports"));
    // Declared before the document, so it is destroyed after it: the folder with the copy goes
    // away once the document no longer uses it. The copy keeps the file name of the original.
    QTemporaryDir dir;
    const QString path = dir.filePath(QFileInfo(args.first()).fileName());
    if (!dir.isValid() || !QFile::copy(args.first(), path))
        return 1;
    KVXDocument document;
    document.setUser(&KvxTool::user());
    QElapsedTimer timer;
    timer.start();
    if (!KvxTool::opened(document, path))
        return 1;
    // restart() returns the time since the last start and begins the next measurement, so each
    // step takes its own figure this way.
    const qint64 open = timer.restart();
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    // Counted before the append, so the output shows the size of the document as it was given.
    const int rows = reports->rowCount(QModelIndex(), true);
    // Starts again so that reading the model and the row count is not charged to the append.
    timer.restart();
    if (!KvxTool::succeeded(document.appendEntry()) || !reports->submitAll())
        return 1;
    const qint64 append = timer.restart();
    // Copies a report from the middle: with 9 reports, row 4. In an empty document rows / 2 is 0,
    // the report just appended.
    if (!KvxTool::succeeded(document.copyEntry(rows / 2)))
        return 1;
    const qint64 copy = timer.restart();
    // The count is read again because the list has grown since rows was taken; the last row is the
    // one locked.
    if (!KvxTool::succeeded(
            document.setEntryLocked(reports->rowCount(QModelIndex(), true) - 1, true)))
        return 1;
    const qint64 lock = timer.restart();
    // There is no document.save() in this run, so none of the figures includes one.
    KvxTool::closed(document);
    KvxTool::out(QStringLiteral("reports %1  open %2 ms  append %3 ms  copy %4 ms  lock %5 ms")
                     .arg(rows)
                     .arg(open)
                     .arg(append)
                     .arg(copy)
                     .arg(lock));
    return 0;
}

// The name is repeated in the usage call of the command's function; both have to change together.
// The same holds for the commands below.
KVXToolCommand addReportsCommand("add-reports", "FILE N", "appends N new reports and saves",
                                 &runAddReports);
KVXToolCommand lockCommand("lock", "FILE NUMBER",
                           "locks a report (frozen company copies) and saves", &runLock);
KVXToolCommand copyCommand("copy", "FILE NUMBER", "copies a report into a new draft and saves",
                           &runCopy);
KVXToolCommand deleteCommand("delete", "FILE NUMBER", "deletes a draft report and saves",
                             &runDelete);
// The categories named in this help text have to agree with what indexOfPhotoCategory() accepts,
// since runAddPhoto checks against that.
KVXToolCommand addPhotoCommand("add-photo", "FILE NUMBER CATEGORY IMAGE",
                               "adds a picture file as photo of category 1-5 to a report and saves",
                               &runAddPhoto);
KVXToolCommand upgradeCommand("upgrade", "FILE",
                              "opens a document (upgrading an older one) and saves it",
                              &runUpgrade);
KVXToolCommand benchReportsCommand("bench-reports", "FILE",
                                   "times open, new report, copy and lock on a copy of FILE",
                                   &runBenchReports);
} // namespace
