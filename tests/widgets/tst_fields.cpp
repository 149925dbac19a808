// The date field, the time field with its validator and the time picker:
// what they accept, how they read and write, and what the picker preselects;
// where Tab puts the cursor in a filled text field.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "tests/common/testmain.h"
#include "widgets/cwjtimevalidator.h"
#include "widgets/kvxcompletertextedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxspellcheckertextedit.h"
#include "widgets/kvxtimeedit.h"
#include "widgets/kvxtimepickerwidget.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

// Drives the date field, the time field and its validator, the calendar and the time picker, and
// the focus handling of two text edits, as a user or a calling program would. Most cases set or
// type a text, read it through the field, and compare both the value and the text the reading
// leaves behind. Reading may rewrite the field, so a text is checked before the read, or set anew,
// wherever its raw form matters. Warnings are gathered by a recorder and reach it only once the
// event loop runs, which is why events are processed before they are counted. The mark for a
// modified document is shared by the whole program: filling a field must leave it alone, while a
// choice in the calendar or picker must set it.
class TstFields : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function and every data row. Without it, a mark set by a
    // calendar or picker test would still stand when a later one checks that nothing is marked.
    void init() { clearDocumentModified(); }

    void dateReading_data();
    void dateReading();
    void dateRefusedTextFallsBackWithWarning_data();
    void dateRefusedTextFallsBackWithWarning();
    void dateFollowsLanguage_data();
    void dateFollowsLanguage();
    void emptyDateOrNullIsSilent();
    void fillingDateDoesNotMarkModified();
    void calendarClickWritesDateAndMarksModified();
    void calendarOverBadTextShowsToday();
    void calendarHidesOnDeactivation();

    void timeValidator_data();
    void timeValidator();
    void timeReading_data();
    void timeReading();
    void timeWriting_data();
    void timeWriting();
    void typingRefusesInvalidTimes();
    void typedTextThatIsNoTime_data();
    void typedTextThatIsNoTime();
    void tabIntoFilledTextGoesToItsEnd_data();
    void tabIntoFilledTextGoesToItsEnd();
    void pickerPreselection_data();
    void pickerPreselection();
    void pickerHourKeepsOpenMinuteWrites();
    void pickerOkAndCancel();
    void pickerForm();
};

// The text after reading equals the text before it in each row: a date that can be read is not
// reformatted. Two-digit years always land in this century, so "5.3.99" is 2099, and 1999 has to
// be written with four digits.
void TstFields::dateReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QString>("textAfter");

    QTest::newRow("short form") << "5.3.15" << QDate(2015, 3, 5) << "5.3.15";
    QTest::newRow("short form padded") << "05.03.15" << QDate(2015, 3, 5) << "05.03.15";
    QTest::newRow("two-digit 99 is 2099") << "5.3.99" << QDate(2099, 3, 5) << "5.3.99";
    QTest::newRow("two-digit 00 is 2000") << "1.1.00" << QDate(2000, 1, 1) << "1.1.00";
    QTest::newRow("long form") << "5.3.2015" << QDate(2015, 3, 5) << "5.3.2015";
    QTest::newRow("long form padded") << "05.03.2015" << QDate(2015, 3, 5) << "05.03.2015";
    QTest::newRow("long form old year") << "24.12.1999" << QDate(1999, 12, 24) << "24.12.1999";
}

void TstFields::dateReading()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QFETCH(QString, textAfter);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXDateEdit field;
    field.setText(text);
    QCOMPARE(field.date(), expected);
    QCOMPARE(field.text(), textAfter);
    QCOMPARE(field.dateOrNull(), expected);
    // A warning would come only with the event loop, so the recorder proves nothing until the
    // events have run.
    QCoreApplication::processEvents();
    QVERIFY(recorder.requests().isEmpty());

    // Writing, unlike reading, brings the text into the full form: "5.3.15" turns into
    // "05.03.2015".
    field.setDate(field.date());
    QCOMPARE(field.text(), expected.toString(QStringLiteral("dd.MM.yyyy")));
}

void TstFields::dateFollowsLanguage_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");

    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "15.12.2026";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << "15/12/2026";
}

