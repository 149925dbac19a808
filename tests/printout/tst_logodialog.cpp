// The project logo dialog: reading both logos, picking, removing and
// aligning them, what OK and Cancel leave in tables image and kvx, and the
// logo as the page header of a printout shows it.
#include "core/cwjsettings.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprojectlogodialog.h"
#include "printout/cwjprojectlogopanel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Drives the logo dialog through its own buttons, then reads tables kvx and image by SQL to see
// what it left. Each test gets a new document from init and loses it in cleanup, so it starts
// without a logo. A picture is painted into a file in the document's temporary directory, handed
// to a panel by pick, and stored once the dialog is accepted. Dialogs mostly live in a block of
// their own, so that they are gone before the tables are read or the next dialog loads the stored
// logos. Panel 0 belongs to the logo_ columns of kvx, panel 1 to the logo2_ columns.
class TstLogoDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyDocument();
    void storedSizes_data();
    void storedSizes();
    void unchangedOkKeepsRow();
    void removeThenOkOrCancel_data();
    void removeThenOkOrCancel();
    void replaceDeletesOldRow();
    void failedWriteRollsBack();
    void logoShowsInCompanyList();
    void writesIntoItsOwnDocument();

private:
    QString picture(const QString &name, const QSize &size, const QColor &colour = Qt::red);
    // Picks a file on a panel as the user would through the file dialog.
    static void pick(CWjProjectLogoPanel *panel, const QString &path);
    static QRadioButton *radio(CWjProjectLogoPanel *panel, const char *name);
    static int count(const QString &sql);
    static QString row(const QString &sql);

    // Null until openNewDocument fills it; picture files and the printed PDF go into this
    // directory, so no path may be built before init has run.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstLogoDialog::init()
{
    // The setting outlives a document: the limit of 300 from the last row of storedSizes would
    // otherwise still hold for the tests after it.
    CWjSettings().remove(WjKey::ImageSize);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    // Tests that expect the mark after OK prove something only if it is down when they start.
    clearDocumentModified();
}

void TstLogoDialog::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// Paints one flat colour, so that the logo can be found again by its pixels. The suffix of the
// name picks the file format, and a name used twice in one test overwrites the earlier file.
QString TstLogoDialog::picture(const QString &name, const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_dir->filePath(name);
    image.save(path);
    return path;
}

void TstLogoDialog::pick(CWjProjectLogoPanel *panel, const QString &path)
{
    // Must exist before the click, because it answers the file dialog that the button opens. It
    // lasts for this one pick, so exactly one request is expected however many picks a test makes.
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(path);
    panel->findChild<QPushButton *>(QStringLiteral("appendButton"))->click();
    QCOMPARE(dialogs.requests().size(), 1);
    // A comparison that fails here returns from pick only; the calling test runs on and is still
    // reported as failed.
    QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Logo auswählen"));
}

QRadioButton *TstLogoDialog::radio(CWjProjectLogoPanel *panel, const char *name)
{
    // Gives null when the panel has no button of that name, and callers use the result unchecked,
    // so the names must match those set in the panel.
    return panel->findChild<QRadioButton *>(QString::fromLatin1(name));
}

// Reads the first column of the first row as a number, which serves for ids as well as for counts.
// A query that fails or finds no row gives -1, which no real count or id equals.
int TstLogoDialog::count(const QString &sql)
{
    QSqlQuery query(sql, *KVXDocument::database());
    return query.next() ? query.value(0).toInt() : -1;
}

// Joins the columns of the first row with bars, so that one comparison covers them all: a width of
// 1000 and a height of 500 give "1000|500". No row gives an empty string; further rows are
// ignored.
QString TstLogoDialog::row(const QString &sql)
{
    QSqlQuery query(sql, *KVXDocument::database());
    if (!query.next())
        return QString();
    QStringList values;
    for (int i = 0; i < query.record().count(); ++i)
        values << query.value(i).toString();
    return values.join(QLatin1Char('|'));
}

