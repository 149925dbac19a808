// The project data sheet as the window writes it to PDF: it shows what the
// project data dialog's check boxes choose, the chosen addresses each once
// (a finished report's frozen copies do not repeat them), and long texts
// wrap within the page.
#include "core/kvxfiledialog.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxmainwindow.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxopener.h"
#include "tests/common/pdfreader.h"
#include "tests/common/sharedwindow.h"
#include "tests/common/testservices.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {
using KvxTest::pdfText;

bool exec(const QString &sql)
{
    QSqlQuery q(*KVXDocument::database());
    if (q.exec(sql))
        return true;
    qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
}

const QString LongMail = QStringLiteral(
    "bauleitung.stahlbau.krause.niederlassung-nordstadt@stahlbau-krause-gruppe.example.de");
} // namespace

class TstProjectSheet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void showsWhatIsChosen_data();
    void showsWhatIsChosen();

private:
    // The window for a row, as a new one starts: an untitled document. The
    // rows of one test function share it.
    KVXMainWindow &rowWindow();

    QTemporaryDir *m_dir = nullptr;
    KvxTest::SharedWindow m_windows;
    KVXMainWindow *m_rowWindow = nullptr;
};

void TstProjectSheet::initTestCase()
{
    KVXMessage::setResponder([](const KVXMessage::Request &request) {
        qWarning("unexpected message box: %s: %s", qPrintable(request.title),
                 qPrintable(request.text));
        return QMessageBox::Ok;
    });
}

void TstProjectSheet::cleanupTestCase()
{
    m_windows.drop();
}

KVXMainWindow &TstProjectSheet::rowWindow()
{
    bool made = false;
    m_rowWindow = &m_windows.get(&made);
    // Recorded as a failure of the row; the row's own checks then fail too.
    if (!made)
        QTest::qVerify(m_rowWindow->newDocument(), "newDocument()", "no new document", __FILE__,
                       __LINE__);
    return *m_rowWindow;
}

void TstProjectSheet::init()
{
    m_windows.dropStale();
    QSettings().clear();
    QSettings().setValue(QStringLiteral("language"), 42);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_dir = new QTemporaryDir;
    KVXOpener::setRecorder([](const QUrl &) { return true; });
}

void TstProjectSheet::cleanup()
{
    if (m_rowWindow)
        m_rowWindow->closeDocument(false);
    m_rowWindow = nullptr;
    KVXOpener::setRecorder({});
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
    m_dir = nullptr;
}

void TstProjectSheet::showsWhatIsChosen_data()
{
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("four switched off, addresses 1 to 3")
        << QStringList { "show_projectnumber", "show_headcenter", "show_footerright",
                         "show_projectdescription" }
        << QStringList { "Baustelle Nord", "KopfLinks",       "KopfRechts",
                         "FussLinks",      "FussMitte",       "Baustraße",
                         "Wohnbau Roth",   "Stahlbau Krause", "Elektro Blitz" }
        << QStringList { "PN-4711", "Projektnummer",       "KopfMitte",    "FussRechts",
                         "Neubau",  "Projektbeschreibung", "Nicht Gewählt" };
    QTest::newRow("name, address 2 and project address off")
        << QStringList { "show_projectname", "show_address2", "show_projectaddress" }
        << QStringList { "PN-4711",      "KopfLinks",    "KopfMitte",
                         "KopfRechts",   "FussLinks",    "FussMitte",
                         "FussRechts",   "Neubau",       "Projektbeschreibung",
                         "Wohnbau Roth", "Elektro Blitz" }
        << QStringList { "Baustelle Nord", "Baustraße", "Projektanschrift", "Stahlbau Krause",
                         "Nicht Gewählt" };
}

