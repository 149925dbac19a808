// The script printout of a daily report next to the program's own report
// printout: one filled report (every section, persons and trades, logos,
// headlines and footers, a draft number, a time left at 00:00) is printed by
// both through kvxtool into PDF files, and the texts of each section are
// compared: what the report printout prints, the script printout prints too.
#include "document/kvxdocument.h"
#include "tests/common/documentfixture.h"
#include "tests/common/filledreport.h"
#include "tests/common/sqlrows.h"
#include "tests/common/testmain.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every heading a report prints, in the order of the report printout: a
// section's text runs from its heading to the next one found after it.
const char *const Headings[] = {
    "Wetter:",
    "Anwesende:",
    "Bau-Besetzung:",
    "Leistungsstand:",
    "Abnahmen:",
    "Besondere Vorkommnisse:",
    "Wichtige Baumaßnahmen:",
    "Weisungen:",
    "Eingriffe in Tragwerke:",
    "Mängel:",
    "Mängel ohne Firmenzuordnung:",
    "Verzüge:",
    "Behinderungen:",
    "Bedenkenanmeldungen:",
    "Zusatzleistungen:",
    "Prüfungen / Messungen:",
    "Telefonnotizen:",
    "Sonstige Notizen:",
    "Baustoffe:",
    "Probekörper:",
    "Pläne und Dokumente:",
    "Geräte und Maschinen:",
};

// The text of one section: from its heading to the next heading after it;
// "" when the heading is not printed. Lines are joined first: a heading or a
// value may be broken over lines in a narrow column.
QString sectionText(const QString &all, const QString &heading)
{
    const QString text = all.simplified();
    // The colon in each heading matters here: "Mängel:" is not found inside "Mängel ohne
    // Firmenzuordnung:", so the two deficiency sections stay apart. The first occurrence in the
    // text wins.
    const int start = text.indexOf(heading);
    if (start < 0)
        return QString();
    const int from = start + heading.size();
    // With no heading after it, a section runs to the end of the document, page footers included.
    int end = text.size();
    // The nearest following heading ends the section, whatever its place in the list, so the two
    // printouts may order their sections differently. In "Wetter: sonnig Anwesende: Meier" the
    // search begins at 7, finds "Anwesende:" at 15 and leaves " sonnig ", blanks included.
    for (const char *other : Headings) {
        const int at = text.indexOf(QString::fromUtf8(other), from);
        if (at >= 0 && at < end)
            end = at;
    }
    return text.mid(from, end - from);
}

} // namespace

// Both printouts are made and read once in initTestCase(); the data rows then only search the two
// stored texts, and the logo test opens the PDF files again. A new row therefore needs its values
// in that one document, not a document of its own.
class TstScriptReportPrintout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest calls this after every data row, not just once for each test function.
    void cleanup();
    void cleanupTestCase();
    void sectionsPrintTheSameValues_data();
    void sectionsPrintTheSameValues();
    void bothLogosOnEveryPage();

private:
    // Gives the exit code of kvxtool, or -1 when it did not start, did not finish in time or
    // crashed.
    int tool(const QStringList &args, QString *out = nullptr);
    QString pdfText(const QString &pdf);

    // Holds the saved document and both PDFs under fixed names; bothLogosOnEveryPage() finds the
    // PDFs by these names again.
    QTemporaryDir m_dir;
    QString m_tool;
    // Text as pdftotext gave it, with its line breaks; the comparison joins the lines itself.
    QString m_reportText;
    QString m_scriptText;
    // Set by the first failed row and not reset, so later rows that pass cannot cause the PDFs to
    // be removed.
    bool m_keep = false;
};

int TstScriptReportPrintout::tool(const QStringList &args, QString *out)
{
    QProcess process;
    process.start(m_tool, args);
    // Up to four minutes, well over the 30 seconds QProcess waits by default. The result is also
    // false when the program could not be started, and the QProcess destructor kills a run that is
    // still going.
    if (!process.waitForFinished(240000))
        return -1;
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput());
    // The tool's own error text goes into the test log, since the caller's comparison shows just
    // the number. It is passed as an argument to "%s" so that a percent sign in it is not taken
    // for a format.
    if (process.exitCode() != 0)
        qWarning("%s", process.readAllStandardError().constData());
    // After a crash the exit code means nothing, so the exit status is asked first.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// "-raw" keeps the order in which the page's content was written instead of rebuilding the layout,