// Under another language the field shows the date in that locale's short
// form, as the report list and the heading do, with the year whole, and
// reads it back; the German form is still read.
void TstFields::dateFollowsLanguage()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    // A default-constructed QLocale is a copy of the current default, kept here so that the
    // following tests get it back.
    const QLocale before;
    QLocale::setDefault(locale);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    {
        KVXDateEdit field;
        field.setDate(QDate(2026, 12, 15));
        QCOMPARE(field.text(), shown);
        QCOMPARE(field.date(), QDate(2026, 12, 15));
        // Day first under both languages: "3.4.27" is the 3rd of April 2027, not the 4th of March.
        field.setText(QStringLiteral("3.4.27"));
        QCOMPARE(field.date(), QDate(2027, 4, 3));
        // Takes the pattern from the locale itself, so the field must read whatever Qt puts out as
        // the short form, even if that has a two-digit year.
        field.setText(QDate(2028, 1, 2).toString(QLocale().dateFormat(QLocale::ShortFormat)));
        QCOMPARE(field.date(), QDate(2028, 1, 2));
        // Runs inside the block, so that a waiting warning would arrive while the field still
        // lives and the test language still applies.
        QCoreApplication::processEvents();
    }
    QLocale::setDefault(before);
    QVERIFY(recorder.requests().isEmpty());
}

void TstFields::dateRefusedTextFallsBackWithWarning_data()
{
    // An invalid "held" means that no date was written to the field beforehand, and "orNull" picks
    // dateOrNull() over date() as the reader. "expected" is both what the read returns and what
    // the field shows afterwards.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("orNull");
    QTest::addColumn<QDate>("held");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");

    const QDate today = QDate::currentDate();
    const QDate held(2026, 12, 3);
    const QString format = QStringLiteral("Format-Fehler");
    const QString formatText = QStringLiteral(
        "Das eingegebene Datum ist nicht korrekt. Bitte verwenden Sie das Format TT.MM.JJJJ!");
    // Two kinds of refusal are told apart. A text without the shape of a date, such as "heute" or
    // "5.3.015", gets the format message; one with the right shape that names no day of the
    // calendar, such as "31.02.2015" or "3.13.26", gets this title and is quoted in the message.
    const QString missing = QStringLiteral("Ungültiges Datum");
    QTest::newRow("letters") << "heute" << false << QDate() << today << format << formatText;
    QTest::newRow("three-digit year")
        << "5.3.015" << false << QDate() << today << format << formatText;
    // An empty text is refused only where a date is demanded. Read with dateOrNull() in a field
    // that never held one, it is a valid answer and raises no warning, as
    // emptyDateOrNullIsSilent() checks.
    QTest::newRow("empty, read with date")
        << "" << false << QDate() << today << format << formatText;
    QTest::newRow("impossible day, no date held")
        << "31.02.2015" << false << QDate() << today << missing
        << "Den 31.02.2015 gibt es nicht. Bitte geben Sie ein Datum ein, das es im Kalender gibt.";
    // A field that held a date keeps it: a mistyped day does not move the
    // report to another one.
    QTest::newRow("impossible day over a date")
        << "31.02.2026" << false << held << held << missing
        << "Den 31.02.2026 gibt es nicht. Bitte geben Sie ein Datum ein, das es im Kalender gibt.";
    QTest::newRow("thirteenth month over a date, short form")
        << "3.13.26" << false << held << held << missing
        << "Den 3.13.26 gibt es nicht. Bitte geben Sie ein Datum ein, das es im Kalender gibt.";
    QTest::newRow("letters over a date")
        << "morgen" << false << held << held << format << formatText;
    QTest::newRow("emptied over a date") << "" << false << held << held << format << formatText;
    QTest::newRow("letters over a date, read with dateOrNull")
        << "x" << true << held << held << format << formatText;
    // An empty cell that allows empty stays empty.
    QTest::newRow("letters, read with dateOrNull, no date held")
        << "x" << true << QDate() << QDate() << format << formatText;
}

