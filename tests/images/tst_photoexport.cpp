// The photo export: generated names, the single export through the save
// dialog, the export of several into a folder with the overwrite question,
// and failures that must not stop the rest.
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvxfileexistsdialog.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "images/kvximageexport.h"
#include "images/kvximagefileformatdialog.h"
#include "images/kvximagemanagerwidget.h"
#include "photofixtures.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxtableview.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QImageReader>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace PhotoFixtures;

// Drives the image manager widget through its own buttons, against a document saved in a temporary
// folder, and checks the files, message boxes and dialog requests that result. A typical test adds
// generated pictures, selects table rows, prepares the answers to the coming dialogs and then
// clicks the export button. The answers must be in place before the click, because the export runs
// its modal dialogs inside it. File and message dialogs are answered by recorder objects local to
// a test, the format and file-exists dialogs by callbacks. Document, manager and folder are made
// anew for each test function and data row, so no test sees another's photos.
class TstPhotoExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileName_data();
    void fileName();
    void nothingSelected();
    void singleExport();
    void severalIntoFolder_data();
    void severalIntoFolder();
    void existingFiles_data();
    void existingFiles();
    void oneUnwritableOfThree();

private:
    // Builds a path inside the temporary folder; nothing is created there.
    QString file(const QString &name) const { return m_dir->filePath(name); }
    void addPhotos(int count);
    void selectRows(const QList<int> &rows);
    QString exportName(int row) const;
    static void answerFormat(const char *radio, bool ok);
    static void answerExisting(bool replace, bool forAll, int times);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXImageManagerWidget *m_manager = nullptr;
};

void TstPhotoExport::init()
{
    // Without a remembered folder the save dialog starts beside the document, which singleExport()
    // relies on.
    CWjSettings().remove(WjKey::ImageExportPath);
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    m_manager = new KVXImageManagerWidget(PhotoCategoryDeficiency, nullptr);
    // Connected before newDocument(), so that the manager already listens when the document opens.
    connect(m_document, &KVXDocument::documentOpened, m_manager,
            &KVXImageManagerWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_manager,
            &KVXImageManagerWidget::slotDocumentClosed);
    KVX_VERIFY_OK(m_document->newDocument());
    // The file name matters: exported names begin with its base name, "Schule".
    QVERIFY(!KvxTest::shown(m_document->save(file(QStringLiteral("Schule.wj2")))));
    // Makes the first report current; the check below ensures that the manager has a report for
    // the photos to belong to.
    m_manager->slot_entryWidget_currentRowChanged(0);
    QVERIFY(m_manager->reportId() > 0);
}

void TstPhotoExport::cleanup()
{
    // The manager goes first, while the document it is connected to still exists.
    delete m_manager;
    KvxTest::closeDocument(m_dir, m_document);
}

// Writes the pictures to disk and adds them through the manager's own button. The recorder is
// local, so this file dialog does not show up in the requests a test counts later.
void TstPhotoExport::addPhotos(int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        paths << file(QStringLiteral("in%1.png").arg(i));
        // Each picture gets its own width, so a test can tell which one was exported: in1.png is
        // 31 x 20, in2.png is 32 x 20.
        QVERIFY(writePicture(paths.last(), QSize(30 + i, 20), "PNG"));
    }
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(paths);
    m_manager->findChild<QToolButton *>(QStringLiteral("toolButtonAddImages"))->click();
}

// Replaces the selection by the given rows; an empty list leaves nothing selected. Select adds to
// what is already selected, hence the clearing first, and Rows widens the one index to its whole
// row.
void TstPhotoExport::selectRows(const QList<int> &rows)
{
    auto *table = m_manager->findChild<KVXTableView *>(QStringLiteral("tableViewImages"));
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 5),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Asks the manager for the name it would generate, without a suffix; callers append their own. The
// folder tests thus check where files land, while fileName() pins down how the name is built.
QString TstPhotoExport::exportName(int row) const
{
    return m_manager->exportFileName(m_document->filepath(), row);
}

// Prepares the answer to the format dialog and must be called before the export is started. A null
// radio leaves the preselected format, which the tests below expect to be PNG. The pointer is
// captured, not the text, so the characters must live until the dialog has been answered.
void TstPhotoExport::answerFormat(const char *radio, bool ok)
{
    KvxTest::whenModal<KVXImageFileFormatDialog>([radio, ok](KVXImageFileFormatDialog *dialog) {
        if (radio)
            dialog->findChild<QRadioButton *>(QString::fromLatin1(radio))->setChecked(true);
        if (ok)
            dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
        else
            dialog->reject();
    });
}