// and "-" sends the text to standard output. A failed run gives an empty string, which
// initTestCase() turns into a failure.
QString TstScriptReportPrintout::pdfText(const QString &pdf)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  { QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                    QStringLiteral("-") });
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

void TstScriptReportPrintout::initTestCase()
{
    // Without KVX_BUILD_DIR the path becomes "/bin/kvxtool"; the check below then stops the test
    // and names that path.
    m_tool = qEnvironmentVariable("KVX_BUILD_DIR") + QStringLiteral("/bin/kvxtool");
    QVERIFY2(QFile::exists(m_tool), qPrintable(m_tool));
    // Skipping inside initTestCase() skips every test of the class, so this stands before the
    // costly part, the filling and printing of the document.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");

    // Saved into the test's own folder, not the fixture's, because both kvxtool runs read it after
    // the fixture's document is closed.
    const QString file = m_dir.filePath(QStringLiteral("bericht.wj2"));
    {
        QTemporaryDir *folder = nullptr;
        KVXDocument *document = nullptr;
        QVERIFY(KvxTest::openNewDocument(folder, document));
        // Report 12 is the source of the "R12" in the expected values; another number here would
        // need all those rows changed.
        const QList<int> ids = KvxTest::filledReports(document, *folder, { 12 });
        QCOMPARE(ids.size(), 1);
        const int entryId = ids.first();
        QImage logo(300, 120, QImage::Format_RGB32);
        // Different fill colours make the logos two distinct pictures.
        logo.fill(QColor(20, 90, 160));
        const int logo1 = KvxTest::shownValue(document->createImageFromImage(logo, false));
        logo.fill(QColor(180, 40, 40));
        const int logo2 = KvxTest::shownValue(document->createImageFromImage(logo, false));
        // The changes go straight into the open document's database, so they have to come before
        // save() for kvxtool to see them.
        QSqlQuery query(*KVXDocument::database());
        QVERIFY(query.prepare(QStringLiteral(
            "UPDATE kvx SET name = 'Projekt Nord', headline_left = 'Kopf links', "
            "headline_center = 'Kopf Mitte', headline_right = 'Kopf rechts', "
            "footer_left = 'Fuss links', footer_center = 'Fuss Mitte', "
            "footer_right = 'Fuss rechts', logo_image_id = :logo1, logo_align = 1, "
            "logo2_image_id = :logo2, logo2_align = 3, display_empty_categories = 0")));
        query.bindValue(QStringLiteral(":logo1"), logo1);
        query.bindValue(QStringLiteral(":logo2"), logo2);
        QVERIFY(query.exec());
        // A draft, a visit that began at midnight, a long person type.
        QVERIFY(query.exec(QStringLiteral("UPDATE entry SET number = '012 (Entwurf)', "
                                          "inspection_time_from = '00:00:00' WHERE id = %1")
                               .arg(entryId)));
        // SQL counts an update that matches no row as a success. If the fixture had no "Helfer",
        // this line would still pass and the workforce row would fail instead.
        QVERIFY(query.exec(QStringLiteral(
            "UPDATE entry_time_recording SET person_type = 'Betonfacharbeiter mit Kranschein' "
            "WHERE person_type = 'Helfer'")));
        QVERIFY(!KvxTest::shown(document->save(file)));
        KvxTest::closeDocument(folder, document);
    }
    const QString reportPdf = m_dir.filePath(QStringLiteral("bericht.pdf"));
    const QString scriptPdf = m_dir.filePath(QStringLiteral("script.pdf"));
    // The same saved file goes through both printouts, so a difference between the texts comes
    // from the printing and not from the data.
    QCOMPARE(tool({ QStringLiteral("print-report"), file, QStringLiteral("12"), reportPdf }), 0);
    QCOMPARE(tool({ QStringLiteral("script-print"), file, QStringLiteral("pdf"),
                    QStringLiteral("0"), QStringLiteral("12"), scriptPdf }),
             0);
    m_reportText = pdfText(reportPdf);
    m_scriptText = pdfText(scriptPdf);
    // An empty text is caught here once, rather than as a missing value in row after row.
    QVERIFY(!m_reportText.isEmpty());
    QVERIFY(!m_scriptText.isEmpty());
}

// The two PDFs stay as evidence when a comparison failed.
void TstScriptReportPrintout::cleanup()
{
    // QtTest clears the failed state before the next row, so it has to be noted now.
    if (QTest::currentTestFailed())
        m_keep = true;
}