void TstLogoDialog::emptyDocument()
{
    KVXMessage::Recorder boxes;
    CWjProjectLogoDialog dialog(m_document, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Logo bearbeiten"));
    // An empty panel has image id 0 and still shows left as its alignment.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(dialog.panel(i)->picture.isNull());
        QCOMPARE(dialog.panel(i)->image_id, 0);
        QVERIFY(radio(dialog.panel(i), "leftButton")->isChecked());
    }
    QVERIFY(boxes.requests().isEmpty());
    // Enter cancels.
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("cancelButton"))->isDefault());

    // No radio button is touched here: picking a picture moves the second panel from left to right
    // by itself, and right is stored as 3.
    pick(dialog.panel(1), picture(QStringLiteral("zweites.png"), QSize(80, 40)));
    QVERIFY(radio(dialog.panel(1), "rightButton")->isChecked());
    QCOMPARE(dialog.panel(1)->current_align(), 3);
    // A file that is no picture changes nothing, without a message.
    QFile text(m_dir->filePath(QStringLiteral("kein.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Text");
    // Closing writes the buffered text out, so that the dialog finds the bytes when it reads the
    // file.
    text.close();
    pick(dialog.panel(0), text.fileName());
    QVERIFY(dialog.panel(0)->picture.isNull());
    QVERIFY(boxes.requests().isEmpty());
}

void TstLogoDialog::storedSizes_data()
{
    QTest::addColumn<QSize>("logo");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("stored"); // width|height|thumbnail width|thumbnail height

    // The longer side is brought to the limit and the other follows: 3000 to 1000 is a third, so
    // 1500 becomes 500. The thumbnail's longer side is 240, which makes the other 120.
    QTest::newRow("3000x1500 at 1000") << QSize(3000, 1500) << 1000 << "1000|500|240|120";
    // A logo below the limit is not enlarged, but its thumbnail is: 100 to 240 is a factor of 2.4,
    // so 50 becomes 120.
    QTest::newRow("100x50 kept, thumbnail enlarged") << QSize(100, 50) << 1000 << "100|50|240|120";
    // Here the height is the longer side: 1200 to 300 is a quarter, so the width of 600 becomes
    // 150.
    QTest::newRow("portrait at 300") << QSize(600, 1200) << 300 << "150|300|120|240";
}

void TstLogoDialog::storedSizes()
{
    QFETCH(QSize, logo);
    QFETCH(int, limit);
    QFETCH(QString, stored);
    // Set before the dialog is built, so that the limit holds at whatever moment it is read.
    CWjSettings().setValue(WjKey::ImageSize, limit);
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("logo.png"), logo));
        radio(dialog.panel(0), "centreButton")->setChecked(true);
        dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // The join follows the id kept in kvx, so the sizes are those of the row the project really
    // points to.
    QCOMPARE(row(QStringLiteral("SELECT image_width, image_height, thumbnail_width, "
                                "thumbnail_height FROM image i JOIN kvx k ON "
                                "k.logo_image_id = i.id")),
             stored);
    // The picked file is a PNG; logo and thumbnail are both stored as JPEG.
    QCOMPARE(row(QStringLiteral("SELECT image_ct, thumbnail_ct FROM image i JOIN kvx k ON "
                                "k.logo_image_id = i.id")),
             QStringLiteral("image/jpeg|image/jpeg"));
    // Centre is stored as 2. The untouched second logo keeps 0 for both id and alignment, although
    // its panel shows left.
    QCOMPARE(row(QStringLiteral("SELECT logo_align, logo2_image_id, logo2_align FROM kvx")),
             QStringLiteral("2|0|0"));
    QVERIFY(KVXDocumentModified::isMarked());
}

