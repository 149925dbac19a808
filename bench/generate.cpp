// Writes a large sample document for the benchmarks, through the same document
// calls the program uses: a new document, report after report with rows in
// every category, photos through the image store, then save-as.
//
// Everything random comes from one generator with a fixed seed, so two runs
// with the same options give documents of the same shape and size.
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "document/kvxtransactionguard.h"
#include "mainwindow/kvxservices.h"
#include "platform/kvxfileplacing.h"
#include "resources/kvxresources.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTime>

#include <functional>

namespace {

// The defaults stand for every option the command line leaves out. Generator keeps a reference to
// this object, not a copy.
struct Options
{
    QString output;
    int reports = 1000;
    // Counts per table, not per category: where several categories share one table, addReport
    // divides this number among them.
    int rowsPerTable = 20;
    int photos = 2000;
    quint32 seed = 20240611;
};

// The temporary stream is destroyed at the end of the statement and flushes then, so each line
// shows at once even during a long run.
void say(const QString &text)
{
    QTextStream(stderr) << text << '\n';
}

// Returns the exit code for main to pass on: 2 for a wrong command line, apart from the 1 of a run
// that failed.
int usage()
{
    say(QStringLiteral("usage: kvxbench_generate [--reports N] [--rows N] [--photos N] "
                       "[--seed N] OUTPUT\n"
                       "  --reports  reports in the document (default 1000)\n"
                       "  --rows     rows per report in each report table (default 20)\n"
                       "  --photos   photos in the whole document (default 2000)\n"
                       "  --seed     seed of the random generator (default 20240611)"));
    return 2;
}

// Options and the output name may come in any order. It fails on a second output name, an option
// without a value, a value that is no number or out of range, and an unknown option. An option
// given twice keeps its last value.
bool parseOptions(const QStringList &args, Options &options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!options.output.isEmpty())
                return false;
            options.output = arg;
            continue;
        }
        // The value is the next argument, so an option at the very end has none; without this
        // check the at() below would read past the list.
        if (i + 1 >= args.size())
            return false;
        bool ok = false;
        // The step of i takes the value out of the loop, which would otherwise meet it as an
        // output name.
        const qlonglong value = args.at(++i).toLongLong(&ok);
        // The range fits both int and quint32, so the casts below lose nothing. It holds for the
        // seed too. Zero reports pass here and are refused in main.
        if (!ok || value < 0 || value > 1000000)
            return false;
        if (arg == QLatin1String("--reports"))
            options.reports = int(value);
        else if (arg == QLatin1String("--rows"))
            options.rowsPerTable = int(value);
        else if (arg == QLatin1String("--photos"))
            options.photos = int(value);
        else if (arg == QLatin1String("--seed"))
            options.seed = quint32(value);
        else
            return false;
    }
    return !options.output.isEmpty();
}

// Words of a site diary, put together into sentences of varying length so the
// text columns hold what a real document holds.
const char *const words[] = {
    "Bewehrung",      "Schalung",  "Beton",      "Estrich",     "Mauerwerk",  "Abdichtung",
    "Dachstuhl",      "Gerüst",    "Fundament",  "Bodenplatte", "Decke",      "Treppenhaus",
    "Fenster",        "Fassade",   "Dämmung",    "Leitungen",   "Kanal",      "Baugrube",
    "eingebaut",      "geprüft",   "abgenommen", "verlegt",     "betoniert",  "ausgeschalt",
    "nachgearbeitet", "gereinigt", "geliefert",  "geändert",    "im",         "am",
    "nach",           "Achse",     "Geschoss",   "Nordseite",   "Südseite",   "laut Plan",
    "wegen",          "Regen",     "Frost",      "Mängel",      "Abstimmung", "Bauherr",
};
const char *const units[] = { "m", "m²", "m³", "kg", "t", "Stk" };
const char *const weathers[] = { "sonnig", "bewölkt", "Regen", "Schnee", "Nebel", "windig" };
const char *const personTypes[] = { "Facharbeiter", "Helfer", "Polier", "Azubi", "Monteur" };
const char *const machines[] = { "Bagger", "Kran", "Radlader", "Rüttelplatte", "Betonpumpe" };

// The length comes from the array itself, so a list can grow without a count to keep in step. A
// longer list does change what a given seed produces. The entries hold umlauts and are decoded as
// UTF-8.
template<size_t N> QString pick(QRandomGenerator &rng, const char *const (&list)[N])
{
    return QString::fromUtf8(list[rng.bounded(int(N))]);
}

