// The small dialogs of the printouts: page margins, the preview with its page
// files, the preview road of the page engine, and the deferred PDF opening.
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "core/kvxtempdir.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "platform/kvxopener.h"
#include "printout/cwjprintout.h"
#include "printout/cwjprintoutsettings.h"
#include "printout/cwjprintpreview.h"
#include "printout/pdfreadertimer.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Order is left, right, top, bottom, the same in configMargins() and storedMargins(), so one
// literal list can be compared with all three.
QList<int> spinValues(const CWjPrintoutSettings &d)
{
    return { d.left_spin->value(), d.right_spin->value(), d.top_spin->value(),
             d.bottom_spin->value() };
}

QList<int> configMargins()
{
    const CWjConfig *c = CWjConfig::instance();
    return { c->leftMargin(), c->rightMargin(), c->topMargin(), c->bottomMargin() };
}

// A fresh CWjSettings object reads the stored values, not those CWjConfig holds in memory. A
// missing key gives 0 through toInt(), which fails against the nonzero margins the tests expect.
QList<int> storedMargins()
{
    CWjSettings s;
    return { s.value(WjKey::PrintoutLeftMargin).toInt(),
             s.value(WjKey::PrintoutRightMargin).toInt(), s.value(WjKey::PrintoutTopMargin).toInt(),
             s.value(WjKey::PrintoutBottomMargin).toInt() };
}

// A job of a few blank pages with the page header and footer, as the
// printouts drive the engine.
class PagesPrintout : public CWjPrintout
{
public:
    explicit PagesPrintout(int pages)
        : CWjPrintout(nullptr, QStringLiteral("Probe"))
        , m_pages(pages)
    {
    }
    // Follows the order the engine needs: open the job, attach the painter, lay out the page,
    // draw, finish the painter, finish the job. If either of the first two steps fails, nothing is
    // drawn and the end calls are skipped.
    void run(CWjPrintoutMode outputMode)
    {
        if (!begin_print(outputMode, QString(), false))
            return;
        QPainter painter;
        if (!begin_painter(painter))
            return;
        prepare(&painter);
        // The total is set before the first page is drawn, because a page text such as "Seite 1/3"
        // carries it.
        page_count = m_pages;
        current_page = 0;
        // current_page counts from 1 while drawing. A new page is started only between two pages,
        // so three pages need two new_page() calls; one more after the last would begin a fourth.
        while (current_page < page_count) {
            ++current_page;
            print_header(&painter);
            print_footer(&painter);
            if (current_page < page_count)
                new_page(&painter);
        }
        end_painter(painter);
        end_print();
    }

private:
    int m_pages;
};
} // namespace

class TstPrintDialogs : public QObject
{
    Q_OBJECT

private slots:

    void marginsDialog();
    void marginsDialogOkAfterDefaults();
    void previewSteps_data();
    void previewSteps();
    void previewScalesToWidthAndDeletesItsFiles();
    void previewJobWritesPagesAndLeavesNone();
    void previewFileNames_data();
    void previewFileNames();
    void deferredOpeningTakesThePathAsItIs();

private:
    QStringList writePages(QTemporaryDir &dir, int count);
};

void TstPrintDialogs::marginsDialog()
{
    // Memory and settings start with the same known margins. The writeSettings() call matters
    // because storedMargins() looks only at the stored side.
    CWjConfig *config = CWjConfig::instance();
    config->setLeftMargin(25);
    config->setRightMargin(15);
    config->setTopMargin(10);
    config->setBottomMargin(15);
    config->writeSettings();

    CWjPrintoutSettings dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Druckeinstellungen"));
    QCOMPARE(spinValues(dialog), QList<int>({ 25, 15, 10, 15 }));
    QVERIFY(dialog.ok_button->isDefault());
    // Of the four defaults only the left one, 20, differs from the starting values, so the left
    // box is where the click becomes visible.
    dialog.default_button->click();
    QCOMPARE(spinValues(dialog), QList<int>({ 20, 15, 10, 15 }));
    // 0 and 70 millimetres are the limits.
    dialog.left_spin->setValue(71);
    QCOMPARE(dialog.left_spin->value(), 70);
    dialog.left_spin->setValue(0);
    QCOMPARE(dialog.left_spin->value(), 0);
    QCOMPARE(dialog.left_spin->suffix(), QStringLiteral(" mm"));
    // By now the left box holds 0 and the defaults were applied once. Cancel must carry none of it
    // over: both the config and the settings still say 25.
    dialog.cancel_button->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(configMargins(), QList<int>({ 25, 15, 10, 15 }));
    QCOMPARE(storedMargins(), QList<int>({ 25, 15, 10, 15 }));
}