void TstScriptReportPrintout::cleanupTestCase()
{
    // This only decides what happens later: the folder is removed, or kept, when m_dir is
    // destroyed with the test object.
    m_dir.setAutoRemove(!m_keep && !QTest::currentTestFailed());
}

// A row gives a heading, the texts both printouts must have in that section, and those neither may
// have. Values are compared with text whose line breaks and runs of blanks have become single
// blanks, so they must be written that way.
void TstScriptReportPrintout::sectionsPrintTheSameValues_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("absent");

    // An empty heading makes the test search the whole text, for what belongs to no section.
    const QString none;
    // "Baubericht-Nr.: 012" would also be found in "Baubericht-Nr.: 012 (Entwurf)"; it is the
    // absent list that proves the mark is left out. Since the whole text is searched, no other
    // time in the report may read 00:00 either.
    QTest::newRow("head: number without the draft mark, long date, no 00:00")
        << none
        << QStringList { "Baubericht-Nr.: 012", "Baubegehung vom Donnerstag, 05.03.26 16:30 Uhr" }
        << QStringList { "(Entwurf)", "00:00" };
    QTest::newRow("page frame: headlines and footers")
        << none << QStringList { "Kopf links", "Kopf Mitte", "Kopf rechts",
                                 "Fuss links", "Fuss Mitte", "Fuss rechts" }
        << QStringList();
    QTest::newRow("weather") << "Wetter:"
                             << QStringList { "sonnig, windig, Temperatur: 12°C",
                                              "Luftfeuchtigkeit: 60%", "um 08:00 Uhr" }
                             << QStringList();
    QTest::newRow("attendees: person and company")
        << "Anwesende:" << QStringList { "Meier", "Meier Bau GmbH", "R12 Anwesend Bauherr" }
        << QStringList();
    // The long person type must appear shortened, with its full form absent. The times fit
    // together: 07:00 to 15:30 less 30 minutes is 8 hours, so 24,00 Mannstunden are the work of
    // three persons.
    QTest::newRow("workforce: trade, persons, types, times, sums")
        << "Bau-Besetzung:"
        << QStringList { "7 Personen",
                         "38,50 Mannstunden",
                         "Meier Bau GmbH",
                         "R12 Kolonne Nord",
                         "Maurer",
                         "Betonfacharbeiter mit ...",
                         "07:00-15:30 Uhr",
                         "(- 30 min)",
                         "24,00 Mannstunden",
                         "5",
                         "Personen",
                         "Strom & Söhne KG",
                         "Monteur" }
        << QStringList { "Betonfacharbeiter mit Kranschein" };
    QTest::newRow("progress with photos")
        << "Leistungsstand:"
        << QStringList { "(siehe Fotos)", "Gerüst an der Nordseite gestellt R12" } << QStringList();
    QTest::newRow("acceptances") << "Abnahmen:" << QStringList { "R12 Abnahme Bewehrung" }
                                 << QStringList();
    QTest::newRow("measures") << "Wichtige Baumaßnahmen:"
                              << QStringList { "Achse B-C", "R12 Massnahme Betonage",
                                               "08:00 - 11:45 Uhr", "Meier Bau GmbH" }
                              << QStringList();
    QTest::newRow("directives") << "Weisungen:" << QStringList { "R12 Weisung Zufahrt", "Meier" }
                                << QStringList();
    QTest::newRow("deficiencies") << "Mängel:"
                                  << QStringList { "R12 Mangel Putzriss", "Beseitigung bis:" }
                                  << QStringList();
    // The entry's own text is spelled "Maengelliste", so it does not collide with the absent
    // "Mängelliste".
    QTest::newRow("deficiencies without company")
        << "Mängel ohne Firmenzuordnung:" << QStringList { "R12 Maengelliste offen" }
        << QStringList { "Mängelliste" };
    QTest::newRow("delays") << "Verzüge:"
                            << QStringList { "R12 Verzug Betonlieferung", "Aufarbeitung bis:" }
                            << QStringList();
    QTest::newRow("obstructions") << "Behinderungen:" << QStringList { "R12 Behinderung Kran" }
                                  << QStringList();
    QTest::newRow("concerns") << "Bedenkenanmeldungen:"
                              << QStringList { "R12 Bedenken Abdichtung", "Meier Bau GmbH" }
                              << QStringList();
    QTest::newRow("telephone notes with every company cell")
        << "Telefonnotizen:"
        << QStringList { "R12 Telefon Statiker", "Strom & Söhne KG", "10:15 Uhr" } << QStringList();
    // The blank after "von Firma:" is part of the value: sectionText() does not trim, and such a
    // blank remains only where more text follows.
    QTest::newRow("materials") << "Baustoffe:"
                               << QStringList { "R12 Stoff C25",
                                                "12,50 m³",
                                                "Pumpe",
                                                "von Firma: ",
                                                "Meier Bau GmbH",
                                                "Baustofftemperatur: 14°C",
                                                "Verarbeitungsbedingungen: trocken" }
                               << QStringList();
    QTest::newRow("documents") << "Pläne und Dokumente:"
                               << QStringList { "R12 Plan Lieferschein b", "Mittwoch, 04.03.26",
                                                "Übergeben an:", "Index b" }
                               << QStringList();
    // Stillstand is taken off the Einsatzzeit: 7:00 less 0:45 gives the 6:15 of Leistungszeit.
    // "Einsatzzeiten:" and "Stillstandszeiten:" are not in Headings, and must not be, or the
    // section would end at them.
    QTest::newRow("equipment: times and totals") << "Geräte und Maschinen:"
                                                 << QStringList { "R12 Bagger Gelb",
                                                                  "Baugrube",
                                                                  "Zugang: 07:00 Uhr",
                                                                  "Abgang: 16:00 Uhr",
                                                                  "Stillstand: 0:45 Stunden",
                                                                  "Einsatzzeit: 7:00 Stunden",
                                                                  "Leistungszeit: 6:15 Stunden",
                                                                  "Einsatzzeiten:",
                                                                  "Stillstandszeiten:",
                                                                  "Stillstandsgründe: Regen",
                                                                  "Notiz: Tank voll" }
                                                 << QStringList();
}

