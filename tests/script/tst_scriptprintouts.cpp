// The installed printout and exchange scripts through the real runs: three
// daily reports into a PDF show every section; the preview of a report marks
// a search text in its pages; a report exported for the mobile device and
// imported into another document comes back whole.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "script/kvxscriptenv.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/pdfreader.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page file as the preview shows it: the page's 0.01 mm coordinates on a
// white A4 picture.
QImage playedPage(const QString &file, int width = 840)
{
    QPicture picture;
    QImage image(width, width * 297 / 210, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!picture.load(file))
        return QImage();
    QPainter painter(&image);
    painter.setWindow(0, 0, 21000, 29700);
    picture.play(&painter);
    painter.end();
    return image;
}

// The box of the pixels in the marking colour (pure yellow, give or take the
// smoothing of edges); empty when there are none.
QRect markedBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(line[x]) > 235 && qGreen(line[x]) > 235 && qBlue(line[x]) < 40)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace

class TstScriptPrintouts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void threeReportsIntoPdf();
    void previewMarksTheSearchText_data();
    void previewMarksTheSearchText();
    void reportTravelsToAnotherDocument();
    void longProjectNameInEveryHead_data();
    void longProjectNameInEveryHead();

private:
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
    QList<int> m_ids;
    QStringList m_errors;
    std::unique_ptr<KVXScriptEnv> m_env;
};

void TstScriptPrintouts::init()
{
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("druck.wj2")));
    m_ids = KvxTest::filledReports(m_document, *m_dir, { 10, 11, 12 });
    QCOMPARE(m_ids.size(), 3);
    m_errors.clear();
    m_env.reset(new KVXScriptEnv);
    connect(m_env.get(), &KVXScriptEnv::scriptErrorOccured, this,
            [this](const QString &file, int line, const QString &message) {
                m_errors << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
            });
}

void TstScriptPrintouts::cleanup()
{
    m_env.reset();
    KvxTest::closeDocument(m_dir, m_document);
    delete m_messages;
    m_messages = nullptr;
}

void TstScriptPrintouts::threeReportsIntoPdf()
{
    const QString pdf = m_dir->filePath(QStringLiteral("berichte.pdf"));
    QVERIFY(m_env->runPrint(1, 0, m_document, m_ids, pdf, nullptr));
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_messages->lastText(), QString());

    // Each report on pages of its own, in the order asked, every section shown.
    const QString text = KvxTest::pdfText(pdf).simplified();
    int previous = -1;
    for (int n : { 10, 11, 12 }) {
        const QString number = QStringLiteral("Baubericht-Nr.: 0%1").arg(n);
        const int at = text.indexOf(number);
        QVERIFY2(at > previous, qPrintable(number));
        previous = at;
        const QString tag = QStringLiteral("R%1").arg(n);
        for (const QString &section : KvxTest::filledReportTexts(tag)) {
            if (n != 12 && section.contains(QLatin1String("Foto")))
                continue;
            QVERIFY2(text.contains(section), qPrintable(section));
        }
    }
    for (const char *heading : { "Anwesende:",
                                 "Bau-Besetzung:",
                                 "Leistungsstand:",
                                 "Verz\u00fcge:",
                                 "Behinderungen:",
                                 "M\u00e4ngel:",
                                 "Abnahmen:",
                                 "Weisungen:",
                                 "Zusatzleistungen:",
                                 "Wichtige Bauma\u00dfnahmen:",
                                 "Baustoffe:",
                                 "Pl\u00e4ne und Dokumente:",
                                 "Ger\u00e4te und Maschinen:",
                                 "Pr\u00fcfungen / Messungen:",
                                 "Eingriffe in Tragwerke:",
                                 "Besondere Vorkommnisse:",
                                 "Probek\u00f6rper:",
                                 "Telefonnotizen:",
                                 "Bedenkenanmeldungen:",
                                 "Sonstige Notizen:",
                                 "Bild 1 von 1 von Leistungsstand" })
        QVERIFY2(text.contains(QString::fromUtf8(heading)), heading);
    for (const QString &cell :
         { QStringLiteral("Maurer"), QStringLiteral("07:00-15:30 Uhr"),
           QStringLiteral("(- 30 min)"), QStringLiteral("24,00"), QStringLiteral("Mannstunden") })
        QVERIFY2(text.contains(cell), qPrintable(cell));
    QVERIFY(KvxTest::pdfPages(pdf) >= 3);
}

void TstScriptPrintouts::previewMarksTheSearchText_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("marked");

    QTest::newRow("found") << QStringLiteral("Ger\u00fcst") << false << true;
    QTest::newRow("other case, case ignored") << QStringLiteral("GER\u00fcST") << false << true;
    QTest::newRow("other case, case matched") << QStringLiteral("GER\u00fcST") << true << false;
    QTest::newRow("not in the report") << QStringLiteral("Zebrastreifen") << false << false;
    QTest::newRow("no search") << QString() << false << false;
}

