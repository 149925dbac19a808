// The date search: the colour, weight and fill of each kind of day cell, and
// where the selection goes after a click with and without a report; the
// report's date field under the languages' date forms.
#include "core/kvxmessage.h"
#include "editor/kvxentrydatewidget.h"
#include "widgets/advancedcalendar.h"
#include "widgets/kvxdateedit.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QtTest>

namespace {
// The ground both painters start from. An unfilled day cell must still show it, so it doubles as
// the expected background in cellPainting().
const QColor Paper(Qt::white);

// What paint() reads back from a painted cell; cellPainting() checks colour, weight and fill
// separately from it.
struct Cell
{
    // A set, so a number drawn with one pen gives exactly one entry; any second colour in the cell
    // makes the comparison fail.
    QSet<QRgb> ink;
    // Stands for the font weight: bold strokes cover more pixels, so the count is held against
    // referenceInk().
    int inkPixels = 0;
    QRgb background = 0;
};

// Paints one day cell as the calendar does.
Cell paint(const AdvancedCalendar &calendar, const QDate &date)
{
    // RGB32 reads back fully opaque pixels, which compare directly with QColor::rgb().
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Paper);
    {
        // The painter lives in its own block so that it has ended before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        calendar.paintCell(&painter, image.rect(), date);
    }
    Cell cell;
    // One pixel in from the corner lies clear of the centred day number, so it shows the fill or
    // the paper.
    cell.background = image.pixel(1, 1);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != cell.background) {
                cell.ink.insert(image.pixel(x, y));
                ++cell.inkPixels;
            }
        }
    }
    return cell;
}

// Pixels of a day number drawn the same way with a plain or a bold font.
int referenceInk(const QDate &date, bool bold)
{
    // Same size, ground and centring as in paint(); the counts are compared exactly, so a change
    // to one image must be made in the other too.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Paper);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        // A default QFont picks up the application font, including the strategy set in
        // initTestCase().
        QFont font;
        font.setBold(bold);
        painter.setFont(font);
        // Any pen that differs from the paper would do, since only the number of pixels is
        // returned.
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(date.day()));
    }
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != Paper.rgb();
    return count;
}
} // namespace

class TstEntryDate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellPainting_data();
    void cellPainting();
    void availableDatesReplaceTheList();
    void clickSelection_data();
    void clickSelection();
    void listSwitchSelectsWithoutAsking();
    void form();
    void dateFieldReadsItsOwnForm_data();
    void dateFieldReadsItsOwnForm();
};

void TstEntryDate::initTestCase()
{
    // Glyphs without anti-aliasing carry exactly the pen colour; the cell's
    // bold font is a default font and so takes this over too.
    QFont font = QApplication::font();
    // With smoothing, edge pixels would be blends of pen and ground, and a cell's ink would hold
    // more than one colour.
    font.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(font);
}

void TstEntryDate::cellPainting_data()
{
    QTest::addColumn<QDate>("date");
    // The one pen colour expected. Red is already at full brightness, so lighter() takes away
    // saturation instead: 140 gives about (255, 102, 102), and 150 is paler still.
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("filled");

    // June 2025 shown; reports on Tue 3 and Sun 8 June, on Tue 27 May and on
    // Sat 5 July; 10 June selected.
    const QColor red(Qt::red);
    // 10 June is a Tuesday without a report, so without the selection it would be grey; the red
    // shows that the selection decides the colour, while the weight stays plain.
    QTest::newRow("selected, no report") << QDate(2025, 6, 10) << red << false << true;
    QTest::newRow("report, in month, weekend") << QDate(2025, 6, 8) << red << true << false;
    QTest::newRow("report, in month, weekday")
        << QDate(2025, 6, 3) << QColor(Qt::black) << true << false;
    QTest::newRow("report, other month, weekend")
        << QDate(2025, 7, 5) << red.lighter(140) << true << false;
    QTest::newRow("report, other month, weekday")
        << QDate(2025, 5, 27) << QColor(Qt::gray).lighter(105) << true << false;
    QTest::newRow("no report, other month")
        << QDate(2025, 7, 2) << QColor(Qt::lightGray) << false << false;
    QTest::newRow("no report, in month, weekend")
        << QDate(2025, 6, 14) << red.lighter(150) << false << false;
    QTest::newRow("no report, in month, weekday")
        << QDate(2025, 6, 11) << QColor(Qt::gray).lighter(120) << false << false;
}

