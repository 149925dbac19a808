// The photo manager on a real document: adding files and folders with their
// capture dates, removing with shared pictures, the preview and hint, the
// binding to a report and the remembered column widths.
#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvximageeditorwidget.h"
#include "images/kvximagemanagerwidget.h"
#include "photofixtures.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxtableview.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <utime.h>

using namespace PhotoFixtures;

// Drives the photo manager widget through its own buttons, slots and table against a newly created
// document, then checks the outcome in SQL, in the table and in the document's modified mark.
// init() builds both objects, connects them and binds the widget to the first entry; cleanup()
// takes them down, so no test sees another's photos. File dialogs and message boxes are answered
// by recorders on the test's stack, which must exist before the click that opens the box.
// addPhotos() fills the report through the add button, and photoRows() reads it back in pos order
// as strings that the tests pick by index.
class TstImageManager : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void captureDate_data();
    void captureDate();
    void addFilesTakesExifOrFileDate();
    void addFolderSortsAndRefusesNonPictures();
    void addFolderSkipsHiddenFiles();
    void removeSelected_data();
    void removeSelected();
    void removeAllOnEmptyCategory();
    void pictureThatCannotGoIsSaid_data();
    void pictureThatCannotGoIsSaid();
    void dropReordersAndMarksModified();
    void hintOrPictureOnShow();
    void editorOpensShownPicture();
    void editorButtonFollowsClickedPhoto();
    void bindingFollowsReport();
    void scaledWidths_data();
    void scaledWidths();
    void fitColumnsFillTable();
    void closingWritesSizesOnlyOnOk();

private:
    QString file(const QString &name) const { return m_dir->filePath(name); }
    void setModified(const QString &path, const QDateTime &when);
    QList<QStringList> photoRows(int reportId) const;
    int imageRows() const;
    void addPhotos(int count);
    KVXTableView *table() const;

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXImageManagerWidget *m_manager = nullptr;
    // Id of the entry bound in init(), used as the key for the SQL checks. It is not refreshed
    // when a test rebinds the widget.
    int m_reportId = 0;
};

void TstImageManager::init()
{
    CWjSettings settings;
    // Stored settings outlive a test function. closingWritesSizesOnlyOnOk() in particular needs
    // the column key to be absent at its start.
    settings.remove(WjKey::ImageManagerColumns);
    settings.remove(WjKey::ImageManagerRows);
    settings.remove(QStringLiteral("fileDialogPaths"));
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    m_manager = new KVXImageManagerWidget(PhotoCategoryDeficiency, nullptr);
    // Connected before newDocument() runs, so a signal sent while the document is being created
    // already reaches the widget.
    connect(m_document, &KVXDocument::documentOpened, m_manager,
            &KVXImageManagerWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_manager,
            &KVXImageManagerWidget::slotDocumentClosed);
    KVX_VERIFY_OK(m_document->newDocument());
    // There is no entry list in this test, so its row change is passed on by hand. Row 0 is the
    // entry a new document starts with.
    m_manager->slot_entryWidget_currentRowChanged(0);
    m_reportId = m_manager->reportId();
    QVERIFY(m_reportId > 0);
    // Clears whatever creating and binding have marked, so that a later isMarked() speaks only for
    // what the test itself did.
    clearDocumentModified();
}

void TstImageManager::cleanup()
{
    // The widget goes first, while the document whose models it shows still exists. Its
    // connections end with it, so closing the document no longer calls into it.
    delete m_manager;
    KvxTest::closeDocument(m_dir, m_document);
}

KVXTableView *TstImageManager::table() const
{
    return m_manager->findChild<KVXTableView *>(QStringLiteral("tableViewImages"));
}

void TstImageManager::setModified(const QString &path, const QDateTime &when)
{
    struct utimbuf times;
    // Sets access and modification time alike, in whole seconds; milliseconds of the given time
    // are lost. encodeName() turns the path into the bytes the system call expects, which matters
    // for folders such as "Mängel".
    times.actime = times.modtime = when.toSecsSinceEpoch();
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
}