void TstLogoDialog::unchangedOkKeepsRow()
{
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("a.png"), QSize(300, 100)));
        pick(dialog.panel(1), picture(QStringLiteral("b.png"), QSize(100, 300), Qt::blue));
        dialog.accept_clicked();
    }
    const QString before = row(QStringLiteral("SELECT logo_image_id, logo2_image_id FROM kvx"));
    const int images = count(QStringLiteral("SELECT count(*) FROM image"));
    // Storing the two logos has set the mark; it is cleared so that the check at the end sees the
    // change of alignment alone.
    clearDocumentModified();
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        QCOMPARE(dialog.panel(0)->picture.size(), QSize(300, 100));
        QVERIFY(radio(dialog.panel(1), "rightButton")->isChecked());
        radio(dialog.panel(1), "centreButton")->setChecked(true);
        dialog.accept_clicked();
    }
    // The same count and the same ids together show that no image row was added, dropped or
    // exchanged when only the alignment changed.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), images);
    QCOMPARE(row(QStringLiteral("SELECT logo_image_id, logo2_image_id FROM kvx")), before);
    // The first logo keeps the left it got on picking, 1; the second went from right, 3, to
    // centre, 2.
    QCOMPARE(row(QStringLiteral("SELECT logo_align, logo2_align FROM kvx")), QStringLiteral("1|2"));
    QVERIFY(KVXDocumentModified::isMarked());
}

void TstLogoDialog::removeThenOkOrCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Abbrechen") << false;
}

void TstLogoDialog::removeThenOkOrCancel()
{
    QFETCH(bool, ok);
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("a.png"), QSize(300, 100)));
        dialog.accept_clicked();
    }
    // Reads an id, not a count; it must be above 0, or the checks below would look for a row that
    // never existed.
    const int logoId = count(QStringLiteral("SELECT logo_image_id FROM kvx"));
    QVERIFY(logoId > 0);
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        // The button empties the panel at once, but the stored row goes only with OK, as the two
        // data rows show.
        dialog.panel(0)->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
        QVERIFY(dialog.panel(0)->picture.isNull());
        dialog
            .findChild<QPushButton *>(ok ? QStringLiteral("okButton")
                                         : QStringLiteral("cancelButton"))
            ->click();
    }
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image WHERE id = %1").arg(logoId)),
             ok ? 0 : 1);
    // OK resets the alignment to 0 along with the id; Cancel leaves the id and the 1 for left.
    QCOMPARE(row(QStringLiteral("SELECT logo_image_id, logo_align FROM kvx")),
             ok ? QStringLiteral("0|0") : QStringLiteral("%1|1").arg(logoId));
}

void TstLogoDialog::replaceDeletesOldRow()
{
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(1), picture(QStringLiteral("a.png"), QSize(300, 100)));
        dialog.accept_clicked();
    }
    const int oldId = count(QStringLiteral("SELECT logo2_image_id FROM kvx"));
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        // Removed first, then a new picture: the old row still goes.
        dialog.panel(1)->findChild<QPushButton *>(QStringLiteral("deleteButton"))->click();
        pick(dialog.panel(1), picture(QStringLiteral("b.png"), QSize(50, 200), Qt::blue));
        dialog.accept_clicked();
    }
    const int newId = count(QStringLiteral("SELECT logo2_image_id FROM kvx"));
    QVERIFY(newId > 0 && newId != oldId);
    // One row in all means the old picture went and the new one was stored once; its size, 50 by
    // 200, tells which of the two is left.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), 1);
    QCOMPARE(row(QStringLiteral("SELECT image_width, image_height FROM image")),
             QStringLiteral("50|200"));
}

void TstLogoDialog::failedWriteRollsBack()
{
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("a.png"), QSize(300, 100)));
        dialog.accept_clicked();
    }
    const QString before = row(QStringLiteral("SELECT logo_image_id, logo_align FROM kvx"));
    QSqlQuery trigger(*KVXDocument::database());
    // The trigger fires only for updates that name logo_image_id. The first logo's write therefore
    // fails while the second's, to logo2_image_id, goes through, so one OK covers both outcomes.
    QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER no_logo BEFORE UPDATE OF logo_image_id "
                                         "ON kvx BEGIN SELECT RAISE(ABORT, 'gesperrt'); END")),
             qPrintable(trigger.lastError().text()));
    clearDocumentModified();
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("b.png"), QSize(60, 60), Qt::blue));
        pick(dialog.panel(1), picture(QStringLiteral("c.png"), QSize(60, 60), Qt::green));
        dialog.accept_clicked();
        // The dialog closes as accepted even though one of its logos could not be stored; the
        // message box is what tells the user.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    // The first logo stays as stored, its old row included; the second is written.
    QCOMPARE(boxes.requests().size(), 1);
    // The store's own words reach the user; where in the code it failed does not.
    QVERIFY2(boxes.lastText().contains(QLatin1String("gesperrt")), qPrintable(boxes.lastText()));
    QVERIFY(!boxes.lastText().contains(QLatin1String("update_kvx")));
    QCOMPARE(row(QStringLiteral("SELECT logo_image_id, logo_align FROM kvx")), before);
    // The two rows are the old a.png and the new c.png; a third would be b.png, left behind by the
    // write that was rolled back.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), 2);
    QVERIFY(count(QStringLiteral("SELECT logo2_image_id FROM kvx")) > 0);
    QVERIFY(KVXDocumentModified::isMarked());
    // A depth above 0 would mean that the failed write left its transaction open, and later writes
    // would hang on it.
    QCOMPARE(m_document->transactionDepth(), 0);
}