// Each row paints with a fresh calendar in the same state, so the rows differ only in the day
// asked for.
void TstEntryDate::cellPainting()
{
    QFETCH(QDate, date);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    QFETCH(bool, filled);

    AdvancedCalendar calendar;
    calendar.setAvailableDates(
        { QDate(2025, 6, 3), QDate(2025, 6, 8), QDate(2025, 5, 27), QDate(2025, 7, 5) });
    // The page decides which days count as belonging to another month. The date selected next is
    // in June too, so the page stays.
    calendar.setCurrentPage(2025, 6);
    calendar.setSelectedDate(QDate(2025, 6, 10));
    QVERIFY(!calendar.isGridVisible());

    const Cell cell = paint(calendar, date);
    // A cell without any number would fail here as well, because its set would be empty.
    QCOMPARE(cell.ink, QSet<QRgb>({ colour.rgb() }));
    QCOMPARE(cell.background, filled ? QColor(Qt::lightGray).lighter(115).rgb() : Paper.rgb());
    QCOMPARE(cell.inkPixels, referenceInk(date, bold));

    // The selected report day is red and bold on the fill.
    calendar.setSelectedDate(QDate(2025, 6, 3));
    // 3 June is black in the weekday row above, so its red here comes from the selection alone.
    const Cell selected = paint(calendar, QDate(2025, 6, 3));
    QCOMPARE(selected.ink, QSet<QRgb>({ QColor(Qt::red).rgb() }));
    QCOMPARE(selected.background, QColor(Qt::lightGray).lighter(115).rgb());
    QCOMPARE(selected.inkPixels, referenceInk(QDate(2025, 6, 3), true));
}

void TstEntryDate::availableDatesReplaceTheList()
{
    KVXEntryDateWidget widget;
    AdvancedCalendar *calendar = widget.calendar();
    // Switched on first, so that the check below proves that setting the dates switches the grid
    // off.
    calendar->setGridVisible(true);
    widget.setAvailableDates({ QDate(2025, 6, 3), QDate(2025, 6, 8) });
    QVERIFY(calendar->isAvailable(QDate(2025, 6, 8)));
    QVERIFY(!calendar->isGridVisible());
    // The second list shares no day with the first: if the lists were merged, 8 June would still
    // be available.
    widget.setAvailableDates({ QDate(2025, 6, 9) });
    QVERIFY(!calendar->isAvailable(QDate(2025, 6, 8)));
    QCOMPARE(widget.availableDates(), QList<QDate>({ QDate(2025, 6, 9) }));
    widget.setAvailableDates({});
    QVERIFY(widget.availableDates().isEmpty());
}

void TstEntryDate::clickSelection_data()
{
    QTest::addColumn<QList<QDate>>("reports");
    QTest::addColumn<QList<QDate>>("clicks");
    QTest::addColumn<QDate>("selected");
    // The value of lastDate() after all clicks: the last day for which a report was found, not the
    // last day clicked.
    QTest::addColumn<QDate>("last");

    const QList<QDate> june { QDate(2025, 6, 3), QDate(2025, 6, 8) };
    QTest::newRow("a report day stays selected")
        << june << QList<QDate>({ QDate(2025, 6, 8) }) << QDate(2025, 6, 8) << QDate(2025, 6, 8);
    // The click on 8 June finds a report and is remembered. 10 June finds none and lies in the
    // same month, so the selection returns to 8 June.
    QTest::newRow("a day without report goes back to the last report day")
        << june << QList<QDate>({ QDate(2025, 6, 8), QDate(2025, 6, 10) }) << QDate(2025, 6, 8)
        << QDate(2025, 6, 8);
    QTest::newRow("in another month the clicked day stays")
        << june << QList<QDate>({ QDate(2025, 6, 8), QDate(2025, 7, 2) }) << QDate(2025, 7, 2)
        << QDate(2025, 6, 8);
    // Both dates are in month 6, so this row fails if only the month numbers are compared and not
    // the years.
    QTest::newRow("same month a year later: the clicked day stays")
        << june << QList<QDate>({ QDate(2025, 6, 8), QDate(2026, 6, 10) }) << QDate(2026, 6, 10)
        << QDate(2025, 6, 8);
    // No click finds a report, so lastDate() keeps its starting value, today.
    QTest::newRow("no reports: the clicked day stays")
        << QList<QDate>() << QList<QDate>({ QDate(2025, 6, 10) }) << QDate(2025, 6, 10)
        << QDate::currentDate();
}