QList<QStringList> TstImageManager::photoRows(int reportId) const
{
    QSqlQuery query(*KVXDocument::database());
    // The tests rely on this column order: 0 caption, 1 date, 2 pos, 3 comment, 4 type, 5
    // photo_image_id. Only rows of type 2 are read, so photos of another type would not show up in
    // any count.
    query.prepare(QStringLiteral("SELECT caption, date, pos, comment, type, photo_image_id FROM "
                                 "entry_photo WHERE entry_id = :id AND type = 2 ORDER BY pos"));
    query.bindValue(QStringLiteral(":id"), reportId);
    query.exec();
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < 6; ++i)
            row << query.value(i).toString();
        rows << row;
    }
    return rows;
}

// Counts the stored pictures of the whole document, not of one report. A failed query gives -1,
// which cannot be mistaken for an empty table.
int TstImageManager::imageRows() const
{
    QSqlQuery query(QStringLiteral("SELECT count(*) FROM image"), *KVXDocument::database());
    return query.next() ? query.value(0).toInt() : -1;
}

void TstImageManager::addPhotos(int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        // The width grows with i: p1.png is 41 by 30 and p2.png is 42 by 30, so no two pictures
        // have the same size.
        paths << file(QStringLiteral("p%1.png").arg(i));
        QVERIFY(writePicture(paths.last(), QSize(40 + i, 30), "PNG"));
    }
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(paths);
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddImages"))->click();
    // Compares with all photos of the report, not just the new ones, so the helper may only be
    // called while the report has none. A failed check here returns from the helper only; the
    // calling test goes on, already counted as failed.
    QCOMPARE(photoRows(m_reportId).size(), count);
}

void TstImageManager::captureDate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("exif"); // empty: none
    QTest::addColumn<QDateTime>("expected");

    const QDateTime taken(QDate(2011, 5, 3), QTime(14, 22, 10));
    QTest::newRow("camera JPEG") << "x.jpg" << QByteArray("2011:05:03 14:22:10") << taken;
    QTest::newRow("non-ASCII folder keeps the date")
        << "Mängel/ä.jpg" << QByteArray("2011:05:03 14:22:10") << taken;
    QTest::newRow("no EXIF block") << "plain.jpg" << QByteArray() << QDateTime();
    // The same moment as in the first row, but with dashes instead of colons between the date
    // parts. The text is present and still has to give no date.
    QTest::newRow("date that does not parse")
        << "bad.jpg" << QByteArray("2011-05-03 14:22:10") << QDateTime();
    QTest::newRow("PNG") << "y.png" << QByteArray() << QDateTime();
}

void TstImageManager::captureDate()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, exif);
    QFETCH(QDateTime, expected);
    const QString path = file(name);
    // Needed for the row whose name contains a folder. For the other rows the folder is already
    // there, and mkpath() accepts that.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The exif column is used for JPEG files only; a PNG is written without it.
    if (name.endsWith(QLatin1String(".png")))
        QVERIFY(writePicture(path, QSize(20, 10), "PNG"));
    else
        QVERIFY(writeJpeg(path, QSize(20, 10), exif));
    // Without a readable capture date the result must be an invalid QDateTime, not the date of the
    // file. Falling back to the file date is a matter for adding photos, as the next test shows.
    QCOMPARE(KVXImageManagerWidget::captureDateTime(path), expected);
}

