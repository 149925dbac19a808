// The report list filled after a document opens, and the date-search
// calendar painting its marks for every month of a year, each next to its
// floor:
//
//   kvxbench_entrylist SAMPLE.wj2 [RUNS]
//
// - list: KVXEntryListWidget bound to the opened document (draft suffixes,
//   columns, the sort by number, the first paint); floor: the same rows read
//   with one ordered SELECT on the document's connection;
// - calendar: AdvancedCalendar with the document's report dates painting the
//   twelve month pages of the year with the most reports; floor: a plain
//   QCalendarWidget painting the same pages.
//
// Prints one line per measurement, "name ms" (medians of RUNS, default 5).
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxentrylistwidget.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"
#include "widgets/advancedcalendar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMap>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

template<typename Run> double timeMs(int runs, Run run)
{
    run(); // warm-up
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        times << clock.nsecsElapsed() / 1e6;
    }
    return median(times);
}

void paintYear(QCalendarWidget &calendar, int year, QImage &image)
{
    for (int month = 1; month <= 12; ++month) {
        calendar.setCurrentPage(year, month);
        image.fill(Qt::white);
        calendar.render(&image);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    QApplication app(argc, argv);
    KVXServices::install();
    KVXResources::init();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out() << "usage: kvxbench_entrylist SAMPLE.wj2 [RUNS]\n";
        return 2;
    }
    const int runs = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 5;

    KVXDocument document;
    if (document.open(args.at(0)).isError()) {
        out() << "cannot open " << args.at(0) << "\n";
        return 1;
    }
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    const int rows = reports->rowCount(QModelIndex(), true);

    const double sqlMs = timeMs(runs, [] {
        QSqlQuery query(*KVXDocument::database());
        query.exec(QStringLiteral(
            "SELECT id, number, inspection_date, locked FROM entry ORDER BY number DESC"));
        while (query.next()) { }
    });

    KVXEntryListWidget list;
    list.resize(220, 600);
    list.show();
    QCoreApplication::processEvents();
    const double listMs = timeMs(runs, [&] {
        list.slotDocumentClosed(&document);
        list.slotDocumentOpened(&document);
        list.repaint();
    });
    out() << "reports " << rows << "\n";
    out() << "select " << sqlMs << "\n";
    out() << "list " << listMs << "\n";

    QList<QDate> dates;
    QObject::connect(reports, &KVXAllEntryTableModel::reportDatesChanged,
                     [&dates](const QList<QDate> &list) { dates = list; });
    reports->updateDates();
    QMap<int, int> perYear;
    for (const QDate &date : qAsConst(dates))
        ++perYear[date.year()];
    int year = QDate::currentDate().year();
    int most = -1;
    for (auto it = perYear.cbegin(); it != perYear.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            year = it.key();
        }
    }

    AdvancedCalendar calendar;
    calendar.resize(229, 171);
    QCalendarWidget plain;
    plain.resize(229, 171);
    QImage image(calendar.size(), QImage::Format_ARGB32_Premultiplied);
    const double plainMs = timeMs(runs, [&] { paintYear(plain, year, image); });
    const double marksMs = timeMs(runs, [&] {
        calendar.setAvailableDates(dates);
        paintYear(calendar, year, image);
    });
    out() << "dates " << dates.size() << " year " << year << " (" << qMax(0, most) << " in it)\n";
    out() << "calendar-plain " << plainMs << "\n";
    out() << "calendar-marks " << marksMs << "\n";
    list.slotDocumentClosed(&document);
    // The measurement is taken; a close that fails changes nothing of it.
    (void)document.close();
    return 0;
}