void TstEntryDate::clickSelection()
{
    QFETCH(QList<QDate>, reports);
    QFETCH(QList<QDate>, clicks);
    QFETCH(QDate, selected);
    QFETCH(QDate, last);

    KVXEntryDateWidget widget;
    widget.setAvailableDates(reports);
    QList<QDate> asked;
    // The answer travels back through the reference, so the handler has to run directly, before
    // the emit returns.
    connect(&widget, &KVXEntryDateWidget::dateSelected, &widget,
            [&](const QDate &date, bool &found) {
                asked << date;
                found = reports.contains(date);
            });
    AdvancedCalendar *calendar = widget.calendar();
    for (const QDate &date : clicks) {
        // What a click on a day does to the calendar before it reports it.
        calendar->setCurrentPage(date.year(), date.month());
        calendar->setSelectedDate(date);
        // Setting the selection from code does not emit clicked(), so the signal is sent by hand,
        // after page and selection are in place.
        emit calendar->clicked(date);
    }
    // One question for each click, in order: going back to the last report day must not ask again.
    QCOMPARE(asked, clicks);
    QCOMPARE(calendar->selectedDate(), selected);
    QCOMPARE(widget.lastDate(), last);
}

// The slot moves selection, month and last date together, but leaves dateSelected() unsent, since
// the list has already made the choice.
void TstEntryDate::listSwitchSelectsWithoutAsking()
{
    KVXEntryDateWidget widget;
    QSignalSpy asked(&widget, &KVXEntryDateWidget::dateSelected);
    widget.slot_dateSelected(QDate(2025, 6, 8));
    QCOMPARE(widget.calendar()->selectedDate(), QDate(2025, 6, 8));
    QCOMPARE(widget.calendar()->monthShown(), 6);
    QCOMPARE(widget.lastDate(), QDate(2025, 6, 8));
    QCOMPARE(asked.count(), 0);

    // A later click without a report falls back to the day the list chose.
    connect(&widget, &KVXEntryDateWidget::dateSelected, &widget,
            [](const QDate &, bool &found) { found = false; });
    // 20 June is in the same month as the listed 8 June, which is the condition for falling back.
    widget.calendar()->setSelectedDate(QDate(2025, 6, 20));
    emit widget.calendar()->clicked(QDate(2025, 6, 20));
    QCOMPARE(widget.calendar()->selectedDate(), QDate(2025, 6, 8));
}