// Both limits can be reached: with 4 and 25 the draw gives 0 to 21, so 4 to 25 entries. minWords
// must not exceed maxWords.
QString sentence(QRandomGenerator &rng, int minWords, int maxWords)
{
    const int count = minWords + rng.bounded(maxWords - minWords + 1);
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts << pick(rng, words);
    QString text = parts.join(QLatin1Char(' '));
    // There must be a first character, so minWords has to be at least 1, as it is in every call
    // here.
    text[0] = text.at(0).toUpper();
    return text + QLatin1Char('.');
}

// Gives quarter hours, with toHour itself left out: 6 and 9 give 6:00 to 8:45. toHour must be
// greater than fromHour, or the draw has no range.
QTime timeOfDay(QRandomGenerator &rng, int fromHour, int toHour)
{
    return QTime(fromHour + rng.bounded(toHour - fromHour), 15 * rng.bounded(4));
}

// A picture like a site photo to a JPEG coder: smooth sky and ground, hard
// edges of buildings, and fine grain. The grain decides the compressed size;
// its strength is chosen so one picture comes to about 100 KB as the store
// writes it.
QImage photo(QRandomGenerator &rng)
{
    const int width = 800;
    const int height = 600;
    // One 32-bit QRgb per pixel, which the direct access through scanLine below relies on.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // A height of 600 puts the horizon between 200 and 399, so neither sky nor ground is ever
    // empty.
    const int horizon = height / 3 + rng.bounded(height / 3);
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor::fromHsv(190 + rng.bounded(40), 120 + rng.bounded(100), 230));
    sky.setColorAt(1, QColor::fromHsv(200 + rng.bounded(20), 30, 250));
    painter.fillRect(0, 0, width, horizon, sky);
    QLinearGradient ground(0, horizon, 0, height);
    ground.setColorAt(0, QColor::fromHsv(25 + rng.bounded(20), 80 + rng.bounded(80), 150));
    ground.setColorAt(1, QColor::fromHsv(30, 100, 70 + rng.bounded(40)));
    painter.fillRect(0, horizon, width, height - horizon, ground);
    const int shapes = 4 + rng.bounded(8);
    for (int i = 0; i < shapes; ++i) {
        const int w = 40 + rng.bounded(240);
        // Up to 39 pixels more than the horizon, so a shape may start above the upper edge; the
        // painter clips it there.
        const int h = 40 + rng.bounded(horizon);
        // w is at most 279, so the range stays positive and the shape lies within the width of the
        // picture.
        const int x = rng.bounded(width - w);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            QColor::fromHsv(rng.bounded(360), rng.bounded(120), 80 + rng.bounded(170)));
        // About a third are ellipses centred on the horizon. A rectangle's lower edge lies between
        // the horizon and half its height below it, so none floats in the sky.
        if (rng.bounded(3) == 0)
            painter.drawEllipse(x, horizon - h / 2, w, h);
        else
            painter.drawRect(x, horizon - h + rng.bounded(h / 2 + 1), w, h);
    }
    // The painter has to be done with the image before the pixels are changed directly.
    painter.end();
    // About one pixel in 24 is lifted or lowered by one step.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One draw for each of the 480,000 pixels, and one more for each of the roughly 20,000
            // changed. A change here shifts every later draw of the run, and with it all text
            // after the first photo.
            if (rng.bounded(24) != 0)
                continue;
            // The same step goes to all three channels, so the grain changes the brightness and
            // hardly the colour.
            const int grain = rng.bounded(2) == 0 ? -1 : 1;
            const QRgb pixel = line[x];
            // qRgb keeps only the low eight bits of each channel: without the bounds 255 + 1 would
            // turn into 0 and leave a wrong dot.
            line[x]
                = qRgb(qBound(0, qRed(pixel) + grain, 255), qBound(0, qGreen(pixel) + grain, 255),
                       qBound(0, qBlue(pixel) + grain, 255));
        }
    }
    return image;
}

// Fills a document in one pass: run() drives, addCompanies() collects the ids that addReport()
// then refers to, and fill() writes the rows of one table model. All of them draw from m_rng, so
// the order of the calls decides the contents as much as the seed does. The document and the
// options are only referenced and must outlive the generator.
class Generator
{
public:
    Generator(KVXDocument &document, const Options &options)
        : m_document(document)
        , m_options(options)
        , m_rng(options.seed)
    {
    }

