// The daily report printout to PDF on the benchmark sample: one report from
// the middle of the document, repeated, and every report of the document in
// one job, next to the floor of running the report's section readers alone.
//
//   kvxbench_printreport SAMPLE OUTDIR [RUNS]
//
// Prints on standard output, in milliseconds (medians of RUNS runs, the
// whole job once):
//   readers MS        every section reader and the photo list of the report
//   report MS PAGES   the report to PDF (both passes, photos included)
//   all MS REPORTS PAGES   every report of the document in one job
// Timed inside the process, without start-up and without opening the
// document; warning boxes are answered and counted, never shown.
#include "core/kvxfonts.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxdocument.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "printout/cwjprintoutreport.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

void readAll(CWjPrintoutReport &report, int id)
{
    report.current_entry_id = id;
    QMap<int, QList<CWjPhotoIdent>> photos;
    report.get_photo_idents(id, photos);
    report.get_report_number();
    report.get_inspection_datime();
    CWjTextColumn c[6];
    report.get_weather(id, c[0]);
    report.get_attendee(id, c[0], c[1]);
    double hours = 0;
    report.get_workforce(id, c[0], c[1], c[2], c[3], c[4], c[5], hours);
    report.get_progress(id, c[0]);
    report.get_acceptance(id, c[0], c[1]);
    report.get_incidents(id, c[0]);
    report.get_measures(id, c[0], c[1]);
    report.get_tasks(id, 1, c[0], c[1]);
    report.get_interventions(id, c[0]);
    report.get_defects(id, c[0], c[1], c[2]);
    report.get_anonymous_defects(id, c[0]);
    report.get_advantage(id, c[0], c[1], c[2]);
    report.get_invalidities(id, c[0], c[1], c[2]);
    report.get_concerns(id, c[0], c[1]);
    report.get_tasks(id, 2, c[0], c[1]);
    report.get_tests(id, c[0]);
    if (report.get_printStatus4TelephoneNotice(id))
        report.get_telephone_notice(id, c[0], c[1], c[2]);
    if (report.get_printStatus4Notice(id))
        report.get_notice(id, c[0]);
    report.get_materials(id, c[0]);
    report.get_sample(id, c[0]);
    report.get_documents(id, c[0], c[1], c[2]);
    int operating = 0;
    int downtime = 0;
    report.get_equipment(id, c[0], c[1], c[2], operating, downtime);
}

int pages(const CWjPrintoutReport &report)
{
    int total = 0;
    for (const auto &p : report.report_pages())
        total += p.second;
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    QApplication app(argc, argv);
    KVXServices::install();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: kvxbench_printreport SAMPLE OUTDIR [RUNS]\n";
        return 2;
    }
    const int runs = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 5;
    KVXResources::init();
    KVXFonts::installSubstitutions();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    KVXMessage::Recorder messages(QMessageBox::Ok);
    QDir().mkpath(args.at(1));

    KVXDocument document;
    if (document.open(args.at(0)).isError())
        return 1;
    QList<int> ids;
    {
        QSqlQuery query(QStringLiteral("SELECT id FROM entry ORDER BY id"),
                        *KVXDocument::database());
        while (query.next())
            ids << query.value(0).toInt();
    }
    if (ids.isEmpty())
        return 1;
    const int middle = ids.at(ids.size() / 2);
    const QString one = QDir(args.at(1)).filePath(QStringLiteral("report.pdf"));
    const QString all = QDir(args.at(1)).filePath(QStringLiteral("all.pdf"));
    QElapsedTimer timer;

    QList<qint64> readers;
    for (int i = 0; i <= runs; ++i) {
        CWjPrintoutReport report(nullptr, { middle });
        timer.start();
        readAll(report, middle);
        if (i > 0) // the first run warms the page cache
            readers << timer.elapsed();
    }
    out() << "readers " << median(readers) << '\n';

    QList<qint64> single;
    int singlePages = 0;
    for (int i = 0; i <= runs; ++i) {
        CWjPrintoutReport report(nullptr, { middle });
        timer.start();
        report.print(PrintoutPdf, one, false);
        const qint64 ms = timer.elapsed();
        if (!report.output_written())
            return 1;
        singlePages = pages(report);
        if (i > 0)
            single << ms;
    }
    out() << "report " << median(single) << ' ' << singlePages << '\n';
    out().flush();

    {
        CWjPrintoutReport report(nullptr, ids);
        timer.start();
        report.print(PrintoutPdf, all, false);
        const qint64 ms = timer.elapsed();
        if (!report.output_written())
            return 1;
        out() << "all " << ms << ' ' << ids.size() << ' ' << pages(report) << '\n';
    }
    out() << "messages " << messages.requests().size() << '\n';
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    return 0;
}