void TstFields::dateRefusedTextFallsBackWithWarning()
{
    QFETCH(QString, text);
    QFETCH(bool, orNull);
    QFETCH(QDate, held);
    QFETCH(QDate, expected);
    QFETCH(QString, title);
    QFETCH(QString, message);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXDateEdit field;
    // An invalid date must not be passed on: setDate() would write today's date for it, and the
    // rows meant to start without a date would then have one to fall back to.
    if (held.isValid())
        field.setDate(held);
    field.setText(text);
    const QDate read = orNull ? field.dateOrNull() : field.date();
    QCOMPARE(read, expected);
    // The refused text does not stay in the field: it is replaced by the date that was returned,
    // or by nothing if that is null.
    QCOMPARE(field.text(),
             expected.isValid() ? expected.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    // The warning waits for the event loop, so the caller's work is done first.
    QVERIFY(recorder.requests().isEmpty());
    QCoreApplication::processEvents();
    // Exactly one: a single refused read may not warn twice.
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
    QCOMPARE(recorder.requests().first().title, title);
    QCOMPARE(recorder.lastText(), message);

    // A date read whole is the one a later slip falls back to.
    field.setText(QStringLiteral("5.3.2027"));
    // This read is needed for the next step, as it makes 5 March 2027 the held date. The 30th of
    // February after it then returns that day instead of the date from the row.
    QCOMPARE(field.date(), QDate(2027, 3, 5));
    field.setText(QStringLiteral("30.02.2027"));
    QCOMPARE(field.date(), QDate(2027, 3, 5));
    // The second refusal has queued a warning too; it is let out here while the recorder still
    // exists to take it.
    QCoreApplication::processEvents();
}

void TstFields::emptyDateOrNullIsSilent()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXDateEdit field;
    // A fresh field gives null here, where date() would have given today and a warning.
    QVERIFY(field.dateOrNull().isNull());
    QCOMPARE(field.text(), QString());
    QCoreApplication::processEvents();
    QVERIFY(recorder.requests().isEmpty());
}

void TstFields::fillingDateDoesNotMarkModified()
{
    KVXDateEdit field;
    field.setDate(QDate(2020, 2, 29));
    QCOMPARE(field.text(), QStringLiteral("29.02.2020"));
    // A null date does not empty the field; it fills in today.
    field.setDate(QDate());
    QCOMPARE(field.text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    // The way through the Qt property is covered as well: it has to leave the document unmarked
    // just as setDate() does.
    field.setProperty("date", QDate(2021, 1, 2));
    QCOMPARE(field.property("date").toDate(), QDate(2021, 1, 2));
    QVERIFY(!KVXDocumentModified::isMarked());
}

void TstFields::calendarClickWritesDateAndMarksModified()
{
    KVXDateEdit field;
    field.setDate(QDate(2015, 3, 5));
    // Goes through the real button and so covers its connection to the slot, which the other
    // calendar tests call directly.
    field.findChild<QToolButton *>(QStringLiteral("toolButtonPopup"))->click();
    QCalendarWidget *calendar = field.calendar();
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(2015, 3, 5));
    QVERIFY(calendar->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(calendar->windowTitle(), QStringLiteral("Datum auswählen"));

    // Stands in for a click on a day, since the place of a day's cell depends on style and font.
    // The field must take the date from the signal, as the calendar's own selection has not been
    // moved.
    emit calendar->clicked(QDate(2015, 3, 17));
    QCOMPARE(field.text(), QStringLiteral("17.03.2015"));
    QVERIFY(calendar->isHidden());
    // Only the click can have set the mark: init() cleared it, and filling the field with
    // setDate() does not set it.
    QVERIFY(KVXDocumentModified::isMarked());
}

void TstFields::calendarOverBadTextShowsToday()
{
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    KVXDateEdit field;
    field.setText(QStringLiteral("32.13.2015"));
    field.on_toolButtonPopup_clicked();
    // Opening the calendar reads the field, so the bad text takes the usual fallback: no date was
    // held, hence today, both in the calendar and as the field's new text.
    QCOMPARE(field.calendar()->selectedDate(), QDate::currentDate());
    QCOMPARE(field.text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    QCoreApplication::processEvents();
    // Opening may read the field more than once inside, yet the user is to be told only once.
    QCOMPARE(recorder.requests().size(), 1);
    field.calendar()->hide();
}

void TstFields::calendarHidesOnDeactivation()
{
    KVXDateEdit field;
    field.setText(QStringLiteral("01.02.2016"));
    field.on_toolButtonPopup_clicked();
    QVERIFY(field.calendar()->isVisible());
    QEvent deactivate(QEvent::WindowDeactivate);
    // The event is sent by hand, so the test does not depend on a window manager really activating
    // another window. sendEvent() returns after the handling, so the result can be checked at
    // once.
    QCoreApplication::sendEvent(field.calendar(), &deactivate);
    QVERIFY(field.calendar()->isHidden());
    // Leaving the calendar without a choice keeps the text.
    QCOMPARE(field.text(), QStringLiteral("01.02.2016"));
}

void TstFields::timeValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    // Acceptable texts are the ones read as a time; invalid ones cannot even be typed.
    const int acceptable = QValidator::Acceptable;
    // On its way to a time: may be typed on, is never read as a time.
    const int intermediate = QValidator::Intermediate;
    const int invalid = QValidator::Invalid;
    QTest::newRow("empty") << "" << acceptable;
    QTest::newRow("7") << "7" << acceptable;
    QTest::newRow("07") << "07" << acceptable;
    QTest::newRow("7:") << "7:" << acceptable;
    QTest::newRow("7:5") << "7:5" << acceptable;
    QTest::newRow("23:59") << "23:59" << acceptable;
    // Leading zeros do not count against the hour, so more than two digits are fine before a colon
    // as long as the value fits.
    QTest::newRow("007:05") << "007:05" << acceptable;
    QTest::newRow("0:00") << "0:00" << acceptable;
    // Without a colon, three or four digits end in the minutes: "730" is 7 and 30, "1630" is 16
    // and 30.
    QTest::newRow("730 is 07:30") << "730" << acceptable;
    QTest::newRow("0730") << "0730" << acceptable;
    QTest::newRow("1630") << "1630" << acceptable;
    QTest::newRow("2359") << "2359" << acceptable;
    // Read as three digits this would be 1:63, which is no time, but one more digit can make it
    // 16:30. Refusing it would make 1630 impossible to type.
    QTest::newRow("163: on its way to 1630") << "163" << intermediate;
    // There is no hour 24, yet "245" is 2:45, so the two digits have to be let through.
    QTest::newRow("24: on its way to 245") << "24" << intermediate;
    // No further digit can mend this one, as a fifth is refused. It still counts as unfinished
    // rather than invalid: it can be typed, but is not read as a time.
    QTest::newRow("2460: no hour 24") << "2460" << intermediate;
    QTest::newRow("1675: no minute 75") << "1675" << intermediate;
    QTest::newRow("7:60") << "7:60" << intermediate;
    QTest::newRow("five digits") << "16300" << invalid;
    QTest::newRow(":30") << ":30" << invalid;
    QTest::newRow("7:3a") << "7:3a" << invalid;
    QTest::newRow("7:30:00") << "7:30:00" << invalid;
    QTest::newRow("16.30") << "16.30" << invalid;
    QTest::newRow("blank") << " " << invalid;
    QTest::newRow("sign") << "+7" << invalid;
    // Too large for an int: the number must be refused, not cut down to some value that happens to
    // be a valid hour.
    QTest::newRow("digits beyond int") << "99999999999999999999" << invalid;
    QTest::newRow("minute digits beyond int") << "7:99999999999999999999" << invalid;
}

void TstFields::timeValidator()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    CWjTimeValidator validator(nullptr);
    // validate() takes the cursor position by reference and so needs a variable; what becomes of
    // it is not checked.
    int pos = 0;
    QCOMPARE(int(validator.validate(text, pos)), state);
}