void TstImageManager::addFilesTakesExifOrFileDate()
{
    QDir().mkpath(file(QStringLiteral("Mängel")));
    const QString jpeg = file(QStringLiteral("Mängel/x.jpg"));
    const QString png = file(QStringLiteral("Mängel/y.png"));
    QVERIFY(writeJpeg(jpeg, QSize(64, 48), "2011:05:03 14:22:10"));
    QVERIFY(writePicture(png, QSize(48, 64), "PNG"));
    const QDateTime fileDate(QDate(2019, 8, 17), QTime(9, 30));
    // Only the PNG gets an old file date. The JPEG keeps the time at which it was just written, so
    // the 2011 date expected for it can come from nowhere but its EXIF block.
    setModified(png, fileDate);

    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(QStringList { jpeg, png });
    KVXMessage::Recorder boxes;
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddImages"))->click();

    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Fotos auswählen"));
    QCOMPARE(dialogs.requests().first().filter,
             QStringLiteral("Fotos (*.png *.jpg  *.jpeg *.bmp *.gif *.tif *.tiff)"));
    QVERIFY(boxes.requests().isEmpty());
    const QList<QStringList> rows = photoRows(m_reportId);
    QCOMPARE(rows.size(), 2);
    // mid(0, 5) leaves out the picture id, which is not known beforehand. The date is stored
    // without its time, so 14:22:10 is gone, and pos counts from 1.
    QCOMPARE(rows.at(0).mid(0, 5), QStringList({ "x.jpg", "2011-05-03", "1", "", "2" }));
    QCOMPARE(rows.at(1).mid(0, 5),
             QStringList({ "y.png", fileDate.date().toString(Qt::ISODate), "2", "", "2" }));
    QVERIFY(KVXDocumentModified::isMarked());
    // The first added photo is current and shown.
    QCOMPARE(table()->currentIndex().row(), 0);
    QCOMPARE(m_manager->shownImageId(), rows.at(0).at(5).toInt());
    QVERIFY(m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonStartPhotoEditor"))
                ->isEnabled());

    // More photos continue the order.
    dialogs.queueAnswer(QStringList { png });
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddImages"))->click();
    QCOMPARE(photoRows(m_reportId).last().at(2), QStringLiteral("3"));
    QCOMPARE(table()->currentIndex().row(), 2);
}

void TstImageManager::addFolderSortsAndRefusesNonPictures()
{
    const QString folder = file(QStringLiteral("Baustelle"));
    QDir().mkpath(folder);
    QVERIFY(writeJpeg(folder + "/a.jpg", QSize(20, 20), QByteArray()));
    QVERIFY(writeJpeg(folder + "/B.jpg", QSize(20, 20), QByteArray()));
    QVERIFY(writeJpeg(folder + "/x.JPG", QSize(20, 20), QByteArray()));
    // This file has a picture's suffix but no picture in it, so it is found in the folder and
    // fails only when it is loaded. notes.txt below must not become a photo either.
    QFile text(folder + "/z.jpg");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Kein Bild, nur Text.\n");
    text.close();
    QFile notes(folder + "/notes.txt");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(folder);
    KVXMessage::Recorder boxes;
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddFolder"))->click();

    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Fotos-Ordner wählen"));
    QStringList captions;
    for (const QStringList &row : photoRows(m_reportId))
        captions << row.first();
    // Upper case sorts before lower case, so "B.jpg" comes before "a.jpg". "x.JPG" shows that the
    // suffix is matched whatever its case.
    QCOMPARE(captions, QStringList({ "B.jpg", "a.jpg", "x.JPG" }));
    // The refused file must not leave a picture behind: three photos, three rows in image.
    QCOMPARE(imageRows(), 3);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    QVERIFY2(boxes.lastText().contains(QLatin1String("z.jpg")), qPrintable(boxes.lastText()));
    QVERIFY(!boxes.lastText().contains(QLatin1String("a.jpg")));
    QVERIFY(KVXDocumentModified::isMarked());

    // A cancelled folder dialog adds nothing.
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddFolder"))->click();
    QCOMPARE(photoRows(m_reportId).size(), 3);
}