    bool run();

private:
    bool addCompanies();
    bool addReport(int index);
    bool fill(KVXSqlTableModel *model, int rows, const std::function<KVXResult<int>()> &append,
              const std::function<void(KVXSqlTableModel *, int)> &set);
    // Needs a non-empty m_companies; addCompanies fails otherwise, and run() then stops before any
    // report asks for a company.
    QVariant company() { return m_companies.at(m_rng.bounded(m_companies.size())); }
    QString text(int minWords, int maxWords) { return sentence(m_rng, minWords, maxWords); }

    KVXDocument &m_document;
    const Options &m_options;
    QRandomGenerator m_rng;
    // Ids from both company lists, so a row can refer to a company of either.
    QList<int> m_companies;
    // Set by run() and lowered by addReport once a photo has its row. The share of each report and
    // the category of the next photo are both worked out from it.
    int m_photosLeft = 0;
    // A Monday; addReport moves it on from one working day to the next.
    QDate m_day = QDate(2021, 3, 1);
};

// Companies 0 to 9 go to the first list and 10 to 29 to the second. Their ids are collected only
// after both lists are written.
bool Generator::addCompanies()
{
    KVXSqlTableModel *list1 = m_document.modelCompany1();
    KVXSqlTableModel *list2 = m_document.modelCompany2();
    for (int i = 0; i < 30; ++i) {
        const bool firstList = i < 10;
        KVXSqlTableModel *model = firstList ? list1 : list2;
        // The two calls differ: the first list takes a name when the row is appended, the second
        // takes nothing.
        const KVXResult<int> appended = firstList
            ? m_document.appendCompany1(QStringLiteral("Planer %1").arg(i))
            : m_document.appendCompany2();
        if (appended.isError())
            return false;
        const int row = appended.value();
        model->setFieldData(row, QStringLiteral("company"), QStringLiteral("Firma %1 GmbH").arg(i));
        model->setFieldData(row, QStringLiteral("lastname"), pick(m_rng, words));
        model->setFieldData(row, QStringLiteral("street"), QStringLiteral("Bauweg %1").arg(i + 1));
        // Runs from 10000 to 10000 + 29 * 731 = 31199, so every code has five digits and none
        // comes twice.
        model->setFieldData(row, QStringLiteral("plz"), QStringLiteral("%1").arg(10000 + i * 731));
        model->setFieldData(row, QStringLiteral("city"), QStringLiteral("Musterstadt"));
        model->setFieldData(row, QStringLiteral("email"),
                            QStringLiteral("info@firma%1.example").arg(i));
        if (!firstList)
            model->setFieldData(row, QStringLiteral("type"), pick(m_rng, words));
    }
    if (!list1->submitAll() || !list2->submitAll())
        return false;
    // Takes every row the models hold, not just the rows appended above.
    for (KVXSqlTableModel *model : { list1, list2 }) {
        const int rows = model->rowCount(QModelIndex(), true);
        for (int row = 0; row < rows; ++row)
            m_companies << model->fieldData(row, QStringLiteral("id")).toInt();
    }
    return !m_companies.isEmpty();
}

// Appends rows through the document's own append call, gives them contents
// and writes them.
bool Generator::fill(KVXSqlTableModel *model, int rows,
                     const std::function<KVXResult<int>()> &append,
                     const std::function<void(KVXSqlTableModel *, int)> &set)
{
    // Checked before the first append, so a missing model leaves no row behind.
    if (!model)
        return false;
    for (int i = 0; i < rows; ++i) {
        // The append call tells which row it made. That need not be i, since the model may hold
        // rows already.
        const KVXResult<int> row = append();
        if (row.isError())
            return false;
        set(model, row.value());
    }
    // One write for all rows together. With rows at 0 nothing is appended, and the result is that
    // of submitAll alone.
    return model->submitAll();
}