void TstEntryDate::form()
{
    KVXEntryDateWidget widget;
    QCOMPARE(widget.objectName(), QStringLiteral("KVXEntryDateWidgetClass"));
    QCOMPARE(widget.windowTitle(), QStringLiteral("KVXEntryDateWidget"));
    QCOMPARE(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(widget.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(widget.findChild<AdvancedCalendar *>(QStringLiteral("calendarWidget")));
    // Before any click or list choice the last date is today, which the row without reports in
    // clickSelection_data() relies on.
    QCOMPARE(widget.lastDate(), QDate::currentDate());
}

void TstEntryDate::dateFieldReadsItsOwnForm_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("read");
    // An empty title means that the text is read without any message.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    const QLocale french(QLocale::French, QLocale::France);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // The date the field holds before typing; a refused text must leave it unchanged.
    const QDate held(2026, 12, 3);
    const QString formatError = QStringLiteral("Format-Fehler");
    const QString formatText = QStringLiteral(
        "Das eingegebene Datum ist nicht korrekt. Bitte verwenden Sie das Format %1!");
    const QString missing = QStringLiteral("Ungültiges Datum");
    const QString missingText = QStringLiteral(
        "Den %1 gibt es nicht. Bitte geben Sie ein Datum ein, das es im Kalender gibt.");

    // Day first in French, month first in American: "5/1/2027" here and "1/5/2027" below both mean
    // 5 January.
    QTest::newRow("French, single digits") << french << "5/1/2027" << QDate(2027, 1, 5) << ""
                                           << "";
    QTest::newRow("French, as shown") << french << "05/01/2027" << QDate(2027, 1, 5) << ""
                                      << "";
    QTest::newRow("French, two-digit year") << french << "5/1/27" << QDate(2027, 1, 5) << ""
                                            << "";
    QTest::newRow("French, the German form still reads")
        << french << "5.1.2027" << QDate(2027, 1, 5) << ""
        << "";
    // The order and separators in the message follow the locale, but the letters stay German:
    // TT/MM/JJJJ here, MM/TT/JJJJ for American.
    QTest::newRow("French, letters: its own form named")
        << french << "demain" << held << formatError << formatText.arg("TT/MM/JJJJ");
    // The form is right but February has no 31st, so the message quotes the typed text instead of
    // naming a format.
    QTest::newRow("French, no such day")
        << french << "31/2/2027" << held << missing << missingText.arg("31/2/2027");
    QTest::newRow("American, single digits") << american << "1/5/2027" << QDate(2027, 1, 5) << ""
                                             << "";
    QTest::newRow("American, letters: its own form named")
        << american << "tomorrow" << held << formatError << formatText.arg("MM/TT/JJJJ");
    QTest::newRow("German, single digits") << german << "5.1.2027" << QDate(2027, 1, 5) << ""
                                           << "";
    QTest::newRow("German, letters")
        << german << "morgen" << held << formatError << formatText.arg("TT.MM.JJJJ");
}

// Typed into the report's "Datum" field and left, as the editor reads it.
void TstEntryDate::dateFieldReadsItsOwnForm()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QDate, read);
    QFETCH(QString, title);
    QFETCH(QString, message);

    // A default-constructed QLocale is a copy of the current default, kept so it can be put back.
    const QLocale before;
    QLocale::setDefault(locale);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    QDate got;
    QString shownBefore;
    {
        KVXDateEdit field;
        field.setObjectName(QStringLiteral("entrydataInspectionDate"));
        field.setDate(QDate(2026, 12, 3));
        shownBefore = field.text();
        // The typed keys then replace the shown date instead of being added to it.
        field.selectAll();
        QTest::keyClicks(&field, typed);
        got = field.date();
        // Events still queued run while the field exists and the recorder is listening.
        QCoreApplication::processEvents();
    }
    // Put back before the first comparison: a failing QCOMPARE leaves the function at once and
    // would carry the locale into later rows.
    QLocale::setDefault(before);

    // The language's short form with the year written whole.
    QString shownForm = locale.dateFormat(QLocale::ShortFormat);
    // Shortening first makes both year forms equal; otherwise "yyyy" would grow to eight letters.
    // "dd.MM.yy" becomes "dd.MM.yyyy", and "dd/MM/yyyy" ends as it began.
    shownForm.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    shownForm.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QCOMPARE(shownBefore, QDate(2026, 12, 3).toString(shownForm));
    QCOMPARE(got, read);
    if (title.isEmpty()) {
        QCOMPARE(recorder.requests().size(), 0);
        return;
    }
    // Exactly one message, although the date was read and events were processed afterwards.
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, title);
    QCOMPARE(recorder.lastText(), message);
}

// Qt's own main suffices: it creates the QApplication the widgets need, and no test here opens the
// main window or a document.
QTEST_MAIN(TstEntryDate)
#include "tst_entrydate.moc"