void TstPrintDialogs::marginsDialogOkAfterDefaults()
{
    // The left margin starts at 30, away from the default 20, so OK has to change it. The new
    // value is checked in memory and in the settings, since OK must update both.
    CWjConfig::instance()->setLeftMargin(30);
    CWjPrintoutSettings dialog;
    dialog.default_button->click();
    dialog.ok_button->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(configMargins(), QList<int>({ 20, 15, 10, 15 }));
    QCOMPARE(storedMargins(), QList<int>({ 20, 15, 10, 15 }));
}

// Writes count white JPEG pages into the caller's directory and returns their paths in page order.
// A count of 0 gives an empty list, which the preview must accept too.
QStringList TstPrintDialogs::writePages(QTemporaryDir &dir, int count)
{
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        QImage page(1024, 1448, QImage::Format_RGB32);
        page.fill(qRgb(255, 255, 255));
        const QString path = dir.filePath(QStringLiteral("picture_%1.jpeg").arg(i));
        page.save(path);
        files << path;
    }
    return files;
}

void TstPrintDialogs::previewSteps_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("steps"); // n next, p previous
    QTest::addColumn<QString>("label");
    // show() presents page 1, so "nnn" runs 1, 2, 3 and wraps to 1.
    QTest::newRow("next on the last page shows the first") << 3 << "nnn"
                                                           << "Seite 1/3";
    // From page 1, one step back wraps to page 3.
    QTest::newRow("previous on the first page shows the last") << 3 << "p"
                                                               << "Seite 3/3";
    QTest::newRow("one page stays") << 1 << "npn"
                                    << "Seite 1/1";
    QTest::newRow("no pages: arrows do nothing") << 0 << "np"
                                                 << "Seite 0/0";
}

void TstPrintDialogs::previewSteps()
{
    QFETCH(int, pages);
    QFETCH(QString, steps);
    QFETCH(QString, label);
    QTemporaryDir dir;
    CWjPrintPreview preview(nullptr, writePages(dir, pages));
    QCOMPARE(preview.windowTitle(), QStringLiteral("Druck-Ansicht"));
    // Before show() the label reads 0/0 even when files were passed. The first page appears only
    // with show(), and the steps below count from there.
    QCOMPARE(preview.pageLabelText(), QStringLiteral("Seite 0/0"));
    preview.show();
    for (QChar step : steps) {
        if (step == QLatin1Char('n'))
            preview.next();
        else
            preview.previous();
    }
    QCOMPARE(preview.pageLabelText(), label);
}

void TstPrintDialogs::previewScalesToWidthAndDeletesItsFiles()
{
    QTemporaryDir dir;
    const QStringList files = writePages(dir, 2);
    {
        CWjPrintPreview preview(nullptr, files);
        preview.show();
        QScrollArea *area = preview.findChild<QScrollArea *>();
        QVERIFY(area);
        // The page is scaled afresh at each resize, first for a wide and then for a narrower
        // window. Its width stays 32 pixels below that of the scroll area, whatever size the file
        // has.
        preview.resize(700, 500);
        QCOMPARE(preview.shownPage().width(), area->width() - 32);
        preview.resize(500, 500);
        QCOMPARE(preview.shownPage().width(), area->width() - 32);
        preview.accept();
    }
    // Checked after the block, when the dialog has been accepted and destroyed, so the files must
    // be gone by the end of its life.
    for (const QString &file : files)
        QVERIFY(!QFile::exists(file));
}