void TstScriptPrintouts::previewMarksTheSearchText()
{
    QFETCH(QString, search);
    QFETCH(bool, matchCase);
    QFETCH(bool, marked);

    QStringList pages;
    QVERIFY(m_env->runPrint(3, 0, m_document, { m_ids.last() }, QString(), &pages, search,
                            matchCase, false));
    QCOMPARE(m_errors, QStringList());
    QVERIFY(pages.size() >= 2);
    for (const QString &page : pages) {
        QCOMPARE(QFileInfo(page).suffix(), QStringLiteral("pic"));
        QVERIFY(QFileInfo(page).size() > 0);
    }
    const QImage first = playedPage(pages.first());
    QVERIFY(!first.isNull());
    const QRect box = markedBox(first);
    QCOMPARE(!box.isEmpty(), marked);
    if (marked) {
        // One word at the left edge of the text, in the upper part of the first
        // page where the progress section stands.
        QVERIFY2(qAbs(box.left() - first.width() * 2000 / 21000) < first.width() / 100,
                 qPrintable(QStringLiteral("left %1").arg(box.left())));
        QVERIFY(box.width() < first.width() / 8);
        QVERIFY(box.height() < first.height() / 40);
        QVERIFY(box.top() > first.height() / 10 && box.bottom() < first.height() / 2);
    }
    for (int i = 1; i < pages.size(); ++i)
        QVERIFY(markedBox(playedPage(pages.at(i))).isEmpty());
}

void TstScriptPrintouts::reportTravelsToAnotherDocument()
{
    const QStringList before = KvxTest::reportSnapshot(QStringLiteral("012"));
    const QString file = m_dir->filePath(QStringLiteral("bericht-012.wje"));
    {
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(file);
        QVERIFY(m_env->runImportExport(1, 2, m_document, m_ids.last()));
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests().first().kind, KVXFileDialog::Kind::SaveFileName);
    }
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_messages->lastText(), QStringLiteral("Export wurde erfolgreich abgeschlossen!"));

    // The file carries the picture itself: the document's temporary copy of
    // it goes when the document closes, before the import.
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    exported.close();
    QVERIFY(bytes.contains("\r\nimage.data=/9j/"));
    QVERIFY(!bytes.contains("\r\nimage="));
    QVERIFY(!KvxTest::shown(m_document->close()));
    delete m_document;

    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    {
        KVXFileDialog::Recorder dialogs;
        dialogs.queueAnswer(file);
        QVERIFY(m_env->runImportExport(1, 0, m_document, -1));
    }
    QCOMPARE(m_errors, QStringList());
    QCOMPARE(m_messages->lastText(), QStringLiteral("Import wurde erfolgreich abgeschlossen!"));
    const QStringList after = KvxTest::reportSnapshot(QStringLiteral("012"));
    QVERIFY(before.size() > 30);
    for (int i = 0; i < qMax(before.size(), after.size()); ++i)
        QCOMPARE(after.value(i), before.value(i));
}

void TstScriptPrintouts::longProjectNameInEveryHead_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    const QString capitals
        = QStringLiteral("NEUBAU WOHNANLAGE AM STADTPARK MIT TIEFGARAGE ZWEI BAUABSCHNITTE");
    QTest::newRow("daily reports, 64 capitals") << int(ScriptPrintEntries) << capitals;
    QTest::newRow("empty form, 64 capitals") << int(ScriptPrintEmptyForm) << capitals;
    QTest::newRow("company list, 64 capitals") << int(ScriptPrintCompanyList) << capitals;
    QTest::newRow("daily reports, a short name")
        << int(ScriptPrintEntries) << QStringLiteral("Haus Berger");
}

// The head of every page shows the whole project name inside its box, left
// of the printout's title: on more lines and smaller where one line of the
// box cannot hold it, never cut at the box's edge.
void TstScriptPrintouts::longProjectNameInEveryHead()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QVERIFY(m_document->modelKvx()->setDataById(1, QStringLiteral("name"), name));
    QVERIFY(m_document->modelKvx()->submitAll());
    const QString pdf = m_dir->filePath(QStringLiteral("kopf.pdf"));
    QVERIFY(m_env->runPrint(ScriptPrintPdf, kind, m_document, m_ids, pdf, nullptr));
    QCOMPARE(m_errors, QStringList());

    // The name's box in PDF points: from 20 mm to 130 mm across, 21 mm to
    // 27 mm down, with the rule under the head at 28 mm.
    const double mm = 72.0 / 25.4;
    const int pages = KvxTest::pdfPages(pdf);
    QVERIFY(pages >= (kind == ScriptPrintEntries ? 3 : 1));
    QVector<QStringList> heads(pages + 1);
    for (const KvxTest::PdfWord &word : KvxTest::pdfWords(pdf)) {
        if (word.box.top() > 19 * mm && word.box.bottom() < 29 * mm && word.box.left() < 129 * mm) {
            QVERIFY2(word.box.right() <= 130.5 * mm,
                     qPrintable(QStringLiteral("page %1: \"%2\" reaches %3 mm")
                                    .arg(word.page)
                                    .arg(word.text)
                                    .arg(word.box.right() / mm)));
            heads[word.page] << word.text;
        }
    }
    for (int page = 1; page <= pages; ++page)
        QCOMPARE(heads.at(page).join(QLatin1Char(' ')), name);
}

KVX_TEST_MAIN(TstScriptPrintouts, KvxTest::PrintApp)
#include "tst_scriptprintouts.moc"