void TstProjectSheet::showsWhatIsChosen()
{
    QFETCH(QStringList, off);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXFileDialog::Recorder files;
    KVXMainWindow &window = rowWindow();
    KVXDocument *document = window.document();
    QVERIFY(document);
    QVERIFY(exec(
        QStringLiteral(
            "INSERT INTO company (id, category, type, firstname, lastname, company, street, plz, "
            "city, telephone, telefax, mobile, email) VALUES "
            "(77, 1, 'Bauherr', 'Eva', 'Roth', 'Wohnbau Roth', 'Ringstr. 1', '12345', 'Neustadt', "
            "'', '', '', ''), "
            "(78, 2, 'Stahlbau', 'Karl', 'Krause', 'Stahlbau Krause', 'Hafenweg 9', '54321', "
            "'Altstadt', '0341 99', '', '', '%1'), "
            "(79, 2, 'Elektro', '', '', 'Elektro Blitz', '', '', '', '', '', '', ''), "
            "(80, 2, 'Maler', '', '', 'Nicht Gewählt GmbH', '', '', '', '', '', '', '')")
            .arg(LongMail)));
    QVERIFY(exec(QStringLiteral(
        "UPDATE kvx SET name = 'Baustelle Nord', projectnumber = 'PN-4711', "
        "headline_left = 'KopfLinks', headline_center = 'KopfMitte', "
        "headline_right = 'KopfRechts', footer_left = 'FussLinks', footer_center = 'FussMitte', "
        "footer_right = 'FussRechts', projectaddress = 'Baustraße 5', "
        "projectdescription = 'Neubau einer Brücke', address1 = 77, address2 = 78, "
        "address3 = 79, show_projectname = 1, show_projectnumber = 1, show_headleft = 1, "
        "show_headcenter = 1, show_headright = 1, show_footerleft = 1, show_footercenter = 1, "
        "show_footerright = 1, show_projectaddress = 1, show_projectdescription = 1, "
        "show_address1 = 1, show_address2 = 1, show_address3 = 1 WHERE id = 1")));
    for (const QString &column : off)
        QVERIFY(exec(QStringLiteral("UPDATE kvx SET %1 = 0 WHERE id = 1").arg(column)));
    document->modelKvx()->select();
    document->modelCompany1()->select();
    document->modelCompany2()->select();

    // A finished report that names two of the firms holds frozen copies of them.
    const int entryId = document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    for (int company : { 77, 78 }) {
        const int row = KvxTest::shownValue(document->appendEntryAttendee(entryId));
        document->modelEntryAttendee(entryId)->setFieldData(row, QStringLiteral("company_id"),
                                                            company);
    }
    QVERIFY(document->modelEntryAttendee(entryId)->submitAll());
    QVERIFY(!KvxTest::shown(document->setEntryLocked(0, true)));
    QSqlQuery frozen(QStringLiteral("SELECT count(*) FROM company WHERE category < 0"),
                     *KVXDocument::database());
    QVERIFY(frozen.next());
    QCOMPARE(frozen.value(0).toInt(), 2);

    QSettings().setValue(QStringLiteral("Reports/stdReportDir"),
                         qEnvironmentVariable("KVX_SOURCE_DIR") + QStringLiteral("/data/reports"));
    QSettings().setValue(QStringLiteral("PDFExport/stdProjectDataPDFDir"), m_dir->path());
    const QString out = m_dir->filePath(QStringLiteral("blatt.pdf"));
    files.queueAnswer(out);
    window.findChild<QAction *>(QStringLiteral("actionProjektdatenblatt2PDF"))->trigger();
    QVERIFY2(recorder.requests().isEmpty(), qPrintable(recorder.lastText()));

    const QString text = pdfText(out);
    QVERIFY2(!text.isEmpty(), "no PDF written");
    for (const QString &expected : shown)
        QVERIFY2(text.count(expected) == 1,
                 qPrintable(QStringLiteral("\"%1\" %2 times in:\n%3")
                                .arg(expected)
                                .arg(text.count(expected))
                                .arg(text)));
    for (const QString &absent : hidden)
        QVERIFY2(!text.contains(absent), qPrintable(absent + QStringLiteral(" in:\n") + text));

    // The long address wraps inside the page, and all of it is there.
    const double rightMargin = 595.0 - 20 * 72 / 25.4;
    QList<KvxTest::PdfWord> mailParts;
    for (const KvxTest::PdfWord &word : KvxTest::pdfWords(out)) {
        QVERIFY2(word.box.right() <= rightMargin + 1,
                 qPrintable(QStringLiteral("%1 ends at %2").arg(word.text).arg(word.box.right())));
        if (word.text.size() >= 3 && LongMail.contains(word.text))
            mailParts << word;
    }
    std::sort(mailParts.begin(), mailParts.end(),
              [](const KvxTest::PdfWord &a, const KvxTest::PdfWord &b) {
                  return a.box.top() < b.box.top();
              });
    QString mail;
    for (const KvxTest::PdfWord &part : mailParts)
        mail += part.text;
    QCOMPARE(mail, shown.contains(QStringLiteral("Stahlbau Krause")) ? LongMail : QString());
    window.closeDocument(false);
}

KVX_TEST_MAIN_SERVICES(TstProjectSheet, KvxTest::DocumentApp)
#include "tst_projectsheet.moc"