// A camera card written on another system holds a "._" companion beside
// each photo; such hidden files are neither tried nor reported. A small
// photo is stored at its own size.
void TstImageManager::addFolderSkipsHiddenFiles()
{
    const QString folder = file(QStringLiteral("Karte"));
    QDir().mkpath(folder);
    QVERIFY(writeJpeg(folder + "/IMG_0001.JPG", QSize(120, 80), QByteArray()));
    QVERIFY(writeJpeg(folder + "/.versteckt.jpg", QSize(20, 20), QByteArray()));
    QFile companion(folder + "/._IMG_0001.JPG");
    QVERIFY(companion.open(QIODevice::WriteOnly));
    static const char appleDouble[] = "\x00\x05\x16\x07Mac OS X        ";
    // The data starts with a zero byte, at which a QByteArray made without a length would end. The
    // length is therefore given, less one for the terminating zero of the literal.
    companion.write(QByteArray(appleDouble, int(sizeof appleDouble) - 1));
    companion.close();

    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(folder);
    KVXMessage::Recorder boxes;
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddFolder"))->click();

    QVERIFY2(boxes.requests().isEmpty(), qPrintable(boxes.lastText()));
    const QList<QStringList> rows = photoRows(m_reportId);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().first(), QStringLiteral("IMG_0001.JPG"));
    QSqlQuery query(*KVXDocument::database());
    // Needs no WHERE clause, since the folder gives exactly one picture; the last check confirms
    // that no second row follows.
    QVERIFY(query.exec(QStringLiteral("SELECT image_width, image_height FROM image")));
    QVERIFY(query.next());
    QCOMPARE(QSize(query.value(0).toInt(), query.value(1).toInt()), QSize(120, 80));
    QVERIFY(!query.next());
}

void TstImageManager::removeSelected_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("remaining");

    // Rows count from 0, so 1 and 3 stand for p2.png and p4.png. p2.png is the one whose picture a
    // second report also uses.
    QTest::newRow("two of five, the second shares its picture")
        << QList<int> { 1, 3 } << int(QMessageBox::Ok)
        << "Sie haben 2 Bilder zum Löschen ausgewählt.\nSollen diese Bilder tatsächlich "
           "gelöscht werden?"
        << QStringList { "p1.png", "p3.png", "p5.png" };
    QTest::newRow("one, cancelled")
        << QList<int> { 0 } << int(QMessageBox::Abort)
        << "Sie haben 1 Bild zum Löschen ausgewählt.\nSoll dieses Bild tatsächlich gelöscht "
           "werden?"
        << QStringList { "p1.png", "p2.png", "p3.png", "p4.png", "p5.png" };
    QTest::newRow("the first") << QList<int> { 0 } << int(QMessageBox::Ok)
                               << "Sie haben 1 Bild zum Löschen ausgewählt.\nSoll dieses Bild "
                                  "tatsächlich gelöscht werden?"
                               << QStringList { "p2.png", "p3.png", "p4.png", "p5.png" };
}