// Prepares answers for the given number of file-exists dialogs, all answered alike. Each callback
// arms the next one: with times 2 the first dialog arms an answer with times 1, and that one calls
// with 0, which ends the chain.
void TstPhotoExport::answerExisting(bool replace, bool forAll, int times)
{
    if (times <= 0)
        return;
    KvxTest::whenModal<KVXFileExistsDialog>([replace, forAll, times](KVXFileExistsDialog *dialog) {
        dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxForAll"))->setChecked(forAll);
        // Has to come before the click, since the click lets the export go on to the next existing
        // file and its dialog.
        answerExisting(replace, forAll, times - 1);
        dialog
            ->findChild<QPushButton *>(replace ? QStringLiteral("pushButtonReplaceFile")
                                               : QStringLiteral("pushButtonKeepFile"))
            ->click();
    });
}

void TstPhotoExport::fileName_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");

    // The id is padded with zeros to four digits: 42 becomes 0042. The letter directly after the
    // digits of the number stays.
    QTest::newRow("the example") << "/tmp/Schule.wj2"
                                 << "012a" << 2 << 42 << "Schule_Bericht_012a_Mängel_0042";
    QTest::newRow("plain number") << "/x/Bau.wj2"
                                  << "012" << 1 << 7 << "Bau_Bericht_012_Leistungsstand_0007";
    // Only one letter is kept after the digits, so 012ab becomes 012a. An id longer than four
    // digits is written in full.
    QTest::newRow("two letters cut to one")
        << "/x/Bau.wj2"
        << "012ab" << 3 << 12345 << "Bau_Bericht_012a_Behinderungen_12345";
    // The number ends at the blank, so the word after it does not reach the file name.
    QTest::newRow("blank after the digits")
        << "/x/Bau.wj2"
        << "007 Nachtrag" << 4 << 1 << "Bau_Bericht_007_Baumaßnahmen_0001";
    // Without a document name its separator goes too: the result starts with "Bericht", not with
    // an underscore.
    QTest::newRow("no document name") << ""
                                      << "3" << 5 << 9 << "Bericht_3_Baustoffe_0009";
    // The slash becomes an underscore, so the dots that remain are part of a plain file name and
    // no longer a path.
    QTest::newRow("number that climbs out") << "/x/Bau.wj2"
                                            << "../x" << 2 << 1 << "Bau_Bericht_.._x_Mängel_0001";
    // The nine characters between A and 1, the tab included, become one underscore each. Of
    // a.b.wj2 only the last suffix is dropped.
    QTest::newRow("characters files cannot hold")
        << "/x/a.b.wj2"
        << "A:*?\"<>|\\\t1" << 2 << 1 << "a.b_Bericht_A_________1_Mängel_0001";
}

void TstPhotoExport::fileName()
{
    QFETCH(QString, document);
    QFETCH(QString, number);
    QFETCH(int, category);
    QFETCH(int, id);
    QFETCH(QString, expected);
    QCOMPARE(
        KVXImageExport::fileName(document, number, static_cast<KVXPhotoCategory>(category), id),
        expected);
}

// An empty selection is reported by a warning before any file dialog opens.
void TstPhotoExport::nothingSelected()
{
    addPhotos(2);
    selectRows({});
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXFileDialog::Recorder dialogs;
    m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"))->click();
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Warning);
    QCOMPARE(boxes.lastText(), QStringLiteral("Sie haben kein Bild ausgewählt!"));
    QVERIFY(dialogs.requests().isEmpty());
}