void TstPrintDialogs::previewJobWritesPagesAndLeavesNone()
{
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    QStringList seen;
    QList<int> widths;
    QString label;
    // The job runs the event loop before its dialog opens: look until it is there.
    QTimer answer;
    answer.setInterval(20);
    // run() blocks while the modal dialog is open, so the dialog is examined and closed from this
    // timer, inside the nested event loop. The captured locals outlive it because the timer is a
    // local of the same function.
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        auto *preview = qobject_cast<CWjPrintPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // Stopped before anything else, so that a further tick cannot collect the pages a second
        // time.
        answer.stop();
        // The files exist only while the dialog is open, so they are inspected here.
        // QImageReader::size() of a missing file is invalid with width -1, which fails the width
        // check below.
        for (int page = 1; page <= 3; ++page) {
            const QString file = CWjPrintout::preview_file_path(page);
            if (QFile::exists(file))
                seen << file;
            widths << QImageReader(file).size().width();
        }
        preview->next();
        label = preview->pageLabelText();
        preview->accept();
    });
    answer.start();
    {
        // run() returns after the timer has accepted the dialog. By then the job has given up its
        // list of page files as well.
        PagesPrintout printout(3);
        printout.run(PrintoutPreview);
        QVERIFY(printout.output_written());
        QVERIFY(printout.preview_files.isEmpty());
    }
    KvxTest::shown(document.close());
    // The count comes first, because seen.first() needs a list that is not empty.
    QCOMPARE(seen.size(), 3);
    QVERIFY(seen.first().startsWith(KVXTempDir::path()));
    // 1024 pixels of page, and the paper's unprintable edge around it.
    for (int width : widths)
        QVERIFY2(width >= 1024 && width < 1100, qPrintable(QString::number(width)));
    QCOMPARE(label, QStringLiteral("Seite 2/3"));
    for (const QString &file : seen)
        QVERIFY(!QFile::exists(file));
}

void TstPrintDialogs::previewFileNames_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    // The number is padded to four digits, 3 becoming 0003; a longer one such as 12345 is not cut.
    QTest::newRow("page 3") << 3 << "picture_0003.jpeg";
    QTest::newRow("five digits in full") << 12345 << "picture_12345.jpeg";
}

void TstPrintDialogs::previewFileNames()
{
    QFETCH(int, page);
    QFETCH(QString, name);
    QCOMPARE(CWjPrintout::preview_file_path(page), KVXTempDir::filePath(name));
}

void TstPrintDialogs::deferredOpeningTakesThePathAsItIs()
{
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QList<QUrl> opened;
    // setRecorder() hands back the recorder that was installed before, which is put in again below
    // once both timers have fired.
    const KVXOpener::Recorder previous = KVXOpener::setRecorder([&opened](const QUrl &url) {
        opened << url;
        return false; // no viewer: each says where its file is
    });
    // The space, '#', '%' and umlaut are there because '#' begins a fragment and '%' an escape
    // when a path is parsed as URL text. The name must come through unaltered.
    const QString first = KVXTempDir::filePath(QStringLiteral("Werkjournal #1 100% ä.pdf"));
    const QString second = KVXTempDir::filePath(QStringLiteral("Werkjournal.pdf"));
    // Nothing here deletes the timers and they have no parent. The QPointers turn null when the
    // objects destroy themselves after their attempt, which is what the wait below looks for.
    QPointer<PDFReaderTimer> a = new PDFReaderTimer(first, nullptr);
    QPointer<PDFReaderTimer> b = new PDFReaderTimer(second, nullptr);
    QTimer::singleShot(100, a.data(), &PDFReaderTimer::sl_openPDF);
    QTimer::singleShot(100, b.data(), &PDFReaderTimer::sl_openPDF);
    QTRY_VERIFY(a.isNull() && b.isNull());
    // Put back before the comparisons, since a failing QCOMPARE leaves the function at once while
    // the lambda still refers to the local list.
    KVXOpener::setRecorder(previous);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).toLocalFile(), first);
    QCOMPARE(opened.at(1).toLocalFile(), second);
    // Both attempts returned false, so there is one message per file, each naming its own path in
    // the platform's notation.
    QCOMPARE(messages.requests().size(), 2);
    QVERIFY(messages.requests().at(0).text.contains(QDir::toNativeSeparators(first)));
    QVERIFY(messages.requests().at(1).text.contains(QDir::toNativeSeparators(second)));
}

KVX_TEST_MAIN(TstPrintDialogs, KvxTest::DocumentApp | KvxTest::Fonts)
#include "tst_printdialogs.moc"