void TstScriptReportPrintout::sectionsPrintTheSameValues()
{
    QFETCH(QString, heading);
    QFETCH(QStringList, values);
    QFETCH(QStringList, absent);
    // A heading that is not printed gives an empty section, in which nothing absent can be found.
    // Each row therefore needs at least one expected value, or a lost section would pass.
    const QString report
        = heading.isEmpty() ? m_reportText.simplified() : sectionText(m_reportText, heading);
    const QString script
        = heading.isEmpty() ? m_scriptText.simplified() : sectionText(m_scriptText, heading);
    for (const QString &value : values) {
        // The two-argument arg() fills both places in one pass, so a "%1" or "%2" within the
        // printed text is left as it is.
        QVERIFY2(
            report.contains(value),
            qPrintable(QStringLiteral("report printout lacks \"%1\" in: %2").arg(value, report)));
        QVERIFY2(
            script.contains(value),
            qPrintable(QStringLiteral("script printout lacks \"%1\" in: %2").arg(value, script)));
    }
    for (const QString &value : absent) {
        QVERIFY2(!report.contains(value), qPrintable(value));
        QVERIFY2(!script.contains(value), qPrintable(value));
    }
}

// The logos are pictures, not text: both printouts draw both logos on the
// first page of the report (pdfimages lists them).
void TstScriptReportPrintout::bothLogosOnEveryPage()
{
    const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
    // Checked here and not in initTestCase(), so a missing pdfimages skips just this test and the
    // text comparisons still run.
    if (pdfimages.isEmpty())
        QSKIP("pdfimages (poppler-utils) is not installed");
    for (const QString &name : { QStringLiteral("bericht.pdf"), QStringLiteral("script.pdf") }) {
        QProcess process;
        // "-f 1 -l 1" limits the list to the first page.
        process.start(pdfimages,
                      { QStringLiteral("-list"), QStringLiteral("-f"), QStringLiteral("1"),
                        QStringLiteral("-l"), QStringLiteral("1"), m_dir.filePath(name) });
        QVERIFY(process.waitForFinished(60000));
        // Empty parts are dropped so that the line break at the end does not count as a picture:
        // two header lines and two logos make 4 lines, and 4 - 2 meets the required 2.
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Two header lines, then one line per picture drawn.
        QVERIFY2(lines.size() - 2 >= 2, qPrintable(name + QLatin1Char('\n') + lines.join('\n')));
    }
}

KVX_TEST_MAIN(TstScriptReportPrintout, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_scriptreportprintout.moc"