void TstPhotoExport::singleExport()
{
    addPhotos(2);
    // Row 1 is the second picture, 32 x 20, which is the size expected after the replacement
    // below.
    selectRows({ 1 });
    const QString name = exportName(1);
    QVERIFY(name.startsWith(QLatin1String("Schule_Bericht_")));
    QVERIFY(name.contains(QStringLiteral("_Mängel_")));

    const QString out = file(QStringLiteral("Ausgabe"));
    QDir().mkpath(out);
    // Cancel declines the first question about replacing, so the first click must change nothing.
    KVXMessage::Recorder boxes(QMessageBox::Cancel);
    KVXFileDialog::Recorder dialogs;
    // x.jpg with the PNG filter becomes x.jpg.png; a file of that name is asked about.
    QVERIFY(writePicture(out + "/x.jpg.png", QSize(5, 5), "PNG"));
    dialogs.queueAnswer(out + "/x.jpg");
    auto *button = m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"));
    button->click();
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Bild exportieren"));
    // No folder is remembered yet, so the dialog starts in the document's folder with the
    // generated name.
    QCOMPARE(QDir::fromNativeSeparators(dialogs.requests().first().start),
             m_dir->path() + QLatin1Char('/') + name);
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(),
             QStringLiteral("Die Datei\n%1\nexistiert bereits.\n").arg(out + "/x.jpg.png"));
    QCOMPARE(boxes.requests().first().buttonTexts.value(QMessageBox::Yes),
             QStringLiteral("Datei ersetzen"));
    QCOMPARE(boxes.requests().first().buttonTexts.value(QMessageBox::Cancel),
             QStringLiteral("Abbrechen"));
    // The 5 x 5 placeholder is still there, and the cancelled export has not stored its folder
    // either.
    QCOMPARE(QImageReader(out + "/x.jpg.png").size(), QSize(5, 5));
    QVERIFY(!CWjSettings().contains(WjKey::ImageExportPath));

    // Replacing writes the picture; the folder is remembered for the next export.
    boxes.setAnswer(QMessageBox::Yes);
    // Cleared so that first() means the coming request. The message recorder is not cleared: its
    // count runs on, one from the cancelled and one from the confirmed replacement, which makes
    // the 2 at the end.
    dialogs.clear();
    dialogs.queueAnswer(out + "/x.jpg");
    button->click();
    QCOMPARE(QImageReader(out + "/x.jpg.png").size(), QSize(32, 20)); // as stored: not enlarged
    QCOMPARE(QImageReader(out + "/x.jpg.png").format(), QByteArray("png"));
    QCOMPARE(CWjSettings().value(WjKey::ImageExportPath).toString(), out);

    dialogs.clear();
    dialogs.queueAnswer(out + "/y.png");
    button->click();
    // The start folder now comes from the setting stored by the previous export.
    QCOMPARE(QDir::fromNativeSeparators(dialogs.requests().first().start),
             out + QLatin1Char('/') + name);
    QVERIFY(QFile::exists(out + "/y.png"));
    // A name with the right suffix is not asked about again.
    QCOMPARE(boxes.requests().size(), 2);
}

void TstPhotoExport::severalIntoFolder_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("radio"); // empty: the dialog is closed without OK
    QTest::addColumn<QString>("suffix");
    // The format as QImageReader names it, hence "jpeg" beside ".jpg" and "tiff" beside ".tif".
    QTest::addColumn<QByteArray>("format");

    QTest::newRow("JPG") << "012a"
                         << "radioButtonFormatJPG"
                         << ".jpg" << QByteArray("jpeg");
    QTest::newRow("TIF") << "012a"
                         << "radioButton_FormatTIF"
                         << ".tif" << QByteArray("tiff");
    QTest::newRow("closed without OK: PNG") << "012a"
                                            << ""
                                            << ".png" << QByteArray("png");
    QTest::newRow("number ../x stays inside") << "../x"
                                              << "radioButtonFormatBMP"
                                              << ".bmp" << QByteArray("bmp");
}

void TstPhotoExport::severalIntoFolder()
{
    QFETCH(QString, number);
    QFETCH(QString, radio);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, format);
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    // Set before the export, because the file names are built from the report's number.
    QVERIFY(reports->setFieldData(0, QStringLiteral("number"), number));
    QVERIFY(reports->submitAll());
    addPhotos(3);
    selectRows({ 0, 1, 2 });

    const QString out = file(QStringLiteral("Export"));
    QDir().mkpath(out);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Kept in a local variable because answerFormat() captures only the pointer, which must stay
    // valid until the click below has returned.
    const QByteArray radioName = radio.toLatin1();
    answerFormat(radio.isEmpty() ? nullptr : radioName.constData(), !radio.isEmpty());
    m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"))->click();

    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Export-Ordner wählen"));
    // Exactly three files, so a stray extra file in the folder fails the test as well.
    const QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
    QCOMPARE(written.size(), 3);
    for (int row = 0; row < 3; ++row) {
        const QString path = out + QLatin1Char('/') + exportName(row) + suffix;
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(QImageReader(path).format(), format);
    }
    // Nothing outside the chosen folder.
    QDirIterator all(m_dir->path(), QDir::Files, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        // The input pictures and the document lie in the same temporary folder; only generated
        // names contain this part.
        if (path.contains(QStringLiteral("_Bericht_")))
            QCOMPARE(QFileInfo(path).absolutePath(), out);
    }
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.lastText(), QStringLiteral("3 Bilder wurden exportiert."));
    QCOMPARE(CWjSettings().value(WjKey::ImageExportPath).toString(), out);
}

