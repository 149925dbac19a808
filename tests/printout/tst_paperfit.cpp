// What lands on paper and on disk: long names and addresses of the company
// list stay in their columns and clear of the heading rule (pdftotext -bbox,
// pdftoppm), our own print lines 38 and 71 are two texts printed in their own
// places, and a PDF is as readable as any file the user saves.
#include "core/cwjsettings.h"
#include "core/kvxfiledialog.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxdocument.h"
#include "platform/kvxfileplacing.h"
#include "printout/cwjprintfirmlist.h"
#include "printout/cwjprintoutreport.h"
#include "printout/cwjtexts.h"
#include "printout/kvxprinttextmodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
using KvxTest::pdfText;

// Pixel rows on which dark pixels cover most of [x0, x1): drawn rules.
QList<int> ruleRows(const QImage &image, int x0, int x1)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int dark = 0;
        for (int x = x0; x < x1; ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        if (dark > (x1 - x0) * 8 / 10)
            rows << y;
    }
    return rows;
}

int fileMode(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// 95 characters, in words.
const QString LongCompany = QStringLiteral("Arbeitsgemeinschaft Hoch- und Tiefbau "
                                           "Nordstadt Rheinufern Verwaltung und Betrieb GmbH & "
                                           "Co. KG");
const QString LongMail = QStringLiteral(
    "projektleitung.hochbau.nordstadt.rheinufer@arbeitsgemeinschaft-nordstadt.example.de");
} // namespace

class TstPaperFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void companyListWrapsInItsColumns();
    void newAndReplacedPdfModes_data();
    void newAndReplacedPdfModes();
    void ownLinesPrintInTheirOwnPlace_data();
    void ownLinesPrintInTheirOwnPlace();
    void storedOwnLinesReadBackEachAsStored();

private:
    void addCompany(int category, const QStringList &fields);
    QString printCompanies(const QString &name, CWjPrintFirmList *printout);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXMessage::Recorder *m_messages = nullptr;
};

void TstPaperFit::initTestCase()
{
    CWjSettings().setValue(QStringLiteral("language"), 42);
    QCOMPARE(LongCompany.size(), 95);
}

void TstPaperFit::init()
{
    CWjSettings settings;
    settings.remove(KVXPrintTextModel::settingsGroup());
    settings.sync();
    CWjTexts::instance()->reset();
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    QSqlQuery(QStringLiteral("DELETE FROM company"), *KVXDocument::database());
    WjGlobals::setCompanyListSort(1, QStringLiteral("id"), 0);
    WjGlobals::setCompanyListSort(2, QStringLiteral("id"), 0);
    m_messages = new KVXMessage::Recorder(QMessageBox::Ok);
}

void TstPaperFit::cleanup()
{
    QVERIFY2(m_messages->requests().isEmpty(), qPrintable(m_messages->lastText()));
    delete m_messages;
    m_messages = nullptr;
    CWjTexts::instance()->reset();
    KvxTest::closeDocument(m_dir, m_document);
}

void TstPaperFit::addCompany(int category, const QStringList &fields)
{
    static int nextId = 7000;
    KvxTest::insertCompany(++nextId, category, fields);
}

QString TstPaperFit::printCompanies(const QString &name, CWjPrintFirmList *printout)
{
    const QString out = m_dir->filePath(name);
    KVXFileDialog::Recorder dialogs;
    dialogs.queueAnswer(out);
    printout->print(true, QStringLiteral("Firmen"));
    return printout->output_written() ? out : QString();
}