void TstImageManager::removeSelected()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, remaining);

    addPhotos(5);
    // Another report shows the picture of the second photo as well.
    const int shared = photoRows(m_reportId).at(1).at(5).toInt();
    const int unshared = photoRows(m_reportId).at(3).at(5).toInt();
    QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    // The new entry has to be written before its id can be read. It is row 1 of the entry model,
    // after the entry the document started with.
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int otherReport = m_document->modelEntryAll()->fieldData(1, QStringLiteral("id")).toInt();
    QVERIFY(!KvxTest::shown(
        m_document->appendEntryPhoto1(otherReport, QDate(2020, 1, 1), "geteilt", shared)));
    QVERIFY(m_document->modelEntryPhoto1(otherReport)->submitAll());
    // Adding the photos has marked the document. Without this, the cancelled case could not show
    // that it leaves the mark alone.
    clearDocumentModified();

    // Setting the current row may select it too, so the selection is emptied and rebuilt from
    // exactly the wanted rows. clearSelection() leaves the current row where it is.
    table()->setCurrentRow(selected.last());
    table()->clearSelection();
    for (int row : selected)
        table()->selectionModel()->select(table()->model()->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonRemoveImages"))->click();

    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Bild löschen"));
    QCOMPARE(boxes.requests().first().text, question);
    QCOMPARE(boxes.requests().first().buttons, QMessageBox::Ok | QMessageBox::Abort);
    const QList<QStringList> rows = photoRows(m_reportId);
    QStringList captions;
    QStringList positions;
    for (const QStringList &row : rows) {
        captions << row.at(0);
        positions << row.at(2);
    }
    QCOMPARE(captions, remaining);
    // Positions must be closed up after a removal: with p2.png and p4.png gone, the three left
    // have 1, 2 and 3 instead of 1, 3 and 5.
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(positions.at(i), QString::number(i + 1));
    QCOMPARE(KVXDocumentModified::isMarked(), answer == int(QMessageBox::Ok));

    // Asks the database itself, so the answer does not depend on what a model still holds in
    // memory.
    auto imageExists = [](int id) {
        QSqlQuery query(*KVXDocument::database());
        query.prepare(QStringLiteral("SELECT count(*) FROM image WHERE id = :id"));
        query.bindValue(QStringLiteral(":id"), id);
        return query.exec() && query.next() && query.value(0).toInt() == 1;
    };
    // The shared picture stays in every case, because the other report's photo still refers to it.
    // The unshared one goes only when row 3 was selected and the question was answered with Ok,
    // which is the first data row alone.
    QVERIFY(imageExists(shared));
    QCOMPARE(imageExists(unshared), !selected.contains(3) || answer != int(QMessageBox::Ok));
    // The new current row is a row of the table.
    if (answer == int(QMessageBox::Ok)) {
        const int current = table()->currentIndex().row();
        QVERIFY(current >= 0 && current < rows.size());
    }
}

void TstImageManager::pictureThatCannotGoIsSaid_data()
{
    QTest::addColumn<bool>("revert");
    QTest::newRow("photo removed") << false;
    QTest::newRow("added photos taken back") << true;
}