// The order matters: the report is written first, as its id ties all other rows to it, and time
// records come after the workforce rows they name. The first failure ends the report with false,
// and run() gives up the whole document.
bool Generator::addReport(int index)
{
    KVXAllEntryTableModel *reports = m_document.modelEntryAll();
    // The new document brings its first report along.
    const KVXResult<int> appended = index == 0 ? KVXResult<int>(0) : m_document.appendEntry();
    if (appended.isError())
        return false;
    const int row = appended.value();
    const QTime start = timeOfDay(m_rng, 6, 9);
    reports->setFieldData(row, QStringLiteral("inspection_date"), m_day);
    reports->setFieldData(row, QStringLiteral("inspection_time_from"), start);
    // The start is 8:45 at the latest, so the end is 17:45 at the latest and never passes
    // midnight.
    reports->setFieldData(row, QStringLiteral("inspection_time_to"), start.addSecs(9 * 3600));
    reports->setFieldData(row, QStringLiteral("env_time"), start.addSecs(3600));
    reports->setFieldData(row, QStringLiteral("env_weather1"), pick(m_rng, weathers));
    reports->setFieldData(row, QStringLiteral("env_weather2"), pick(m_rng, weathers));
    // The draw is 0 to 34, which gives -5 to 29 degrees.
    reports->setFieldData(row, QStringLiteral("env_temperature"),
                          QStringLiteral("%1 °C").arg(int(m_rng.bounded(35)) - 5));
    reports->setFieldData(row, QStringLiteral("env_humidity"),
                          QStringLiteral("%1 %").arg(30 + m_rng.bounded(60)));
    reports->setFieldData(row, QStringLiteral("progress"), text(20, 80));
    reports->setFieldData(row, QStringLiteral("deficiencies"), text(5, 40));
    reports->setFieldData(row, QStringLiteral("notice"), text(5, 30));
    if (!reports->submitAll())
        return false;
    // Day 5 is Friday, so three days lead to Monday: 5 March 2021 is followed by 8 March. As the
    // first day is a Monday, no report falls on a weekend. The report's own date must be set
    // before this step.
    m_day = m_day.addDays(m_day.dayOfWeek() == 5 ? 3 : 1);

    // Read only after submitAll above has written the report.
    const int entryId = reports->fieldData(row, QStringLiteral("id")).toInt();
    const int rows = m_options.rowsPerTable;
    KVXDocument &d = m_document;
    // Shared by the categories whose rows need no more than a description and a company.
    const auto described = [this](KVXSqlTableModel *model, int r) {
        model->setFieldData(r, QStringLiteral("description"), text(4, 25));
        model->setFieldData(r, QStringLiteral("company_id"), company());
    };

    bool ok = fill(
        d.modelEntryAttendee(entryId), rows, [&] { return d.appendEntryAttendee(entryId); },
        [this](KVXSqlTableModel *model, int r) {
            model->setFieldData(r, QStringLiteral("company_id"), company());
            model->setFieldData(r, QStringLiteral("comment"), text(1, 8));
        });
    // From here on each step runs only while ok holds. After a failure the later models are not
    // even asked for, because they are arguments of the call that is skipped.
    ok = ok
        && fill(
             d.modelEntryWorkforce(entryId), rows, [&] { return d.appendEntryWorkforce(entryId); },
             [this](KVXSqlTableModel *model, int r) {
                 // Drawn once and kept, so that man_hours fits person_count: 3 persons give 24
                 // hours.
                 const int persons = 1 + m_rng.bounded(8);
                 model->setFieldData(r, QStringLiteral("company_id"), company());
                 model->setFieldData(r, QStringLiteral("comment"), text(3, 12));
                 model->setFieldData(r, QStringLiteral("person_count"), persons);
                 model->setFieldData(r, QStringLiteral("person_type"), pick(m_rng, personTypes));
                 model->setFieldData(r, QStringLiteral("man_hours"), persons * 8.0);
             });
    if (!ok)
        return false;

    // Time records belong to the workforce rows just written.
    KVXSqlTableModel *workforce = d.modelEntryWorkforce(entryId);
    // Read back from the model after fill has written it, so the list holds the ids of the stored
    // rows.
    QList<int> workforceIds;
    for (int r = 0; r < workforce->rowCount(QModelIndex(), true); ++r)
        workforceIds << workforce->fieldData(r, QStringLiteral("id")).toInt();
    // Captured by reference, so it counts on from one append to the next and hands out the
    // workforce rows in turn. With 20 ids a 21st record would start again at the first.
    int next = 0;
    ok = fill(
        d.modelEntryTimeRecording(entryId), rows,
        [&] {
            // The test for an empty list also keeps the modulo from dividing by zero.
            const int id
                = workforceIds.isEmpty() ? 0 : workforceIds.at(next++ % workforceIds.size());
            return d.appendEntryTimeRecording(entryId, id);
        },
        [this](KVXSqlTableModel *model, int r) {
            const QTime from = timeOfDay(m_rng, 6, 10);
            model->setFieldData(r, QStringLiteral("person_count"), 1 + m_rng.bounded(5));
            model->setFieldData(r, QStringLiteral("person_type"), pick(m_rng, personTypes));
            model->setFieldData(r, QStringLiteral("time_from"), from);
            model->setFieldData(r, QStringLiteral("time_to"), from.addSecs(8 * 3600));
            model->setFieldData(r, QStringLiteral("breaks"), 30);
            // The eight hours between time_from and time_to less the 30 minutes of breaks; the
            // three values have to be changed together.
            model->setFieldData(r, QStringLiteral("hours"), 7.5);
        });

    // entry_progress holds four categories and entry_task two: their rows
    // share the table's count.
    const int progressRows = rows / 4;
    // Holds its own copy of described and adds a date 0 to 29 days after m_day.
    const auto dated = [this, described](KVXSqlTableModel *model, int r) {
        described(model, r);
        model->setFieldData(r, QStringLiteral("date"), m_day.addDays(m_rng.bounded(30)));
    };
    ok = ok
        && fill(
             d.modelEntryDelay(entryId), progressRows, [&] { return d.appendEntryDelay(entryId); },
             dated);
    ok = ok
        && fill(
             d.modelEntryObstruction(entryId), progressRows,
             [&] { return d.appendEntryObstruction(entryId); }, dated);
    ok = ok
        && fill(
             d.modelEntryDfcy(entryId), progressRows, [&] { return d.appendEntryDfcy(entryId); },
             dated);
    // Takes what the division by four leaves over, so the four counts always add up to rows: 22
    // gives 5, 5, 5 and 7, and 3 gives 0, 0, 0 and 3.
    ok = ok
        && fill(
             d.modelEntryAcceptance(entryId), rows - 3 * progressRows,
             [&] { return d.appendEntryAcceptance(entryId); }, described);
    const int taskRows = rows / 2;
    ok = ok
        && fill(
             d.modelEntryDirective(entryId), taskRows,
             [&] { return d.appendEntryDirective(entryId); }, described);
    // The remainder again: 21 rows are split into 10 and 11.
    ok = ok
        && fill(
             d.modelEntryAuxiliaryservice(entryId), rows - taskRows,
             [&] { return d.appendEntryAuxiliaryservice(entryId); }, described);
    ok = ok
        && fill(
             d.modelEntryConstructionmeasure(entryId), rows,
             [&] { return d.appendEntryConstructionmeasure(entryId); },
             [this](KVXSqlTableModel *model, int r) {
                 const QTime from = timeOfDay(m_rng, 6, 12);
                 model->setFieldData(r, QStringLiteral("description"), text(4, 20));
                 model->setFieldData(r, QStringLiteral("timefrom"), from);
                 model->setFieldData(r, QStringLiteral("timeto"), from.addSecs(4 * 3600));
                 model->setFieldData(r, QStringLiteral("location"),
                                     QStringLiteral("Achse %1").arg(m_rng.bounded(20)));
                 model->setFieldData(r, QStringLiteral("kks"), text(1, 4));
                 model->setFieldData(r, QStringLiteral("company_id"), company());
             });
    ok = ok
        && fill(
             d.modelEntryConstructionmaterial(entryId), rows,
             [&] { return d.appendEntryConstructionmaterial(entryId); },
             [this](KVXSqlTableModel *model, int r) {
                 model->setFieldData(r, QStringLiteral("company_id"), company());
                 model->setFieldData(r, QStringLiteral("material"), pick(m_rng, words));
                 // The decimal point matters: with a double the generator gives fractions from 0
                 // up to but not including 500, with an int it would give whole numbers.
                 model->setFieldData(r, QStringLiteral("quantity"), m_rng.bounded(500.0));
                 model->setFieldData(r, QStringLiteral("unit"), pick(m_rng, units));
                 model->setFieldData(r, QStringLiteral("process"), text(2, 8));
                 model->setFieldData(r, QStringLiteral("material_temperature"),
                                     5 + m_rng.bounded(20));
                 model->setFieldData(r, QStringLiteral("conditions"), text(2, 8));
                 model->setFieldData(r, QStringLiteral("workflow"), text(2, 10));
                 model->setFieldData(r, QStringLiteral("note"), text(2, 10));
             });
    ok = ok
        && fill(
             d.modelEntryScheduleddelivery(entryId), rows,
             [&] { return d.appendEntryScheduleddelivery(entryId); },
             [this](KVXSqlTableModel *model, int r) {
                 model->setFieldData(r, QStringLiteral("deliverynumber"),
                                     QStringLiteral("LS-%1").arg(m_rng.bounded(1000000)));
                 // One letter from A to F.
                 model->setFieldData(r, QStringLiteral("deliveryindex"),
                                     QString(QChar('A' + m_rng.bounded(6))));
                 model->setFieldData(r, QStringLiteral("deliverydate"), m_day);
                 model->setFieldData(r, QStringLiteral("company_id"), company());
                 model->setFieldData(r, QStringLiteral("comment"), text(2, 12));
             });
    ok = ok
        && fill(
             d.modelEntryTelephoneNotice(entryId), rows,
             [&] { return d.appendEntryTelephoneNotice(entryId); },
             [this](KVXSqlTableModel *model, int r) {
                 model->setFieldData(r, QStringLiteral("description"), text(4, 25));
                 model->setFieldData(r, QStringLiteral("company_id"), company());
                 model->setFieldData(r, QStringLiteral("time"), timeOfDay(m_rng, 7, 17));
             });
    ok = ok
        && fill(
             d.modelEntryConcern(entryId), rows, [&] { return d.appendEntryConcern(entryId); },
             described);
    ok = ok
        && fill(
             d.modelEntryEquipment(entryId), rows, [&] { return d.appendEntryEquipment(entryId); },
             [this](KVXSqlTableModel *model, int r) {
                 // At the latest 9:45, so exit_time six hours later is 15:45 at most, on the same
                 // day.
                 const QTime in = timeOfDay(m_rng, 6, 10);
                 model->setFieldData(r, QStringLiteral("equipment"), pick(m_rng, machines));
                 model->setFieldData(r, QStringLiteral("operating_zone"), text(1, 4));
                 model->setFieldData(r, QStringLiteral("company_id"), company());
                 model->setFieldData(r, QStringLiteral("entry_time"), in);
                 model->setFieldData(r, QStringLiteral("exit_time"), in.addSecs(6 * 3600));
                 model->setFieldData(r, QStringLiteral("operating_time"), 300);
                 model->setFieldData(r, QStringLiteral("downtime"), m_rng.bounded(60));
                 model->setFieldData(r, QStringLiteral("downtime_reasons"), text(1, 6));
                 model->setFieldData(r, QStringLiteral("comment"), text(1, 8));
             });
    if (!ok)
        return false;

    // Photos are spread evenly over the reports and cycle through the five
    // photo categories.
    const int reportsLeft = m_options.reports - index;
    // Division rounded up over the reports still to come, this one included, so the last report
    // takes all that is left. 5 photos in 3 reports: (5 + 2) / 3 = 2, then (3 + 1) / 2 = 2, then 1
    // / 1 = 1.
    const int photos = (m_photosLeft + reportsLeft - 1) / reportsLeft;
    for (int i = 0; i < photos; ++i) {
        // The picture is stored first, because the photo row appended below needs its id.
        const KVXResult<int> stored = d.createImageFromPixmap(QPixmap::fromImage(photo(m_rng)));
        if (stored.isError()) {
            say(stored.error().userText());
            return false;
        }
        const int id = stored.value();
        // The number of photos already stored, modulo 5, plus 1. It runs on across reports: with
        // two photos each, the first report gets categories 1 and 2, the second 3 and 4, the third
        // 5 and 1.
        const int type = 1 + (m_options.photos - m_photosLeft) % 5;
        const QString caption = text(2, 6);
        using Append = KVXResult<int> (KVXDocument::*)(int, const QDate &, const QString &, int);
        // This table and the one below are both indexed by type - 1, so they need the same order
        // and as many entries as the modulo above.
        static const Append appends[]
            = { &KVXDocument::appendEntryPhoto1, &KVXDocument::appendEntryPhoto2,
                &KVXDocument::appendEntryPhoto3, &KVXDocument::appendEntryPhoto4,
                &KVXDocument::appendEntryPhoto5 };
        using Model = KVXSqlTableModel *(KVXDocument::*)(int);
        static const Model models[]
            = { &KVXDocument::modelEntryPhoto1, &KVXDocument::modelEntryPhoto2,
                &KVXDocument::modelEntryPhoto3, &KVXDocument::modelEntryPhoto4,
                &KVXDocument::modelEntryPhoto5 };
        ok = fill((d.*models[type - 1])(entryId), 1,
                  [&] { return (d.*appends[type - 1])(entryId, m_day, caption, id); },
                  [this](KVXSqlTableModel *model, int r) {
                      model->setFieldData(r, QStringLiteral("comment"), text(3, 15));
                      model->setFieldData(r, QStringLiteral("company_id"), company());
                  });
        if (!ok)
            return false;
        // Only after the row is written, since type above is worked out from the old value.
        --m_photosLeft;
    }
    return true;
}