void TstPhotoExport::existingFiles_data()
{
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("forAll");
    // How many file-exists dialogs the two existing files lead to: one if the answer holds for
    // all, otherwise one for each file.
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("summary");

    // Three photos are selected and two names are taken. Keeping both leaves 3 - 2 = 1 exported
    // picture, replacing both gives 3.
    QTest::newRow("keep, for all") << false << true << 1 << "1 Bilder wurden exportiert.";
    QTest::newRow("keep each") << false << false << 2 << "1 Bilder wurden exportiert.";
    QTest::newRow("replace, for all") << true << true << 1 << "3 Bilder wurden exportiert.";
}

void TstPhotoExport::existingFiles()
{
    QFETCH(bool, replace);
    QFETCH(bool, forAll);
    QFETCH(int, questions);
    QFETCH(QString, summary);
    addPhotos(3);
    selectRows({ 0, 1, 2 });
    const QString out = file(QStringLiteral("Export"));
    QDir().mkpath(out);
    // The two highest rows are written first and exist already.
    for (int row : { 1, 2 })
        QVERIFY(
            writePicture(out + QLatin1Char('/') + exportName(row) + ".png", QSize(3, 3), "PNG"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Accepts the preselected format, so the new files get the same .png names as the ones laid
    // out above.
    answerFormat(nullptr, true);
    int asked = 0;
    for (int i = 0; i < questions; ++i) {
        // Only this first dialog is counted in asked; a second one is answered by
        // answerExisting(), which does not count. That is why asked is compared with 1 in the
        // "keep each" row too.
        KvxTest::whenModal<KVXFileExistsDialog>([&asked, replace, forAll, i,
                                                 questions](KVXFileExistsDialog *dialog) {
            ++asked;
            dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxForAll"))->setChecked(forAll);
            // With two questions, i is 0 here and one more answer is armed, before the click below
            // lets the export continue.
            if (i + 1 < questions)
                answerExisting(replace, forAll, questions - i - 1);
            dialog
                ->findChild<QPushButton *>(replace ? QStringLiteral("pushButtonReplaceFile")
                                                   : QStringLiteral("pushButtonKeepFile"))
                ->click();
        });
        break; // further answers are queued by the first
    }
    m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"))->click();
    QCOMPARE(asked, 1);
    QCOMPARE(boxes.lastText(), summary);
    for (int row : { 1, 2 }) {
        const QSize size = QImageReader(out + QLatin1Char('/') + exportName(row) + ".png").size();
        // No stored photo is 3 x 3, so the size tells whether the old file is still there: it must
        // be after keeping and must not be after replacing.
        QCOMPARE(size == QSize(3, 3), !replace);
    }
    // Row 0 had no file in its way and is written whatever the answers were.
    QVERIFY(QFile::exists(out + QLatin1Char('/') + exportName(0) + ".png"));
}

void TstPhotoExport::oneUnwritableOfThree()
{
    addPhotos(3);
    selectRows({ 0, 1, 2 });
    const QString out = file(QStringLiteral("Export"));
    QDir().mkpath(out);
    // A folder where the second file would go cannot be replaced by a file.
    const QString locked = out + QLatin1Char('/') + exportName(1) + ".png";
    // The inner folder keeps the blocking one from being empty, so it cannot simply be removed as
    // an empty directory.
    QVERIFY(QDir().mkpath(locked + "/inhalt"));
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    answerFormat(nullptr, true);
    // The question is answered with replace, so the export really tries to write there; keeping
    // would skip the file without an error.
    answerExisting(true, false, 1);
    m_manager->findChild<QPushButton *>(QStringLiteral("pushButtonExportImages"))->click();

    // One box for the failed file, then the summary, which counts only what was written: 3 - 1 =
    // 2.
    QCOMPARE(boxes.requests().size(), 2);
    QCOMPARE(boxes.requests().at(0).icon, QMessageBox::Critical);
    QCOMPARE(boxes.requests().at(0).text,
             QStringLiteral("Fehler beim Export der Datei\n%1").arg(locked));
    QCOMPARE(boxes.requests().at(1).text, QStringLiteral("2 Bilder wurden exportiert."));
    // What could not be replaced is as it was.
    QVERIFY(QFileInfo(locked + "/inhalt").isDir());
    // Rows 0 and 2 lie on either side of the failing row, so in either direction one of them is
    // written after the failure.
    QVERIFY(QFile::exists(out + QLatin1Char('/') + exportName(0) + ".png"));
    QVERIFY(QFile::exists(out + QLatin1Char('/') + exportName(2) + ".png"));
}

KVX_TEST_MAIN(TstPhotoExport, KvxTest::DocumentApp)
#include "tst_photoexport.moc"