void TstFields::timeReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QTime>("timeOrNull");
    QTest::addColumn<QString>("textAfter");

    // time() has to return a valid time even for an empty field, so ten seconds past midnight
    // serves as the marker for empty, while timeOrNull() returns null. A typed "0:0" stays apart
    // from both as the real midnight.
    QTest::newRow("empty") << "" << QTime(0, 0, 10) << QTime() << "";
    QTest::newRow("7:5") << "7:5" << QTime(7, 5) << QTime(7, 5) << "07:05";
    QTest::newRow("7") << "7" << QTime(7, 0) << QTime(7, 0) << "07:00";
    QTest::newRow("7:") << "7:" << QTime(7, 0) << QTime(7, 0) << "07:00";
    QTest::newRow("007:05") << "007:05" << QTime(7, 5) << QTime(7, 5) << "07:05";
    QTest::newRow("midnight") << "0:0" << QTime(0, 0) << QTime(0, 0) << "00:00";
    QTest::newRow("1630") << "1630" << QTime(16, 30) << QTime(16, 30) << "16:30";
    QTest::newRow("730") << "730" << QTime(7, 30) << QTime(7, 30) << "07:30";
    // Only a program can set such a text; it stays as it is.
    QTest::newRow("unacceptable") << "7:30:00" << QTime(0, 0, 10) << QTime() << "7:30:00";
    QTest::newRow("on its way") << "163" << QTime(0, 0, 10) << QTime() << "163";
}