// True only if every step worked, including the save and the close. The companies come before the
// reports, and the file gets its final name only after the last report's transaction has ended.
bool Generator::run()
{
    if (m_document.newDocument().isError())
        return false;
    m_photosLeft = m_options.photos;
    QElapsedTimer clock;
    clock.start();
    {
        // The block closes this guard before the loop opens the one of the first report.
        KVXTransactionGuard guard(&m_document);
        if (!addCompanies() || !guard.end())
            return false;
    }
    for (int index = 0; index < m_options.reports; ++index) {
        // One transaction per report: the rows reach the file together, not
        // one synchronised write each.
        KVXTransactionGuard guard(&m_document);
        // end() is reached only when the report is complete, and its result counts as well, so a
        // failed end of the transaction stops the run too.
        if (!addReport(index) || !guard.end()) {
            say(QStringLiteral("report %1 could not be written").arg(index + 1));
            return false;
        }
        // A report's models are only needed while it is filled; building
        // them for every report at once would hold the whole document in memory.
        if ((index + 1) % 20 == 0) {
            // This works because addReport fetches its models anew each time and the generator
            // keeps only ids between reports. The next report needs the document's models again,
            // hence the second call.
            m_document.releaseModels();
            m_document.ensureDocumentModels();
        }
        // Every 50th report and the last one, so a small document reports its end too.
        if ((index + 1) % 50 == 0 || index + 1 == m_options.reports)
            say(QStringLiteral("%1/%2 reports, %3 s")
                    .arg(index + 1)
                    .arg(m_options.reports)
                    .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    }
    const KVXError saved = m_document.save(m_options.output);
    KVXMessage::showError(nullptr, saved);
    // Tried even when saving failed, so the document is closed either way; the result below needs
    // both to be ok.
    const KVXError closed = m_document.close();
    KVXMessage::showError(nullptr, closed);
    return saved.isOk() && closed.isOk();
}

// Boxes would stop an unattended run: print them and take the default.
QMessageBox::StandardButton answer(const KVXMessage::Request &request)
{
    say(QStringLiteral("[%1] %2").arg(request.title, request.text));
    // The request's own default comes first, then Yes if it is offered, then Ok.
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    return request.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok;
}

} // namespace