void TstLogoDialog::logoShowsInCompanyList()
{
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("rot.png"), QSize(400, 200)));
        radio(dialog.panel(0), "rightButton")->setChecked(true);
        dialog.accept_clicked();
    }
    const QString pdf = m_dir->filePath(QStringLiteral("firmen.pdf"));
    KVXFileDialog::Recorder dialogs;
    // Queued before printing, because print asks for the file name through the file dialog.
    dialogs.queueAnswer(pdf);
    {
        CWjPrintFirmList printout;
        printout.print(true, QStringLiteral("Firmen"));
        QVERIFY(printout.output_written());
    }
    const QString prefix = m_dir->filePath(QStringLiteral("seite"));
    QProcess render;
    // Renders page 1 alone at 40 dpi. With -singlefile pdftoppm adds no page number, so the
    // picture is the prefix plus ".png".
    render.start(QStringLiteral("pdftoppm"),
                 { QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                   QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, prefix });
    QVERIFY(render.waitForFinished(60000));
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    int red = 0;
    double sumX = 0;
    // Only the top third of the page is searched, where the page header stands.
    for (int y = 0; y < page.height() / 3; ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The bounds leave room for shades that JPEG storage and scaling make of pure red.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                ++red;
                sumX += x;
            }
        }
    }
    // Also keeps the division below from running with no red pixel found.
    QVERIFY2(red > 50, qPrintable(QString::number(red)));
    // Aligned right: in the right third of the page head.
    QVERIFY(sumX / red > page.width() * 2 / 3.0);
}

// OK writes into the document the dialog was opened for and shows the logo
// in that document's project row, whichever other document object exists;
// with its document gone, OK writes nothing.
void TstLogoDialog::writesIntoItsOwnDocument()
{
    KVXSqlTableModel *project = m_document->modelKvx();
    QVERIFY(project);
    QCOMPARE(project->fieldData(0, QStringLiteral("logo_image_id")).toInt(), 0);
    // Created after m_document, so code that reached for the newest document instead of the
    // dialog's own would be caught.
    auto later = std::make_unique<KVXDocument>();
    {
        CWjProjectLogoDialog dialog(m_document, nullptr);
        pick(dialog.panel(0), picture(QStringLiteral("a.png"), QSize(300, 100)));
        dialog.accept_clicked();
    }
    const int logoId = count(QStringLiteral("SELECT logo_image_id FROM kvx"));
    QVERIFY(logoId > 0);
    // The test never reloads the model itself, so the new id can be seen here only if OK refreshed
    // the project row.
    QCOMPARE(project->fieldData(0, QStringLiteral("logo_image_id")).toInt(), logoId);

    CWjProjectLogoDialog orphan(later.get(), nullptr);
    // The document goes while its dialog still stands, which is the state the next lines need:
    // picking still works, but save_logo must return false.
    later.reset();
    pick(orphan.panel(1), picture(QStringLiteral("b.png"), QSize(60, 60), Qt::blue));
    QVERIFY(!orphan.panel(1)->save_logo());
    QCOMPARE(count(QStringLiteral("SELECT logo2_image_id FROM kvx")), 0);
    // The one row is a.png from the first dialog, so the orphan left no image behind either.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM image")), 1);
}

KVX_TEST_MAIN(TstLogoDialog, KvxTest::DocumentApp)
#include "tst_logodialog.moc"