void TstFields::timeReading()
{
    QFETCH(QString, text);
    QFETCH(QTime, time);
    QFETCH(QTime, timeOrNull);
    QFETCH(QString, textAfter);

    KVXTimeEdit field;
    field.setText(text);
    QCOMPARE(field.time(), time);
    QCOMPARE(field.text(), textAfter);
    // Set again because the first read has already tidied the text, for instance "7:5" to "07:05";
    // timeOrNull() is to meet the raw form too.
    field.setText(text);
    QCOMPARE(field.timeOrNull(), timeOrNull);
    // The property reads like time(), marker included, not like timeOrNull().
    QCOMPARE(field.property("time").toTime(), time);
}

void TstFields::timeWriting_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("null") << QTime() << "";
    QTest::newRow("invalid") << QTime(25, 0) << "";
    // Midnight is written as an empty field, though a typed "0:0" is read as midnight and shown as
    // "00:00". A time of 00:00 therefore does not survive being written and read back.
    QTest::newRow("00:00") << QTime(0, 0) << "";
    // The counterpart to reading: the marker that time() returns for an empty field makes the
    // field empty again.
    QTest::newRow("empty marker") << QTime(0, 0, 10) << "";
    QTest::newRow("seconds dropped") << QTime(13, 45, 30) << "13:45";
    QTest::newRow("00:05") << QTime(0, 5) << "00:05";
}

void TstFields::timeWriting()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    KVXTimeEdit field;
    // Filled beforehand, so that an empty result proves the write cleared the field and did not
    // just leave it alone.
    field.setText(QStringLiteral("11:11"));
    field.setTime(time);
    QCOMPARE(field.text(), text);
}

void TstFields::typingRefusesInvalidTimes()
{
    KVXTimeEdit field;
    // A text may not begin with a colon, as the validator finds it invalid, so the key leaves the
    // field empty.
    QTest::keyClick(&field, Qt::Key_Colon);
    QCOMPARE(field.text(), QString());
    // The refused key is told where the user looks.
    QVERIFY(QToolTip::text().contains(QStringLiteral("Keine Uhrzeit")));
    QToolTip::hideText();
    // The dot and the "x" are dropped one by one while the digits around them go in. On the way
    // the field holds "163", which works only because the validator calls it unfinished, not
    // invalid.
    QTest::keyClicks(&field, QStringLiteral("16.3x0"));
    QCOMPARE(field.text(), QStringLiteral("1630"));
    QVERIFY(QToolTip::text().contains(QStringLiteral("Keine Uhrzeit")));
    // A fifth digit makes the text invalid, so the four before it stay.
    QTest::keyClicks(&field, QStringLiteral("5"));
    QCOMPARE(field.text(), QStringLiteral("1630"));

    field.setText(QStringLiteral("1:30"));
    // With the cursor behind the "1", Backspace would leave ":30", which is invalid. Deleting is
    // checked like typing, so the old text stays.
    field.setCursorPosition(1);
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QStringLiteral("1:30"));
}

void TstFields::typedTextThatIsNoTime_data()
{
    QTest::addColumn<QTime>("given");
    QTest::addColumn<QString>("typed");
    // What the field shows once typed: the keys it refused are not in it.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QTime>("timeOrNull");
    QTest::addColumn<QString>("message");

    // The typed text is unfinished, so both readers return the 15:00 given before, and the message
    // names the text as well as the time that was kept.
    QTest::newRow("163 over 15:00")
        << QTime(15, 0) << "163"
        << "163" << QTime(15, 0) << QTime(15, 0)
        << QStringLiteral("„163“ ist keine Uhrzeit und wurde nicht übernommen. Das Feld behält "
                          "die Uhrzeit 15:00.");
    // With nothing to fall back to, the readers differ as they do for an empty field: time() gives
    // the marker, timeOrNull() gives null.
    QTest::newRow("24 into an empty field")
        << QTime() << "24"
        << "24" << QTime(0, 0, 10) << QTime()
        << QStringLiteral("„24“ ist keine Uhrzeit und wurde nicht übernommen. Das Feld bleibt "
                          "leer.");
    QTest::newRow("7:60 over 08:15")
        << QTime(8, 15) << "7:60"
        << "7:60" << QTime(8, 15) << QTime(8, 15)
        << QStringLiteral("„7:60“ ist keine Uhrzeit und wurde nicht übernommen. Das Feld behält "
                          "die Uhrzeit 08:15.");
    // The refused keys are quoted where they were typed: the user reads
    // what was typed, not what the field made of it.
    QTest::newRow("4,5 into an empty field")
        << QTime() << "4,5"
        << "45" << QTime(0, 0, 10) << QTime()
        << QStringLiteral("„4,5“ ist keine Uhrzeit und wurde nicht übernommen. Das Feld bleibt "
                          "leer.");
    // The message is compared by its beginning, so this row and the ones after it give only the
    // part that quotes the typing.
    QTest::newRow("a refused key first, over 15:00")
        << QTime(15, 0) << ".24"
        << "24" << QTime(15, 0) << QTime(15, 0) << QStringLiteral("„.24“ ist keine Uhrzeit");
    // Both refused keys are quoted although the field itself shows just "24".
    QTest::newRow("refused keys at the end")
        << QTime(15, 0) << "24h!"
        << "24" << QTime(15, 0) << QTime(15, 0) << QStringLiteral("„24h!“ ist keine Uhrzeit");
    // Backspace takes the digit before it; the refused key typed before
    // that digit stays as typed.
    QTest::newRow("a digit taken back after a refused key")
        << QTime() << "4,6\b5"
        << "45" << QTime(0, 0, 10) << QTime() << QStringLiteral("„4,5“ ist keine Uhrzeit");
}