// Exit codes: 0 for a written document, 1 for an output that exists already or a failed run, 2 for
// a wrong command line.
int main(int argc, char *argv[])
{
    // Before any thread runs, as the program does: the files written get
    // their rights from it.
    KVXFilePlacing::readUmaskAtStart();
    // Qt picks its platform when the QApplication is made, so this has to come before it. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KVXResources::init();
    QApplication app(argc, argv);
    KVXServices::install();
    QCoreApplication::setOrganizationName(Wj::OrganisationName);
    QCoreApplication::setApplicationName(Wj::ApplicationName);
    // Set before the document exists, so that questions raised while it is made and filled already
    // go to answer().
    KVXMessage::setResponder(&answer);

    Options options;
    // Zero reports are within the range parseOptions accepts and are turned down here; zero rows
    // or photos are allowed.
    if (!parseOptions(app.arguments().mid(1), options) || options.reports < 1)
        return usage();
    // Asked before any work starts, so the user learns of it at once and not at the end of a long
    // run.
    if (QFileInfo::exists(options.output)) {
        say(QStringLiteral("%1 exists already; remove it first").arg(options.output));
        return 1;
    }
    KVXDocument document;
    Generator generator(document, options);
    if (!generator.run()) {
        say(QStringLiteral("generating %1 failed").arg(options.output));
        return 1;
    }
    // run() has closed the document by now, so the size is that of the finished file.
    say(QStringLiteral("wrote %1 (%2 bytes)")
            .arg(options.output)
            .arg(QFileInfo(options.output).size()));
    return 0;
}