void TstPaperFit::companyListWrapsInItsColumns()
{
    addCompany(1,
               { QStringLiteral("Bauherr"), QStringLiteral("Eva"), QStringLiteral("Roth"),
                 QStringLiteral("Wohnbau Roth"), QStringLiteral("Ringstr. 1"),
                 QStringLiteral("12345"), QStringLiteral("Neustadt") });
    addCompany(2,
               { QStringLiteral("Rohbau"), QStringLiteral("Karl"), QStringLiteral("Stein"),
                 LongCompany, QStringLiteral("Industriestraße 123 Hinterhaus Aufgang C"),
                 QStringLiteral("54321"), QStringLiteral("Altstadt an der Weißen Elster"),
                 QStringLiteral("0341 123456"), QString(), QString(), LongMail });
    addCompany(2,
               { QStringLiteral("Dach"), QString(), QString(), QStringLiteral("Dachbau Nord"),
                 QStringLiteral("Am Hang 2"), QStringLiteral("11111"), QStringLiteral("Nord") });

    CWjPrintFirmList printout;
    const QString pdf = printCompanies(QStringLiteral("firmen.pdf"), &printout);
    QVERIFY(!pdf.isEmpty());

    // Every word is there, the e-mail address whole once its breaks are joined.
    const QString text = pdfText(pdf);
    for (const QString &word : LongCompany.split(QLatin1Char(' ')))
        QVERIFY2(text.contains(word), qPrintable(word));
    QString joined = text;
    joined.remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY2(joined.contains(LongMail), qPrintable(text));
    for (const char *word : { "Wohnbau", "Roth", "Dachbau", "Altstadt", "Elster", "Hinterhaus" })
        QVERIFY2(text.contains(QLatin1String(word)), word);

    const int gap = 30;
    const double column3 = KvxTest::pointsOf(printout.left_margin + printout.col1_width
                                             + printout.col2_width + 2 * gap);
    // The printer is gone after the job; the page is A4 at 150 dpi.
    const int pageWidth = 1240;
    const double right = KvxTest::pointsOf(pageWidth - printout.right_margin);
    const QStringList companyWords = LongCompany.split(QLatin1Char(' '));
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(pdf);
    QVERIFY(!words.isEmpty());
    int companyBoxes = 0;
    for (const KvxTest::PdfWord &word : words) {
        // A box may overhang its column by half an "X", as the clip allows.
        QVERIFY2(word.box.right() <= right + 4,
                 qPrintable(QStringLiteral("%1 ends at %2").arg(word.text).arg(word.box.right())));
        if (companyWords.contains(word.text)) {
            ++companyBoxes;
            QVERIFY2(word.box.right() <= column3,
                     qPrintable(QStringLiteral("%1 reaches column 3").arg(word.text)));
        }
    }
    QVERIFY(companyBoxes >= companyWords.size());

    // No text box crosses one of the rules under the headings.
    const QImage page = KvxTest::pdfPage(pdf, 1, m_dir->filePath(QStringLiteral("seite")));
    QVERIFY(!page.isNull());
    QCOMPARE(page.width(), pageWidth);
    const int left = printout.left_margin;
    const QList<int> rules = ruleRows(page, left, pageWidth - printout.right_margin);
    QVERIFY2(rules.size() >= 3, qPrintable(QString::number(rules.size())));
    for (const KvxTest::PdfWord &word : words) {
        if (word.page != 1)
            continue;
        const double top = word.box.top() * 150 / 72;
        const double bottom = word.box.bottom() * 150 / 72;
        for (int y : rules)
            QVERIFY2(y < top || y > bottom,
                     qPrintable(QStringLiteral("rule at %1 crosses \"%2\" (%3..%4)")
                                    .arg(y)
                                    .arg(word.text)
                                    .arg(top)
                                    .arg(bottom)));
    }
}

// A replaced file keeps its mode; a new one gets what the umask the
// program started with lets a file have (-1 below). A umask set while the
// program runs changes nothing: it is read once, at start-up, before any
// thread could make a file meanwhile. (kvxtool_chosennames starts the
// printouts under other umasks.)
void TstPaperFit::newAndReplacedPdfModes_data()
{
    QTest::addColumn<int>("umaskValue");
    QTest::addColumn<int>("existingMode");
    QTest::addColumn<int>("expected");
    QTest::newRow("new file, umask 022 set while running") << 022 << -1 << -1;
    QTest::newRow("new file, umask 077 set while running") << 077 << -1 << -1;
    QTest::newRow("replaced 664 file stays 664") << 022 << 0664 << 0664;
    QTest::newRow("replaced 600 file stays 600") << 002 << 0600 << 0600;
}

void TstPaperFit::newAndReplacedPdfModes()
{
    QFETCH(int, umaskValue);
    QFETCH(int, existingMode);
    QFETCH(int, expected);
    if (expected < 0)
        expected = int(0666 & ~KVXFilePlacing::umaskAtStart());
    addCompany(2, { QStringLiteral("Rohbau"), QString(), QString(), QStringLiteral("Stein") });
    const QString target = m_dir->filePath(QStringLiteral("firmen.pdf"));
    if (existingMode >= 0) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(existingMode)) == 0);
    }
    const mode_t before = ::umask(mode_t(umaskValue));
    CWjPrintFirmList printout;
    const QString pdf = printCompanies(QStringLiteral("firmen.pdf"), &printout);
    ::umask(before);
    QCOMPARE(pdf, target);
    QVERIFY(pdfText(pdf).contains(QStringLiteral("Stein")));
    QCOMPARE(QString::number(fileMode(pdf), 8), QString::number(expected, 8));
    // No partial file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("firmen.pdf") });
}

void TstPaperFit::ownLinesPrintInTheirOwnPlace_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("inFooter");
    QTest::newRow("text 38: credit line in the footer") << 38 << true;
    QTest::newRow("text 71: line under the report number") << 71 << false;
}