// What the user typed and left unfinished reads as the time the field held
// before, shows it again, and is named in a message once the reading is done.
void TstFields::typedTextThatIsNoTime()
{
    QFETCH(QTime, given);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QTime, time);
    QFETCH(QTime, timeOrNull);
    QFETCH(QString, message);

    KVXMessage::Recorder recorder(QMessageBox::Ok);
    // Each reader needs a field of its own: the first read puts the old time back, and a second
    // reader would no longer meet the typed text.
    for (bool orNull : { false, true }) {
        KVXTimeEdit field;
        field.setTime(given);
        // Selects the given time so that the first accepted key replaces it; otherwise the keys
        // would be added to "15:00".
        field.selectAll();
        // A '\b' in a row is Backspace.
        const QStringList runs = typed.split(QLatin1Char('\b'));
        // Backspace belongs between the runs, hence none before the first. "4,6\b5" gives the runs
        // "4,6" and "5": the 6 goes, the 5 follows, and the field shows "45".
        for (int run = 0; run < runs.size(); ++run) {
            if (run > 0)
                QTest::keyClick(&field, Qt::Key_Backspace);
            QTest::keyClicks(&field, runs.at(run));
        }
        // Must come before the read, which replaces the typed text with the former time.
        QCOMPARE(field.text(), shown);
        QCOMPARE(orNull ? field.timeOrNull() : field.time(), orNull ? timeOrNull : time);
        QCOMPARE(field.text(),
                 given.isValid() ? given.toString(QStringLiteral("hh:mm")) : QString());
        // Told after the reading, not in the middle of it.
        QVERIFY(recorder.requests().isEmpty());
        // Waits for the message by running the event loop until it is there, or fails after the
        // time limit.
        QTRY_COMPARE(recorder.requests().size(), 1);
        QCOMPARE(recorder.requests().first().icon, QMessageBox::Warning);
        QVERIFY2(recorder.lastText().startsWith(message), qPrintable(recorder.lastText()));
        // Read again, the field holds a time and says nothing more.
        QCOMPARE(field.time(), time);
        QCoreApplication::processEvents();
        QCOMPARE(recorder.requests().size(), 1);
        // The recorder serves both passes, and the second one has to start from zero for its
        // checks of none and then one to hold.
        recorder.clear();
    }
}

void TstFields::tabIntoFilledTextGoesToItsEnd_data()
{
    // "suggesting" picks the completing text edit over the spell-checking one, and "backwards"
    // enters it with Shift+Tab from the field behind it.
    QTest::addColumn<bool>("suggesting");
    QTest::addColumn<bool>("backwards");
    QTest::newRow("report text, Tab") << true << false;
    QTest::newRow("spell-checked text, Tab") << false << false;
    QTest::newRow("spell-checked text, Shift+Tab") << false << true;
}