// A picture the file refuses to delete stays in it unused; the user is told
// once, and the rest of the work goes on.
void TstImageManager::pictureThatCannotGoIsSaid()
{
    QFETCH(bool, revert);
    addPhotos(2);
    const int pictures = imageRows();
    QSqlQuery keep(*KVXDocument::database());
    // A temporary trigger belongs to the connection and is not written to the file, so it has to
    // be created on the connection the document uses. ABORT undoes just the failing DELETE and
    // leaves an open transaction running; its text must turn up in the message.
    QVERIFY2(keep.exec(QStringLiteral("CREATE TEMP TRIGGER keep_pictures BEFORE DELETE ON image "
                                      "BEGIN SELECT RAISE(ABORT, 'Bild gesperrt'); END")),
             qPrintable(keep.lastError().text()));
    KVXMessage::Recorder boxes(QMessageBox::Ok);

    if (revert) {
        m_manager->actionRevert();
    } else {
        table()->setCurrentRow(0);
        table()->clearSelection();
        table()->selectionModel()->select(table()->model()->index(0, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonRemoveImages"))->click();
        QCOMPARE(photoRows(m_reportId).size(), 1);
    }

    // Dropped ahead of the checks below, because a failed check returns at once and would leave
    // the trigger in place for cleanup().
    QVERIFY(keep.exec(QStringLiteral("DROP TRIGGER temp.keep_pictures")));
    // Removing asks first and then reports the error, which makes two boxes. Reverting does not
    // ask, and reports once although two pictures stay. The error is the last box either way.
    QCOMPARE(boxes.requests().size(), revert ? 1 : 2);
    const KVXMessage::Request &said = boxes.requests().last();
    QCOMPARE(said.icon, QMessageBox::Critical);
    QCOMPARE(said.title, QStringLiteral("Datenbankfehler"));
    QVERIFY2(said.text.startsWith(QStringLiteral("Ein Bild konnte nicht aus dem Dokument "
                                                 "gelöscht werden."))
                 && said.text.contains(QStringLiteral("Bild gesperrt")),
             qPrintable(said.text));
    // The photo row is gone, yet the number of stored pictures is unchanged.
    QCOMPARE(imageRows(), pictures);
}

void TstImageManager::removeAllOnEmptyCategory()
{
    // The question is asked and the document marked even when the report has no photos.
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonRemoveAll"))->click();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("Sollen tatsächlich ALLE Bilder gelöscht werden?"));
    QVERIFY(KVXDocumentModified::isMarked());

    addPhotos(3);
    const int before = imageRows();
    boxes.setAnswer(QMessageBox::Abort);
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonRemoveAll"))->click();
    QCOMPARE(photoRows(m_reportId).size(), 3);
    boxes.setAnswer(QMessageBox::Ok);
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonRemoveAll"))->click();
    QVERIFY(photoRows(m_reportId).isEmpty());
    // No other report uses these pictures, so each one goes together with its photo.
    QCOMPARE(imageRows(), before - 3);
}

void TstImageManager::dropReordersAndMarksModified()
{
    addPhotos(4);
    clearDocumentModified();
    QAbstractItemModel *view = table()->model();
    // Checks the model's signals and indexes while the drop runs and turns a breach into a failure
    // of this test.
    QAbstractItemModelTester tester(view, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The caller owns the returned mime data, hence the delete after the drop.
    QMimeData *data = view->mimeData({ view->index(0, 5) });
    QVERIFY(data);
    // Row and column -1 with a valid parent mean a drop directly on that item, here the fourth
    // photo, rather than between two rows.
    QVERIFY(view->dropMimeData(data, Qt::MoveAction, -1, -1, view->index(3, 5)));
    delete data;
    QStringList captions;
    for (const QStringList &row : photoRows(m_reportId))
        captions << row.first();
    QCOMPARE(captions.size(), 4);
    // Only demands that p1.png has left the first place; where exactly it lands is left open.
    QVERIFY(captions.first() != QLatin1String("p1.png"));
    QVERIFY(KVXDocumentModified::isMarked());
    // The moved photo is selected and shown.
    const QModelIndexList selected = table()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    // The column number comes from the photo model but is used on the table's model, so both must
    // number their columns alike.
    QCOMPARE(view->index(selected.first().row(), m_manager->photoModel()->fieldIndex("caption"))
                 .data()
                 .toString(),
             QStringLiteral("p1.png"));
    QVERIFY(m_manager->shownImageId() > 0);
}

void TstImageManager::hintOrPictureOnShow()
{
    addPhotos(3);
    auto *editorButton
        = m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonStartPhotoEditor"));
    // Without a row chosen beforehand the manager opens with the hint, even though the report has
    // photos.
    m_manager->show();
    QVERIFY(m_manager->hintShown());
    QVERIFY(!editorButton->isEnabled());
    m_manager->hide();

    // The choice holds for the next show only: the third show below, made without a new call, is
    // back at the hint.
    m_manager->setSelectedRow(2);
    m_manager->show();
    QVERIFY(!m_manager->hintShown());
    QCOMPARE(table()->currentIndex().row(), 2);
    QCOMPARE(m_manager->shownImageId(), photoRows(m_reportId).at(2).at(5).toInt());
    QVERIFY(editorButton->isEnabled());
    m_manager->hide();

    m_manager->show();
    QVERIFY(m_manager->hintShown());
    QVERIFY(!editorButton->isEnabled());
    m_manager->hide();
}

void TstImageManager::editorOpensShownPicture()
{
    addPhotos(2);
    auto *editorButton
        = m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonStartPhotoEditor"));
    table()->setCurrentRow(1);
    const int shown = m_manager->shownImageId();
    QCOMPARE(shown, photoRows(m_reportId).at(1).at(5).toInt());
    QVERIFY(editorButton->isEnabled());

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    QSize editedSize;
    // Has to be set up before the click, which does not return until the modal editor is closed.
    // For the same reason editedSize can be captured by reference.
    KvxTest::whenModal<KVXImageEditorWidget>([&editedSize](KVXImageEditorWidget *editor) {
        editedSize = editor->pixmap().size();
        editor->on_pushButtonOk_clicked();
    });
    editorButton->click();
    // A default QSize is -1 by -1, so this also fails if the editor never opened.
    QCOMPARE(editedSize, m_document->imagePixmap(shown).size());
    // The stored picture is shown again; the photo row is the same.
    QCOMPARE(m_manager->editorImageId(), shown);
    QVERIFY(editorButton->isEnabled());
    QCOMPARE(photoRows(m_reportId).at(1).at(5).toInt(), shown);
}

// After a click on the empty part of the list, a click on the first row shows
// its picture, and the editor button opens it.
void TstImageManager::editorButtonFollowsClickedPhoto()
{
    addPhotos(3);
    auto *editorButton
        = m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonStartPhotoEditor"));
    m_manager->resize(900, 600);
    m_manager->show();
    // Row rectangles and mouse clicks are only dependable once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    QVERIFY(m_manager->hintShown());
    QVERIFY(!editorButton->isEnabled());

    QWidget *viewport = table()->viewport();
    // A hidden column has an empty rectangle and no point to click, so the first visible one is
    // used.
    int shown = 0;
    while (table()->isColumnHidden(shown))
        ++shown;
    const QRect first = table()->visualRect(table()->model()->index(0, shown));
    const QRect last = table()->visualRect(table()->model()->index(2, shown));
    QVERIFY(!first.isEmpty());
    // Halfway between the last row and the lower edge: with the row ending at 100 and a height of
    // 400, y is 250. The check that follows fails if the window is too low to leave any space
    // there.
    const QPoint empty(viewport->width() / 2,
                       last.bottom() + (viewport->height() - last.bottom()) / 2);
    QVERIFY(empty.y() > last.bottom() && empty.y() < viewport->height());
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, empty);
    // If row 0 is already current, this click changes no current row, so the widget must not
    // depend on that change alone to show the picture.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, first.center());

    QCOMPARE(table()->currentIndex().row(), 0);
    QVERIFY(table()->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(m_manager->shownImageId(), photoRows(m_reportId).at(0).at(5).toInt());
    QVERIFY(!m_manager->hintShown());
    QVERIFY(editorButton->isEnabled());
    QCOMPARE(m_manager->editorImageId(), m_manager->shownImageId());
    m_manager->hide();
}

void TstImageManager::bindingFollowsReport()
{
    QVERIFY(m_manager->isEnabled());
    const QStringList headers { "Titel", "Kommentar", "Datum", "Firma" };
    // Only visible columns are gathered. Their number and titles are checked, but not their order.
    QStringList shown;
    for (int column = 0; column < table()->model()->columnCount(); ++column) {
        if (!table()->isColumnHidden(column))
            shown << table()->model()->headerData(column, Qt::Horizontal).toString();
    }
    QCOMPARE(shown.size(), 4);
    for (const QString &header : headers)
        QVERIFY2(shown.contains(header), qPrintable(shown.join(",")));

    // Row -1 means no entry: the widget is disabled, the report id is 0 and the table has no model
    // at all.
    m_manager->slot_entryWidget_currentRowChanged(-1);
    QVERIFY(!m_manager->isEnabled());
    QCOMPARE(m_manager->reportId(), 0);
    QVERIFY(!table()->model());

    m_manager->slot_entryWidget_currentRowChanged(0);
    QVERIFY(m_manager->isEnabled());
    // No photo was touched; switching the entry is enough to mark the document.
    QVERIFY(KVXDocumentModified::isMarked());
    KvxTest::shown(m_document->close());
    QVERIFY(!m_manager->isEnabled());
    QVERIFY(!m_manager->photoModel());
    // Gives cleanup() an open document again, as it finds after the other tests.
    KVX_VERIFY_OK(m_document->newDocument());
}

void TstImageManager::scaledWidths_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("free");
    QTest::addColumn<QList<int>>("expected");

    // The widths add up to 300 and 450 are free, so each grows by 1.5, from 100 to 150. A width of
    // 0 stays 0, which keeps a hidden column out of the sharing.
    QTest::newRow("hidden first column")
        << QList<int> { 0, 100, 100, 100 } << 4 << 450 << QList<int> { 0, 150, 150, 150 };
    // Each share is 33.3 and becomes 33. The sum is 99; the pixel left over is not handed out.
    QTest::newRow("rounded half up")
        << QList<int> { 1, 1, 1 } << 3 << 100 << QList<int> { 33, 33, 33 };
    // The shares are 2.5 and 7.5 and both go up, so the sum of 11 is one more than the free width.
    QTest::newRow("0.5 goes up") << QList<int> { 1, 3 } << 2 << 10 << QList<int> { 3, 8 };
    // Just the first two columns are added up and doubled; the third is passed through as it was.
    QTest::newRow("only the first m")
        << QList<int> { 50, 50, 70 } << 2 << 200 << QList<int> { 100, 100, 70 };
    // A sum of 0 offers nothing to divide by, so the widths come back unchanged.
    QTest::newRow("all zero stays") << QList<int> { 0, 0 } << 2 << 300 << QList<int> { 0, 0 };
}

void TstImageManager::scaledWidths()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, m);
    QFETCH(int, free);
    QFETCH(QList<int>, expected);
    QCOMPARE(KVXImageManagerWidget::scaledWidths(widths, m, free), expected);
}