void TstPaperFit::ownLinesPrintInTheirOwnPlace()
{
    QFETCH(int, index);
    QFETCH(bool, inFooter);
    KVXPrintTextModel *model = CWjTexts::instance()->model();
    const QString line = QStringLiteral("Eigenzeile%1").arg(index);
    QVERIFY(model->setData(model->index(index, 1), line));
    QCOMPARE(CWjTexts::instance()->text(index), line);
    QCOMPARE(CWjTexts::instance()->text(index == 38 ? 71 : 38), QString());

    QSqlQuery q(QStringLiteral("SELECT id FROM entry"), *KVXDocument::database());
    QVERIFY(q.next());
    const int id = q.value(0).toInt();
    const QString out = m_dir->filePath(QStringLiteral("bericht.pdf"));
    {
        CWjPrintoutReport printout(nullptr, { id });
        printout.print(PrintoutPdf, out, false);
        QVERIFY(printout.output_written());
    }
    const QList<KvxTest::PdfWord> words = KvxTest::pdfWords(out);
    int pages = 0;
    QList<KvxTest::PdfWord> found;
    for (const KvxTest::PdfWord &word : words) {
        pages = qMax(pages, word.page);
        if (word.text == line)
            found << word;
    }
    QVERIFY(pages >= 1);
    // Once per page, in its own place only: the footer lies in the lowest
    // tenth of an A4 page (842 pt), the report head in the upper third.
    QCOMPARE(found.size(), pages);
    for (const KvxTest::PdfWord &word : found) {
        if (inFooter)
            QVERIFY2(word.box.top() > 842 * 0.9, qPrintable(QString::number(word.box.top())));
        else
            QVERIFY2(word.box.bottom() < 842 / 3.0, qPrintable(QString::number(word.box.top())));
    }
}

void TstPaperFit::storedOwnLinesReadBackEachAsStored()
{
    // Settings written before the two lines were told apart hold the same
    // text in both entries: each line reads back its own entry, so nothing
    // printed changes until the user edits one of them.
    const QStringList templates = CWjTexts::templates();
    {
        CWjSettings settings;
        settings.beginGroup(KVXPrintTextModel::settingsGroup());
        settings.setValue(QStringLiteral("version"), 3);
        settings.beginWriteArray(QStringLiteral("values"), templates.size());
        for (int i = 0; i < templates.size(); ++i) {
            settings.setArrayIndex(i);
            settings.setValue(QStringLiteral("centry"), templates.at(i));
            settings.setValue(QStringLiteral("transEntry"),
                              templates.at(i).isEmpty() ? QStringLiteral("Alt") : templates.at(i));
        }
        settings.endArray();
        settings.endGroup();
    }
    KVXPrintTextModel old(templates);
    QCOMPARE(old.printText(38), QStringLiteral("Alt"));
    QCOMPARE(old.printText(71), QStringLiteral("Alt"));

    // An edit of one line leaves the other, and both come back as saved, in
    // the same format: one entry per row, the template empty.
    QVERIFY(old.setData(old.index(71, 1), QStringLiteral("Unter der Nummer")));
    QCOMPARE(old.printText(38), QStringLiteral("Alt"));
    QCOMPARE(old.data(old.index(38, 1)).toString(), QStringLiteral("Alt"));
    QVERIFY(old.saveTexts());
    {
        CWjSettings settings;
        settings.beginGroup(KVXPrintTextModel::settingsGroup());
        QCOMPARE(settings.value(QStringLiteral("version")).toInt(), 3);
        QCOMPARE(settings.beginReadArray(QStringLiteral("values")), 76);
        settings.setArrayIndex(38);
        QCOMPARE(settings.value(QStringLiteral("centry")).toString(), QString());
        QCOMPARE(settings.value(QStringLiteral("transEntry")).toString(), QStringLiteral("Alt"));
        settings.setArrayIndex(71);
        QCOMPARE(settings.value(QStringLiteral("centry")).toString(), QString());
        QCOMPARE(settings.value(QStringLiteral("transEntry")).toString(),
                 QStringLiteral("Unter der Nummer"));
        settings.endArray();
        settings.endGroup();
    }
    KVXPrintTextModel reloaded(templates);
    QCOMPARE(reloaded.printText(38), QStringLiteral("Alt"));
    QCOMPARE(reloaded.printText(71), QStringLiteral("Unter der Nummer"));
    // Shared templates still share one text.
    QCOMPARE(reloaded.printText(10), reloaded.printText(75));
}

KVX_TEST_MAIN(TstPaperFit, KvxTest::PrintApp)
#include "tst_paperfit.moc"