void TstFields::tabIntoFilledTextGoesToItsEnd()
{
    QFETCH(bool, suggesting);
    QFETCH(bool, backwards);

    QWidget window;
    // Qt's focus chain follows the order in which the children are made. The text edit must
    // therefore be created between the two line edits, or Tab from the one and Shift+Tab from the
    // other would not both reach it.
    auto *before = new QLineEdit(&window);
    QTextEdit *text = suggesting ? static_cast<QTextEdit *>(new KVXCompleterTextEdit(&window))
                                 : new KVXSpellCheckerTextEdit(&window);
    text->setTabChangesFocus(true);
    auto *after = new QLineEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    for (QWidget *widget : { static_cast<QWidget *>(before), static_cast<QWidget *>(text),
                             static_cast<QWidget *>(after) })
        layout->addWidget(widget);
    window.show();
    // Only an active window has a focus widget, so the key presses below depend on this and on the
    // wait after it.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // setPlainText() leaves the cursor at the start, so only the entry by Tab can bring it to the
    // end.
    text->setPlainText(QStringLiteral("Lieferung Stahl"));

    QWidget *from = backwards ? static_cast<QWidget *>(after) : before;
    from->setFocus();
    // Qt treats Tab with Shift like the separate Backtab key, so one key code serves both
    // directions.
    QTest::keyClick(from, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), text);
    // Typing shows where the cursor really is: had it stayed at the start, " kam" would stand
    // before "Lieferung".
    QTest::keyClicks(text, QStringLiteral(" kam"));
    QCOMPARE(text->toPlainText(), QStringLiteral("Lieferung Stahl kam"));

    // A click still puts the cursor where the user clicked.
    from->setFocus();
    // Puts the cursor at position 0 so that its rectangle gives the point to click. If a click
    // moved the cursor to the end as Tab does, the position checked afterwards would not be 0.
    text->moveCursor(QTextCursor::Start);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier,
                      text->cursorRect(text->textCursor()).center());
    QCOMPARE(text->textCursor().position(), 0);
}

void TstFields::pickerPreselection_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minuteButton");
    QTest::addColumn<QTime>("selected");

    // Minutes go to the nearest multiple of five: 56 and 57 to 55, 3 to 5, 2 to 0. From 58 on that
    // would be 60 and so the next hour; such a time keeps its minute, and -1 says that no minute
    // button is checked.
    QTest::newRow("07:56 rounds to :55") << "07:56" << 7 << 55 << QTime(7, 55);
    QTest::newRow("07:58 keeps its minute") << "07:58" << 7 << -1 << QTime(7, 58);
    QTest::newRow("07:59 keeps its minute") << "07:59" << 7 << -1 << QTime(7, 59);
    QTest::newRow("07:57 rounds to :55") << "07:57" << 7 << 55 << QTime(7, 55);
    QTest::newRow("12:02 rounds to :00") << "12:02" << 12 << 0 << QTime(12, 0);
    QTest::newRow("12:03 rounds to :05") << "12:03" << 12 << 5 << QTime(12, 5);
    QTest::newRow("12:32 rounds to :30") << "12:32" << 12 << 30 << QTime(12, 30);
    QTest::newRow("23:48 rounds to :50") << "23:48" << 23 << 50 << QTime(23, 50);
    // The field's marker for empty must not show through: the picker starts at exactly 00:00,
    // without the ten seconds.
    QTest::newRow("empty field") << "" << 0 << 0 << QTime(0, 0);
}

void TstFields::pickerPreselection()
{
    QFETCH(QString, fieldText);
    QFETCH(int, hour);
    QFETCH(int, minuteButton);
    QFETCH(QTime, selected);

    KVXTimeEdit field;
    field.setText(fieldText);
    field.on_tb_timePicker_clicked();
    KVXTimePickerWidget *picker = field.picker();
    QVERIFY(picker->isVisible());
    // Looks at all the hours, not just the wanted one, so that a second checked button is found
    // too.
    for (int h = 0; h < 24; ++h)
        QCOMPARE(picker->hourButton(h)->isChecked(), h == hour);
    // For an expected -1 no pass of the loop matches, which demands that all minute buttons are
    // unchecked.
    for (int m = 0; m < 60; m += 5)
        QCOMPARE(picker->minuteButton(m)->isChecked(), m == minuteButton);
    QCOMPARE(picker->time(), selected);

    // A second opening on another time moves the checks.
    picker->hide();
    field.setText(QStringLiteral("3:10"));
    field.on_tb_timePicker_clicked();
    QVERIFY(picker->hourButton(3)->isChecked());
    QVERIFY(picker->minuteButton(10)->isChecked());
    // 24 hours, 12 minutes in steps of five, and the OK and Cancel buttons make 38. A button added
    // to the form changes this number.
    QCOMPARE(picker->findChildren<QPushButton *>().size(), 38);
    int checked = 0;
    for (QPushButton *button : picker->findChildren<QPushButton *>())
        checked += button->isChecked() ? 1 : 0;
    // One hour and one minute: the checks from the first opening must be gone.
    QCOMPARE(checked, 2);
    picker->hide();
}