void TstImageManager::fitColumnsFillTable()
{
    m_manager->resize(900, 500);
    m_manager->show();
    // The scroll bar's width is taken off whether or not it is showing, so the columns leave room
    // for it.
    const int free = table()->width()
        - (table()->verticalScrollBar()->width() + table()->verticalHeader()->width() + 2);
    int sum = 0;
    for (int column = 0; column < table()->model()->columnCount(); ++column)
        sum += table()->isColumnHidden(column) ? 0 : table()->columnWidth(column);
    // Each column is rounded on its own and can be off by half a pixel. With four visible columns
    // that makes up to 2.
    QVERIFY2(qAbs(sum - free) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(sum).arg(free)));
    // The widget is still open here, so the columns have to follow the new width by themselves.
    m_manager->resize(1000, 500);
    const int wider = table()->width()
        - (table()->verticalScrollBar()->width() + table()->verticalHeader()->width() + 2);
    sum = 0;
    for (int column = 0; column < table()->model()->columnCount(); ++column)
        sum += table()->isColumnHidden(column) ? 0 : table()->columnWidth(column);
    QVERIFY2(qAbs(sum - wider) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(sum).arg(wider)));
    m_manager->hide();
}

void TstImageManager::closingWritesSizesOnlyOnOk()
{
    addPhotos(2);
    CWjSettings settings;
    m_manager->show();
    // Neither closing the window nor rejecting it may store anything; init() removed the key, so
    // its mere presence would show a write.
    m_manager->close();
    QVERIFY(!settings.contains(WjKey::ImageManagerColumns));

    m_manager->show();
    m_manager->reject();
    QVERIFY(!settings.contains(WjKey::ImageManagerColumns));

    m_manager->show();
    // addPhotos() has marked the document, so the mark is cleared to show that Ok sets it by
    // itself.
    clearDocumentModified();
    m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    QVERIFY(!m_manager->isVisible());
    QVERIFY(KVXDocumentModified::isMarked());
    // Brings this settings object up to date with what the widget has written through its own.
    settings.sync();
    const QStringList widths = settings.value(WjKey::ImageManagerColumns).toStringList();
    // One width is stored for each column of the model, hidden ones included, and one height for
    // each of the two photos.
    QCOMPARE(widths.size(), table()->model()->columnCount());
    QCOMPARE(settings.value(WjKey::ImageManagerRows).toStringList().size(), 2);
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included at
// the end of that same file.
KVX_TEST_MAIN(TstImageManager, KvxTest::DocumentApp)
#include "tst_imagemanager.moc"