void TstFields::pickerHourKeepsOpenMinuteWrites()
{
    KVXTimeEdit field;
    field.setText(QStringLiteral("07:20"));
    field.on_tb_timePicker_clicked();
    KVXTimePickerWidget *picker = field.picker();

    // Choosing the hour changes only the picker's own time, from 7:20 to 9:20. The picker stays
    // open for the minute, and neither the field nor the document's mark is touched yet.
    picker->hourButton(9)->click();
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->time(), QTime(9, 20));
    QVERIFY(picker->hourButton(9)->isChecked());
    QVERIFY(!picker->hourButton(7)->isChecked());
    QCOMPARE(field.text(), QStringLiteral("07:20"));
    QVERIFY(!KVXDocumentModified::isMarked());

    QSignalSpy ok(picker, &KVXTimePickerWidget::okClicked);
    // Choosing the minute finishes the entry without OK: the picker joins the 9 chosen before with
    // the 45, hides, and reports 9:45 once, and the field takes it over and marks the document.
    picker->minuteButton(45)->click();
    QVERIFY(picker->isHidden());
    QCOMPARE(ok.count(), 1);
    QCOMPARE(ok.first().first().toTime(), QTime(9, 45));
    QCOMPARE(field.text(), QStringLiteral("09:45"));
    QVERIFY(KVXDocumentModified::isMarked());
}

void TstFields::pickerOkAndCancel()
{
    KVXTimeEdit field;
    field.setText(QStringLiteral("07:58"));
    field.on_tb_timePicker_clicked();
    // Cancel must drop everything the opening set up: the field's text stays and nothing is
    // marked.
    field.picker()->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    QVERIFY(field.picker()->isHidden());
    QCOMPARE(field.text(), QStringLiteral("07:58"));
    QVERIFY(!KVXDocumentModified::isMarked());

    field.on_tb_timePicker_clicked();
    // OK without a choice writes back the time the picker opened with. 07:58 comes back unrounded
    // because the picker kept its minute. The document is marked even though the text is the same.
    field.picker()->findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
    QCOMPARE(field.text(), QStringLiteral("07:58"));
    QVERIFY(KVXDocumentModified::isMarked());

    // The picker refuses an invalid time and keeps its own.
    QVERIFY(!field.picker()->setTime(QTime(24, 0)));
    // After the refusal the picker still has the time from the last opening.
    QCOMPARE(field.picker()->time(), QTime(7, 58));
}

void TstFields::pickerForm()
{
    KVXTimeEdit field;
    // The picker can be had before it was ever opened, so its form is checked without showing it.
    KVXTimePickerWidget *picker = field.picker();
    QCOMPARE(picker->windowTitle(), QStringLiteral("Uhrzeit auswählen"));
    QVERIFY(picker->windowFlags() & Qt::Tool);
    QVERIFY(picker->windowFlags() & Qt::WindowStaysOnTopHint);
    // Smallest and largest size are equal, which keeps the user from resizing a form whose buttons
    // have fixed places.
    QCOMPARE(picker->minimumSize(), QSize(360, 112));
    QCOMPARE(picker->maximumSize(), QSize(360, 112));
    // The hours stand twelve to a row, about 30 pixels each: hour 18 is the seventh of the second
    // row, near 6 times 30, and hour 11 ends the first row at 11 times 30. Positions count from
    // the button's parent widget, not from the picker's corner.
    QCOMPARE(picker->hourButton(18)->geometry(), QRect(179, 20, 31, 20));
    QCOMPARE(picker->hourButton(11)->geometry(), QRect(330, 0, 30, 20));
    QCOMPARE(picker->minuteButton(55)->geometry(), QRect(300, 20, 60, 20));
    QCOMPARE(picker->minuteButton(55)->text(), QStringLiteral(":55"));
    QCOMPARE(picker->hourButton(23)->text(), QStringLiteral("23"));
}

KVX_TEST_MAIN(TstFields, KvxTest::Names)

#include "tst_fields.moc"
