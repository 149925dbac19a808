// Daily reports of a document: number texts, new reports with widening, the
// number limit and predecessor numbers, category rows, copying, locking with
// frozen company copies, and deleting with shared pictures.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Tests the report side of a document by changing it through its own methods and models and then
// reading the database with SQL, so that what a model shows and what was stored are checked apart.
// Each test function, and each data row of one, starts from a new document with a single report,
// built by init and closed by cleanup. Appended rows and edits stay pending in their model until
// submitAll, which is why the tests submit before they query. Failures come back as results that
// KvxTest::shown turns into true, so a negated call means success.
class TstReports : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numberParts_data();
    void numberParts();
    void draftSuffix_data();
    void draftSuffix();
    void newReportNumbers_data();
    void newReportNumbers();
    void predecessorNumbers_data();
    void predecessorNumbers();
    void categoryRowDefaults();
    void copyTakesFieldsAndRowsButNoPhotos();
    void lockFreezesCompaniesOnce();
    void lockFreezesEveryCompanyOfASortedList_data();
    void lockFreezesEveryCompanyOfASortedList();
    void lockedReportIsReadOnly();
    void deleteRemovesRowsAndUnusedPictures();
    void idsHandedOutReachTheFile();
    void copyTakesWhatTheSourceModelsShow();
    void lockAfterRevertedCompanyPointsAtItsCopy();
    void counterBehindRowsIsRaisedOnOpen();

private:
    int entryId(int row) const;
    QVariant scalar(const QString &sql) const;
    void setNumbers(const QStringList &numbers, const QList<int> &locked = {});
    int addCompany2(const QString &name);
    int addPicture();

    // Both pointers are filled by init and handed to closeDocument in cleanup; a test must not
    // keep anything from them beyond its own data row.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    // The window's user: the questions reach the boxes the tests answer.
    KVXMessage::WindowUser m_user;
};

// Qt Test calls this before each data row too, so rows cannot see each other's reports, counters
// or companies.
void TstReports::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document, QStringLiteral("r.wj2")));
    // The document is a new one each time, so the user has to be set again. Without it the
    // questions in predecessorNumbers would not reach the recorder.
    m_document->setUser(&m_user);
}

void TstReports::cleanup()
{
    KvxTest::closeDocument(m_dir, m_document);
}

// Takes a row of the report model, not a report number. The row of a report can change when
// another is deleted, its id does not, so tests fetch the id first and use it for the category
// models.
int TstReports::entryId(int row) const
{
    return m_document->modelEntryAll()->fieldData(row, QStringLiteral("id")).toInt();
}

// Returns the first column of the first row. A failing statement and an empty result both give an
// invalid QVariant, which reads as 0 or as an empty text in the comparisons.
QVariant TstReports::scalar(const QString &sql) const
{
    // The query runs on the document's own connection but sees the tables, not the models: an edit
    // that was not submitted does not show up here.
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

// Gives the reports the numbers (adding reports as needed).
void TstReports::setNumbers(const QStringList &numbers, const QList<int> &locked)
{
    KvxTest::setReportNumbers(m_document, numbers, locked);
}

// Adds a company to the second list under the given name and returns its id, which the tests then
// put into the company_id of category rows.
int TstReports::addCompany2(const QString &name)
{
    const int row = KvxTest::shownValue(m_document->appendCompany2());
    m_document->modelCompany2()->setFieldData(row, QStringLiteral("company"), name);
    // The id is there as soon as the row is appended. It is read before submitAll because
    // submitting can re-read the list, and in a sorted list the row index may then belong to
    // another company.
    const int id = m_document->modelCompany2()->fieldData(row, QStringLiteral("id")).toInt();
    m_document->modelCompany2()->submitAll();
    return id;
}

// Stores a small green picture and returns its id for the photo rows. Repeated calls overwrite the
// same source file, yet each gives a picture with an id of its own, which
// deleteRemovesRowsAndUnusedPictures relies on.
int TstReports::addPicture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = m_dir->filePath(QStringLiteral("pic.png"));
    image.save(path);
    return KvxTest::shownValue(m_document->createImage(path));
}

// A stored number is made of leading digits, an optional letter and an optional suffix. The
// columns hold what each accessor should give for it; -1 digits means that the text does not start
// with a number.
void TstReports::numberParts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("letter");

    // The leading zero counts as a digit and stays in the text but not in the value: "012b
    // (Entwurf)" has 3 digits, the text "012b", the value 12 and the letter b.
    QTest::newRow("draft with letter") << "012b (Entwurf)" << 3 << "012b" << 12 << "b";
    QTest::newRow("draft") << "012 (Entwurf)" << 3 << "012" << 12 << "";
    QTest::newRow("locked with letter") << "012b" << 3 << "012b" << 12 << "b";
    QTest::newRow("five digits") << "10000 (Entwurf)" << 5 << "10000" << 10000 << "";
    // Without a leading digit nothing is taken apart: the 5 further on is ignored, the value is 0
    // and even the suffix stays in the text.
    QTest::newRow("no digit at the start stays whole")
        << "Nr. 5 (Entwurf)" << -1 << "Nr. 5 (Entwurf)" << 0 << "";
    QTest::newRow("empty") << "" << -1 << "" << 0 << "";
}

void TstReports::numberParts()
{
    QFETCH(QString, stored);
    setNumbers({ stored }, { 0 });
    QFETCH(int, digits);
    // The digit count is checked apart from the value because widening depends on it: 012 and 0012
    // have the same value but 3 and 4 digits.
    QCOMPARE(m_document->entryNumberDigitCount(0), digits);
    QTEST(m_document->entryNumberText(0), "text");
    QTEST(m_document->entryNumberValue(0), "value");
    QFETCH(QString, letter);
    // A report without a letter may give a null character, which would make a string of length
    // one. Removing it lets the result compare equal to the empty text in the data.
    QCOMPARE(QString(m_document->entryNumberLetter(0)).remove(QChar()), letter);
    QCOMPARE(m_document->entryNumberDigitCount(7), -1); // a row that does not exist
}

// The suffix follows the locked state: a draft carries it, a locked report does not. Both
// directions are covered, and so are the cases in which the number has to stay as it is.
void TstReports::draftSuffix_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unlocked gets it") << "012" << false << "012 (Entwurf)";
    QTest::newRow("unlocked with letter gets it") << "012b" << false << "012b (Entwurf)";
    QTest::newRow("locked loses it") << "012b (Entwurf)" << true << "012b";
    QTest::newRow("locked without suffix unchanged") << "012b" << true << "012b";
    // An unlocked number that already has some text behind it keeps that text, so the result is
    // not "012 (Draft) (Entwurf)".
    QTest::newRow("unlocked keeps any suffix") << "012 (Draft)" << false << "012 (Draft)";
    // Without leading digits the text is no report number, so even the suffix of a locked report
    // is left on it.
    QTest::newRow("no digits untouched") << "Nr (Entwurf)" << true << "Nr (Entwurf)";
}

void TstReports::draftSuffix()
{
    QFETCH(QString, stored);
    QFETCH(bool, locked);
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    // The number is written while the report is open, because a locked report refuses edits of its
    // fields, as lockedReportIsReadOnly shows. The state under test is therefore set last.
    reports->setFieldData(0, QStringLiteral("locked"), 0);
    reports->setFieldData(0, QStringLiteral("number"), stored);
    reports->setFieldData(0, QStringLiteral("locked"), locked ? 1 : 0);
    // Setting the locked field is not relied on to change the number; this call brings the two in
    // line, and for a locked report it has to get past the write protection.
    m_document->updateDraftSuffix(0);
    QTEST(reports->fieldData(0, QStringLiteral("number")).toString(), "expected");
}

// The new number is one above the existing one and keeps the width in use. If it needs more
// digits, the stored numbers are padded to the new width, so that they still sort as text.
void TstReports::newReportNumbers_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("new document") << QStringList { "001 (Entwurf)" } << "002 (Entwurf)"
                                  << QStringList { "001 (Entwurf)", "002 (Entwurf)" };
    QTest::newRow("998 stays three digits")
        << QStringList { "001", "998 (Entwurf)" } << "999 (Entwurf)"
        << QStringList { "001", "998 (Entwurf)", "999 (Entwurf)" };
    // 999 + 1 needs four digits, so 001 becomes 0001 and 012b becomes 0012b. The letter does not
    // count towards the width, and locked-style numbers without a suffix are padded too.
    QTest::newRow("999 widens every number to four")
        << QStringList { "001", "012b", "999 (Entwurf)" } << "1000 (Entwurf)"
        << QStringList { "0001", "0012b", "0999 (Entwurf)", "1000 (Entwurf)" };
    QTest::newRow("9999 widens to five")
        << QStringList { "0001", "9999 (Entwurf)" } << "10000 (Entwurf)"
        << QStringList { "00001", "09999 (Entwurf)", "10000 (Entwurf)" };
    // Padding goes up to the target width and does not just add one zero: 01 gets two zeros and
    // 999 gets one.
    QTest::newRow("mixed widths all reach the target")
        << QStringList { "01", "999" } << "1000 (Entwurf)"
        << QStringList { "0001", "0999", "1000 (Entwurf)" };
    // Only the digits of 012b are counted up, so the next number is 013 and carries no letter.
    QTest::newRow("letter does not count") << QStringList { "012b (Entwurf)" } << "013 (Entwurf)"
                                           << QStringList { "012b (Entwurf)", "013 (Entwurf)" };
}

void TstReports::newReportNumbers()
{
    QFETCH(QStringList, before);
    setNumbers(before);
    // Read after setNumbers, which may have added reports, so that the check below measures the
    // effect of the one new report alone.
    const int counter = m_document->modelKvx()->dataById(1, QStringLiteral("entrycounter")).toInt();
    // Has to exist before appendEntry, so that a box the call might open is recorded and can fail
    // the test.
    KVXMessage::Recorder boxes;
    const int row = KvxTest::shownValue(m_document->appendEntry());
    QVERIFY(boxes.requests().isEmpty());
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    QTEST(reports->fieldData(row, QStringLiteral("number")).toString(), "created");
    // Writes the new report before the numbers are read by SQL. The widened numbers of the older
    // reports have to be in the table by then as well.
    QVERIFY(reports->submitAll());
    QStringList numbers;
    // A QSqlQuery built from a text and a connection runs at once, so no exec follows. The order
    // by id is the order in which the reports were made, which the lists in the data use.
    QSqlQuery query(QStringLiteral("SELECT number FROM entry ORDER BY id"),
                    *KVXDocument::database());
    while (query.next())
        numbers << query.value(0).toString();
    QTEST(numbers, "after");
    // One new report moves the counter by exactly one, also when the older numbers were widened on
    // the way.
    QCOMPARE(scalar(QStringLiteral("SELECT entrycounter FROM kvx WHERE id = 1")).toInt(),
             counter + 1);
    // The remaining defaults of a new report: open for editing, dated today and with the notice to
    // be printed.
    QCOMPARE(reports->fieldData(row, QStringLiteral("locked")).toInt(), 0);
    QCOMPARE(reports->fieldData(row, QStringLiteral("inspection_date")).toDate(),
             QDate::currentDate());
    QCOMPARE(reports->fieldData(row, QStringLiteral("print_notice")).toBool(), true);
}

// Numbers taken over from earlier documents are given as "number|path". The column asked holds a
// text the box must contain, and an empty one means that no box may open; created tells whether a
// report comes out of it.
void TstReports::predecessorNumbers_data()
{
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("created");

    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    // The limit is not a question to be overruled: there is no predecessor here, and the box
    // appears because 100000 would follow 99999.
    QTest::newRow("limit 99999") << QStringList {} << no << "99999" << false;
    QTest::newRow("same number, no")
        << QStringList { "013 (Entwurf)|/a/alt.wj2" } << no << "013" << false;
    QTest::newRow("same number, yes") << QStringList { "013|/a/alt.wj2" } << yes << "013" << true;
    // The match goes by value, so 0013 meets the new 013. The box shows the predecessor as it was
    // stored, with its four digits.
    QTest::newRow("wider predecessor shown wide")
        << QStringList { "0013|/b/alt.wj2" } << no << "0013" << false;
    // 013a is a different report from 013, so nothing is asked. The prepared answer is no, and the
    // report is still created, which shows that the answer was not used.
    QTest::newRow("index letter never matches")
        << QStringList { "013a|/c/alt.wj2" } << no << "" << true;
    // Two earlier documents hold the same number. One box opens, and it names the path of the
    // first.
    QTest::newRow("first match named")
        << QStringList { "013|/first.wj2", "013|/second.wj2" } << no << "/first.wj2" << false;
}

void TstReports::predecessorNumbers()
{
    QFETCH(QStringList, previous);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(bool, created);
    // The limit row starts at 99999, so the next number would be too large. The other rows start
    // at 012, so the new report would become 013, the number the predecessors hold.
    setNumbers({ QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("limit 99999")
                     ? "99999"
                     : "012 (Entwurf)" });
    for (const QString &line : previous) {
        QSqlQuery insert(*KVXDocument::database());
        insert.prepare(
            QStringLiteral("INSERT INTO external_entry_number (number, filepath) VALUES (:n, :f)"));
        // Split at the first bar: the part before it is the number, and all that follows is the
        // path.
        insert.bindValue(QStringLiteral(":n"), line.section(QLatin1Char('|'), 0, 0));
        insert.bindValue(QStringLiteral(":f"), line.section(QLatin1Char('|'), 1));
        QVERIFY(insert.exec());
    }
    // The rows were inserted by SQL past the model, so the model has to read them in before
    // appendEntry can find them.
    m_document->modelExternalEntryNumber()->select();
    const int counter = m_document->modelKvx()->dataById(1, QStringLiteral("entrycounter")).toInt();
    // The recorder answers the box with the button of the data row, so no window waits for a
    // click.
    KVXMessage::Recorder boxes { QMessageBox::StandardButton(answer) };
    QCOMPARE(!KvxTest::shown(m_document->appendEntry()), created);
    if (asked.isEmpty()) {
        QVERIFY(boxes.requests().isEmpty());
    } else {
        // Exactly one box, also where two predecessors match.
        QCOMPARE(boxes.requests().size(), 1);
        QVERIFY2(boxes.lastText().contains(asked), qPrintable(boxes.lastText()));
    }
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("limit 99999")) {
        // The title ends in a space, which the comparison needs.
        QCOMPARE(boxes.requests().first().title, QStringLiteral("Bauberichtnummer ungültig "));
        QVERIFY(boxes.lastText().startsWith(QStringLiteral(
            "Sie können keinen Baubericht mit einer Bauberichtnummer größer 99999 anlegen.")));
    }
    // A refused or declined report must not use up a number: the counter stays where it was and
    // the list keeps its single report.
    QCOMPARE(m_document->modelKvx()->dataById(1, QStringLiteral("entrycounter")).toInt(),
             created ? counter + 1 : counter);
    QCOMPARE(m_document->modelEntryAll()->rowCount(QModelIndex(), true), created ? 2 : 1);
}

// Checks what the append methods fill in without being told: the position, the type, and the empty
// values the tables accept. The rows are submitted and read back, because a column that refuses
// its default would show up only then.
void TstReports::categoryRowDefaults()
{
    const int id = entryId(0);
    // Workforce continues after the highest pos, photos after the row count.
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(id);
    QCOMPARE(workforce
                 ->fieldData(KvxTest::shownValue(m_document->appendEntryWorkforce(id)),
                             QStringLiteral("pos"))
                 .toInt(),
             1);
    // The single row is moved from 1 to 5, so the next one gets 6. Counting rows would have given
    // 2.
    workforce->setFieldData(0, QStringLiteral("pos"), 5);
    QCOMPARE(workforce
                 ->fieldData(KvxTest::shownValue(m_document->appendEntryWorkforce(id)),
                             QStringLiteral("pos"))
                 .toInt(),
             6);
    QVERIFY(workforce->submitAll());

    KVXSqlTableModel *photos3 = m_document->modelEntryPhoto3(id);
    const QDate day(2020, 2, 3);
    for (int i = 0; i < 2; ++i)
        QVERIFY(!KvxTest::shown(m_document->appendEntryPhoto3(id, day, QStringLiteral("c"), 0)));
    // The opposite of workforce: with positions 1 and 7 in two rows the third photo gets 3, not 8.
    photos3->setFieldData(1, QStringLiteral("pos"), 7);
    const int third = KvxTest::shownValue(m_document->appendEntryPhoto3(id, day, QString(), 0));
    QCOMPARE(photos3->fieldData(third, QStringLiteral("pos")).toInt(), 3);
    // Each photo list counts for itself: the first photo of list 1 gets position 1 although list 3
    // already holds three.
    QCOMPARE(m_document->modelEntryPhoto1(id)
                 ->fieldData(KvxTest::shownValue(m_document->appendEntryPhoto1(id, day, {}, 0)),
                             QStringLiteral("pos"))
                 .toInt(),
             1);
    QVERIFY(photos3->submitAll());
    QVERIFY(m_document->modelEntryPhoto1(id)->submitAll());
    // Picture 0 is stored as NULL and a null caption as an empty text. The two earlier photos have
    // the caption c, so one row is left to match.
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT count(*) FROM entry_photo WHERE type = 3 AND photo_image_id IS NULL "
                   "AND caption = '' AND comment = ''"))
            .toInt(),
        1);

    // Every appender writes a row the file accepts; kinds go into type.
    QVERIFY(!KvxTest::shown(m_document->appendEntryDelay(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryObstruction(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryDfcy(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryAcceptance(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryDirective(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryAuxiliaryservice(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryAttendee(id)));
    // 99 is no workforce row of this report. The appender stores the id as it is given, which the
    // query further down confirms.
    QVERIFY(!KvxTest::shown(m_document->appendEntryTimeRecording(id, 99)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryConstructionmeasure(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryConstructionmaterial(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryScheduleddelivery(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryTelephoneNotice(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryConcern(id)));
    QVERIFY(!KvxTest::shown(m_document->appendEntryEquipment(id)));
    // Submits what was appended above. The object name in the message tells which of the models
    // was refused.
    for (KVXSqlTableModel *model :
         { m_document->modelEntryDelay(id), m_document->modelEntryObstruction(id),
           m_document->modelEntryDfcy(id), m_document->modelEntryAcceptance(id),
           m_document->modelEntryDirective(id), m_document->modelEntryAuxiliaryservice(id),
           m_document->modelEntryAttendee(id), m_document->modelEntryTimeRecording(id),
           m_document->modelEntryConstructionmeasure(id),
           m_document->modelEntryConstructionmaterial(id),
           m_document->modelEntryScheduleddelivery(id), m_document->modelEntryTelephoneNotice(id),
           m_document->modelEntryConcern(id), m_document->modelEntryEquipment(id) })
        QVERIFY2(model->submitAll(), qPrintable(model->objectName()));
    // Delay, obstruction, deficiency and acceptance share one table and differ in type. Read in
    // the order of their ids they give 1, 2, 4, 3, the order of the appends above; the inner query
    // sorts the rows before they are joined into one text.
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT group_concat(type) FROM (SELECT type FROM entry_progress ORDER BY id)"))
            .toString(),
        QStringLiteral("1,2,4,3"));
    // Directive and auxiliary service share a table in the same way, with the types 1 and 2.
    QCOMPARE(scalar(QStringLiteral(
                        "SELECT group_concat(type) FROM (SELECT type FROM entry_task ORDER BY id)"))
                 .toString(),
             QStringLiteral("1,2"));
    QCOMPARE(scalar(QStringLiteral("SELECT workforce_id FROM entry_time_recording")).toInt(), 99);
    // An unset quantity is NULL and not 0, so it stays apart from an entered zero, while the
    // temperature does start at 0.
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT count(*) FROM entry_constructionmaterial WHERE quantity IS NULL AND "
                   "unit = '' AND material_temperature = 0"))
            .toInt(),
        1);
}

// Builds a report with rows in several categories, copies it and follows each part into the copy.
// The difficult part is the link from time rows to workforce rows, which has to lead to the copied
// workforce row.
void TstReports::copyTakesFieldsAndRowsButNoPhotos()
{
    const int source = entryId(0);
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    // A date in the past, because a new report is dated today. If the copy kept that default, the
    // check below would notice.
    reports->setFieldData(0, QStringLiteral("inspection_date"), QDate(2019, 4, 1));
    reports->setFieldData(0, QStringLiteral("progress"), QStringLiteral("Rohbau"));
    QVERIFY(reports->submitAll());
    const int company = addCompany2(QStringLiteral("Stein GmbH"));

    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(source);
    const int w = KvxTest::shownValue(m_document->appendEntryWorkforce(source));
    workforce->setFieldData(w, QStringLiteral("company_id"), company);
    workforce->setFieldData(w, QStringLiteral("person_count"), 3);
    QVERIFY(workforce->submitAll());
    // Read after submitting, as the id the time rows have to point to.
    const int oldWorkforceId = workforce->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *times = m_document->modelEntryTimeRecording(source);
    for (int hours : { 4, 6 }) {
        const int t
            = KvxTest::shownValue(m_document->appendEntryTimeRecording(source, oldWorkforceId));
        times->setFieldData(t, QStringLiteral("hours"), double(hours));
        times->setFieldData(t, QStringLiteral("time_from"), QTime(7, 0));
    }
    // Points to a workforce row that does not exist, so the copy has nothing to link it to and
    // must leave it out.
    KvxTest::shownValue(
        m_document->appendEntryTimeRecording(source, 9999)); // no workforce row of this report
    QVERIFY(times->submitAll());
    const int d = KvxTest::shownValue(m_document->appendEntryDfcy(source));
    m_document->modelEntryDfcy(source)->setFieldData(d, QStringLiteral("description"),
                                                     QStringLiteral("Riss"));
    QVERIFY(m_document->modelEntryDfcy(source)->submitAll());
    KvxTest::shownValue(m_document->appendEntryDirective(source));
    QVERIFY(m_document->modelEntryDirective(source)->submitAll());
    const int picture = addPicture();
    KvxTest::shownValue(
        m_document->appendEntryPhoto2(source, QDate(2019, 4, 1), QStringLiteral("p"), picture));
    QVERIFY(m_document->modelEntryPhoto2(source)->submitAll());
    // Counted before the copy, to show afterwards that no picture was stored a second time.
    const int images = scalar(QStringLiteral("SELECT count(*) FROM image")).toInt();

    const int copyRow = KvxTest::shownValue(m_document->copyEntry(0));
    // A depth of 0 shows that copyEntry ended the transactions it opened.
    QCOMPARE(m_document->transactionDepth(), 0);
    const int copy = entryId(copyRow);
    QVERIFY(copy != source);
    // The copy gets the next free number as a draft and does not repeat 001.
    QCOMPARE(reports->fieldData(copyRow, QStringLiteral("number")).toString(),
             QStringLiteral("002 (Entwurf)"));
    // Date, progress and locked are joined into one text: 2019-04-01, Rohbau and 0. In SQL a NULL
    // in one of them would make the whole text NULL, so a lost field fails as well.
    QCOMPARE(scalar(QStringLiteral(
                        "SELECT inspection_date || progress || locked FROM entry WHERE id = %1")
                        .arg(copy))
                 .toString(),
             QStringLiteral("2019-04-01Rohbau0"));
    QCOMPARE(scalar(QStringLiteral(
                        "SELECT description FROM entry_progress WHERE type = 4 AND entry_id = %1")
                        .arg(copy))
                 .toString(),
             QStringLiteral("Riss"));
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM entry_task WHERE type = 1 AND entry_id = %1")
                   .arg(copy))
            .toInt(),
        1);
    // The copied row is found by its content, since its id is not known beforehand. If none
    // matches, the result reads as 0, which the check below rejects.
    const int newWorkforceId
        = scalar(QStringLiteral(
                     "SELECT id FROM entry_workforce WHERE entry_id = %1 AND company_id = %2 AND "
                     "person_count = 3")
                     .arg(copy)
                     .arg(company))
              .toInt();
    QVERIFY(newWorkforceId > 0 && newWorkforceId != oldWorkforceId);
    // Both time rows must hang on the new workforce row. With the old id kept they would point
    // into the source report, and this query would find nothing.
    QCOMPARE(
        scalar(QStringLiteral(
                   "SELECT group_concat(hours || '@' || time_from) FROM (SELECT * FROM "
                   "entry_time_recording WHERE entry_id = %1 AND workforce_id = %2 ORDER BY id)")
                   .arg(copy)
                   .arg(newWorkforceId))
            .toString(),
        QStringLiteral("4.0@07:00:00,6.0@07:00:00"));
    // Two of the three time rows arrive; the one with workforce 9999 does not.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry_time_recording WHERE entry_id = %1")
                        .arg(copy))
                 .toInt(),
             2);
    QCOMPARE(
        scalar(QStringLiteral("SELECT count(*) FROM entry_photo WHERE entry_id = %1").arg(copy))
            .toInt(),
        0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM image")).toInt(), images);
}

// Locking a report copies the companies it uses, so that later changes to the lists do not reach
// it. The copies carry the negative category of their list, -1 or -2, and a company used by
// several rows is copied once.
void TstReports::lockFreezesCompaniesOnce()
{
    const int id = entryId(0);
    const int live2 = addCompany2(QStringLiteral("Stein GmbH"));
    const int live1 = m_document->modelCompany1()->fieldData(0, QStringLiteral("id")).toInt();
    // One list-2 company behind three rows of different categories, one list-1 company.
    const int a = KvxTest::shownValue(m_document->appendEntryAttendee(id));
    m_document->modelEntryAttendee(id)->setFieldData(a, QStringLiteral("company_id"), live1);
    const int d = KvxTest::shownValue(m_document->appendEntryDfcy(id));
    m_document->modelEntryDfcy(id)->setFieldData(d, QStringLiteral("company_id"), live2);
    const int p = KvxTest::shownValue(
        m_document->appendEntryPhoto1(id, QDate(2020, 1, 1), QStringLiteral("p"), 0));
    m_document->modelEntryPhoto1(id)->setFieldData(p, QStringLiteral("company_id"), live2);
    const int w = KvxTest::shownValue(m_document->appendEntryWorkforce(id));
    m_document->modelEntryWorkforce(id)->setFieldData(w, QStringLiteral("company_id"), live2);
    // No company has this id; the row shows what locking does with a reference that leads nowhere.
    const int missing = 4711;
    const int c = KvxTest::shownValue(m_document->appendEntryConcern(id));
    m_document->modelEntryConcern(id)->setFieldData(c, QStringLiteral("company_id"), missing);
    for (KVXSqlTableModel *model :
         { m_document->modelEntryAttendee(id), m_document->modelEntryDfcy(id),
           m_document->modelEntryPhoto1(id), m_document->modelEntryWorkforce(id),
           m_document->modelEntryConcern(id) })
        QVERIFY(model->submitAll());
    // A second, open report uses the same company. Locking the first must not redirect it.
    QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int other = entryId(1);
    const int o = KvxTest::shownValue(m_document->appendEntryAttendee(other));
    m_document->modelEntryAttendee(other)->setFieldData(o, QStringLiteral("company_id"), live2);
    QVERIFY(m_document->modelEntryAttendee(other)->submitAll());

    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(0, true)));
    QCOMPARE(
        scalar(QStringLiteral("SELECT number || '/' || locked FROM entry WHERE id = %1").arg(id))
            .toString(),
        QStringLiteral("001/1"));
    const int frozen2
        = scalar(QStringLiteral("SELECT id FROM company WHERE category = -2")).toInt();
    const int frozen1
        = scalar(QStringLiteral("SELECT id FROM company WHERE category = -1")).toInt();
    // Five rows refer to companies: three share the company of list 2, one uses list 1 and one
    // refers to none that exists. That makes two copies.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM company WHERE category < 0")).toInt(), 2);
    // Ids are handed out upwards, so the smaller one was made first.
    QVERIFY2(frozen2 < frozen1, "the list-2 copy is made first");
    QCOMPARE(
        scalar(QStringLiteral("SELECT company FROM company WHERE id = %1").arg(frozen2)).toString(),
        QStringLiteral("Stein GmbH"));
    QCOMPARE(
        scalar(QStringLiteral("SELECT company_id FROM entry_attendee WHERE entry_id = %1").arg(id))
            .toInt(),
        frozen1);
    // The three categories sit in three tables, and all of them must point to the same copy.
    for (const char *table : { "entry_progress", "entry_photo", "entry_workforce" })
        QCOMPARE(scalar(QStringLiteral("SELECT company_id FROM %1 WHERE entry_id = %2")
                            .arg(QString::fromLatin1(table))
                            .arg(id))
                     .toInt(),
                 frozen2);
    // With no company to copy, the reference is kept as it was and not cleared.
    QCOMPARE(scalar(QStringLiteral("SELECT company_id FROM entry_concern")).toInt(), missing);
    // The open report still points to the live company and so follows changes to it.
    QCOMPARE(
        scalar(
            QStringLiteral("SELECT company_id FROM entry_attendee WHERE entry_id = %1").arg(other))
            .toInt(),
        live2);

    // The other report gets its own copy; a copy of a locked report shares the frozen ones.
    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(1, true)));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM company WHERE category = -2")).toInt(), 2);
    // The copied report takes over the references to the frozen companies. Locking it finds
    // nothing live to copy, so the total stays at 3: two from list 2 and one from list 1.
    const int copyRow = KvxTest::shownValue(m_document->copyEntry(0));
    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(copyRow, true)));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM company WHERE category < 0")).toInt(), 3);
}

// Both directions are needed, because the place where a new copy lands among the rows depends on
// the order.
void TstReports::lockFreezesEveryCompanyOfASortedList_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("list sorted by name, ascending") << int(Qt::AscendingOrder);
    QTest::newRow("list sorted by name, descending") << int(Qt::DescendingOrder);
}

// A sorted company list re-reads each new copy into the middle of its rows.
void TstReports::lockFreezesEveryCompanyOfASortedList()
{
    QFETCH(int, order);
    const int id = entryId(0);
    const int first = addCompany2(QStringLiteral("A-Bau"));
    const int second = addCompany2(QStringLiteral("B-Bau"));
    KVXSqlTableModel *companies = m_document->modelCompany2();
    // Sorting takes effect with the select that follows. From then on a row index is no lasting
    // handle on a company: a copy named A-Bau can push B-Bau to another row while the report is
    // being locked.
    companies->setSort(companies->fieldIndex(QStringLiteral("company")), Qt::SortOrder(order));
    QVERIFY(companies->select());
    // The two companies are used in different tables, so each link can be checked by itself.
    const int a = KvxTest::shownValue(m_document->appendEntryAttendee(id));
    QVERIFY(
        m_document->modelEntryAttendee(id)->setFieldData(a, QStringLiteral("company_id"), first));
    QVERIFY(m_document->modelEntryAttendee(id)->submitAll());
    const int d = KvxTest::shownValue(m_document->appendEntryDfcy(id));
    QVERIFY(m_document->modelEntryDfcy(id)->setFieldData(d, QStringLiteral("company_id"), second));
    QVERIFY(m_document->modelEntryDfcy(id)->submitAll());

    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(0, true)));
    // Each name appears once. A row index that had slipped would give one company twice and leave
    // the other out.
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(company, '|') FROM (SELECT company FROM "
                                   "company WHERE category = -2 ORDER BY company)"))
                 .toString(),
             QStringLiteral("A-Bau|B-Bau"));
    // Joining over the stored id shows where the row really points: to the copy of its own company
    // and not to a neighbour in the list.
    QCOMPARE(scalar(QStringLiteral("SELECT c.company || ':' || c.category FROM entry_attendee r "
                                   "JOIN company c ON c.id = r.company_id WHERE r.entry_id = %1")
                        .arg(id))
                 .toString(),
             QStringLiteral("A-Bau:-2"));
    QCOMPARE(scalar(QStringLiteral("SELECT c.company || ':' || c.category FROM entry_progress r "
                                   "JOIN company c ON c.id = r.company_id WHERE r.entry_id = %1")
                        .arg(id))
                 .toString(),
             QStringLiteral("B-Bau:-2"));
}

// Tries the ways to change a locked report one after the other: a field of the report, a field of
// a category row, a new row, a removed row and deleting the report. Each has to be refused without
// a trace in the tables.
void TstReports::lockedReportIsReadOnly()
{
    const int id = entryId(0);
    const int attendee = KvxTest::shownValue(m_document->appendEntryAttendee(id));
    // An attendee row that says nothing is not stored.
    QVERIFY(m_document->modelEntryAttendee(id)->setFieldData(attendee, QStringLiteral("comment"),
                                                             QStringLiteral("anwesend")));
    QVERIFY(m_document->modelEntryAttendee(id)->submitAll());
    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(0, true)));

    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    KVXSqlTableModel *attendees = m_document->modelEntryAttendee(id);
    QVERIFY(!reports->setFieldData(0, QStringLiteral("progress"), QStringLiteral("später")));
    // The views learn from the flags whether a cell can be edited, so the flag must agree with the
    // refusal of setFieldData.
    QVERIFY(!(reports->flags(reports->fieldModelIndex(0, QStringLiteral("progress")))
              & Qt::ItemIsEditable));
    QVERIFY(!attendees->setFieldData(0, QStringLiteral("comment"), QStringLiteral("später")));
    // Not negated: here the call has to come back with a failure.
    QVERIFY(KvxTest::shown(m_document->appendEntryAttendee(id)));
    QVERIFY(!attendees->removeRows(0, 1));
    QVERIFY(!m_document->deleteEntry(0));
    // The refusals above are return values; the counts show that nothing was removed or added in
    // the tables.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry_attendee")).toInt(), 1);

    // Still read-only after the models are rebuilt by a save.
    QVERIFY(!KvxTest::shown(m_document->save()));
    // The models are fetched again from the document, because the pointers from before the save
    // may no longer be valid.
    QVERIFY(!m_document->modelEntryAttendee(id)->setFieldData(0, QStringLiteral("comment"),
                                                              QStringLiteral("x")));
    QVERIFY(!m_document->modelEntryAll()->setFieldData(0, QStringLiteral("progress"),
                                                       QStringLiteral("x")));
    // A draft stays editable.
    QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    // Row 1 is the new draft. The protection belongs to the single report and not to the whole
    // table.
    QVERIFY(m_document->modelEntryAll()->setFieldData(1, QStringLiteral("progress"),
                                                      QStringLiteral("x")));
    QVERIFY(!KvxTest::shown(m_document->appendEntryAttendee(entryId(1))));
}

// Sets up pictures in three situations: one shared with another report, one used twice within the
// report, and one used once. Deleting the first report may spare only the shared one.
void TstReports::deleteRemovesRowsAndUnusedPictures()
{
    QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    QVERIFY(m_document->modelEntryAll()->submitAll());
    const int first = entryId(0);
    const int second = entryId(1);
    const int shared = addPicture();
    const int twiceInOne = addPicture();
    const int own = addPicture();
    const QDate day(2021, 6, 1);
    KvxTest::shownValue(m_document->appendEntryPhoto1(first, day, QStringLiteral("s"), shared));
    KvxTest::shownValue(m_document->appendEntryPhoto1(first, day, QStringLiteral("t"), twiceInOne));
    // The second use of the same picture, in another photo list of the same report.
    KvxTest::shownValue(m_document->appendEntryPhoto4(first, day, QStringLiteral("t"), twiceInOne));
    KvxTest::shownValue(m_document->appendEntryPhoto2(first, day, QStringLiteral("o"), own));
    KvxTest::shownValue(m_document->appendEntryPhoto3(first, day, QStringLiteral("none"), 0));
    KvxTest::shownValue(m_document->appendEntryPhoto5(second, day, QStringLiteral("s"), shared));
    // The photos of both reports are written first, so that the uses can be counted from stored
    // rows.
    for (int id : { first, second }) {
        for (KVXSqlTableModel *model :
             { m_document->modelEntryPhoto1(id), m_document->modelEntryPhoto2(id),
               m_document->modelEntryPhoto3(id), m_document->modelEntryPhoto4(id),
               m_document->modelEntryPhoto5(id) })
            QVERIFY(model->submitAll());
    }
    const int w = KvxTest::shownValue(m_document->appendEntryWorkforce(first));
    QVERIFY(m_document->modelEntryWorkforce(first)->submitAll());
    // A time row needs the id of its workforce row, so the workforce was submitted before.
    KvxTest::shownValue(m_document->appendEntryTimeRecording(
        first, m_document->modelEntryWorkforce(first)->fieldData(w, QStringLiteral("id")).toInt()));
    QVERIFY(m_document->modelEntryTimeRecording(first)->submitAll());
    KvxTest::shownValue(m_document->appendEntryEquipment(first));
    KvxTest::shownValue(m_document->appendEntryDelay(first));
    QVERIFY(m_document->modelEntryEquipment(first)->submitAll());
    QVERIFY(m_document->modelEntryDelay(first)->submitAll());
    // Two uses, both in the report about to be deleted. A rule that keeps a picture with more than
    // one use would wrongly leave this one behind.
    QCOMPARE(m_document->imageUseCount(twiceInOne), 2);

    QVERIFY(m_document->deleteEntry(0));
    // The report table is searched by id, the others by entry_id: qstrcmp gives 0 for equal names,
    // so "entry" takes the second choice.
    for (const char *table : { "entry_photo", "entry_workforce", "entry_time_recording",
                               "entry_equipment", "entry_progress", "entry" })
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3")
                            .arg(QString::fromLatin1(table),
                                 QString::fromLatin1(qstrcmp(table, "entry") ? "entry_id" : "id"))
                            .arg(first))
                     .toInt(),
                 0);
    // The joined list of ids equals the one shared picture, so the other two are gone and nothing
    // else is left.
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(id) FROM image")).toString(),
             QString::number(shared));

    // The second report has moved up to row 0. With it goes the last use of the shared picture,
    // and a document without reports is accepted.
    QVERIFY(m_document->deleteEntry(0));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM image")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry")).toInt(), 0);
}

// After reverted rows and a deleted newest report, every id a model handed
// out must be the one in the file, or rows end up pointing at other rows.
void TstReports::idsHandedOutReachTheFile()
{
    const int source = entryId(0);
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(source);
    const int w = KvxTest::shownValue(m_document->appendEntryWorkforce(source));
    workforce->setFieldData(w, QStringLiteral("person_count"), 4);
    QVERIFY(workforce->submitAll());
    KvxTest::shownValue(m_document->appendEntryWorkforce(source));
    workforce->revertAll(); // spends an id of entry_workforce
    // Row 0 is the submitted row; the reverted one is gone, but its id stays used.
    const int workforceId = workforce->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *times = m_document->modelEntryTimeRecording(source);
    for (int i = 0; i < 2; ++i)
        KvxTest::shownValue(m_document->appendEntryTimeRecording(source, workforceId));
    QVERIFY(times->submitAll());
    // Leaves the same kind of gap in the ids of the time rows, so copying cannot count on ids
    // without gaps in either table.
    KvxTest::shownValue(m_document->appendEntryTimeRecording(source, workforceId));
    times->revertAll();

    const int firstCopy = KvxTest::shownValue(m_document->copyEntry(0));
    // Deletes the newest report, so that the highest id in the table is lower than the last one
    // handed out.
    QVERIFY(m_document->deleteEntry(firstCopy));
    const int secondCopy = KvxTest::shownValue(m_document->copyEntry(0));
    const int copyId = entryId(secondCopy);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry WHERE id = %1").arg(copyId)).toInt(),
             1);
    // The source has id 1 and the deleted copy had 2. That id is not given out again, so the
    // second copy gets 3.
    QCOMPARE(copyId, 3);

    // The second copy was the last to take ids from these tables, so the highest stored id must
    // equal the counter. A lower one would mean that a model handed out an id under which the row
    // was not stored.
    for (const char *table : { "entry", "entry_workforce", "entry_time_recording" }) {
        const QString name = QString::fromLatin1(table);
        QCOMPARE(scalar(QStringLiteral("SELECT max(id) FROM %1").arg(name)).toInt(),
                 scalar(QStringLiteral("SELECT id_counter FROM id_generator WHERE id_table = '%1'")
                            .arg(name))
                     .toInt());
    }
    // Looks for time rows whose workforce row is missing or belongs to another report; the answer
    // must be none, in the source and in the copy.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry_time_recording t WHERE NOT EXISTS "
                                   "(SELECT 1 FROM entry_workforce w WHERE w.id = t.workforce_id "
                                   "AND w.entry_id = t.entry_id)"))
                 .toInt(),
             0);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry_time_recording WHERE entry_id = %1")
                        .arg(copyId))
                 .toInt(),
             2);
    // The models agree with the file after they are built anew.
    QVERIFY(!KvxTest::shown(m_document->save()));
    // Fetched after the save, so the row count and the person count come from newly built models.
    KVXSqlTableModel *copied = m_document->modelEntryWorkforce(copyId);
    QCOMPARE(copied->rowCount(QModelIndex(), true), 1);
    QCOMPARE(copied->fieldData(0, QStringLiteral("person_count")).toInt(), 4);
}

// Edits still pending in a model of the source are copied as the model shows
// them, and stay pending there.
void TstReports::copyTakesWhatTheSourceModelsShow()
{
    const int source = entryId(0);
    KVXSqlTableModel *delays = m_document->modelEntryDelay(source);
    const int d = KvxTest::shownValue(m_document->appendEntryDelay(source));
    QVERIFY(delays->setFieldData(d, QStringLiteral("description"), QStringLiteral("gespeichert")));
    QVERIFY(delays->submitAll());
    // Not submitted on purpose: the table still says "gespeichert" while the model shows "offen".
    QVERIFY(delays->setFieldData(0, QStringLiteral("description"), QStringLiteral("offen")));

    const int copyRow = KvxTest::shownValue(m_document->copyEntry(0));
    QCOMPARE(m_document->transactionDepth(), 0);
    const int copy = entryId(copyRow);
    // The copy holds the text from the model, so copying cannot simply be done from table to
    // table.
    QCOMPARE(
        scalar(
            QStringLiteral("SELECT description FROM entry_progress WHERE entry_id = %1").arg(copy))
            .toString(),
        QStringLiteral("offen"));
    // The source row in the table is unchanged: copying must not submit the user's pending edit
    // along the way.
    QCOMPARE(scalar(QStringLiteral("SELECT description FROM entry_progress WHERE entry_id = %1")
                        .arg(source))
                 .toString(),
             QStringLiteral("gespeichert"));
    // The edit is still pending in the source model, so the user can submit or revert it as
    // before.
    QVERIFY(delays->isDirty());
    QCOMPARE(m_document->modelEntryDelay(copy)->rowCount(QModelIndex(), true), 1);
}

// Locks a report after ids of the company table were used up without rows, and checks that each
// reference leads to the copy of its own company.
void TstReports::lockAfterRevertedCompanyPointsAtItsCopy()
{
    const int id = entryId(0);
    const int stein = addCompany2(QStringLiteral("Stein GmbH"));
    const int holz = addCompany2(QStringLiteral("Holz AG"));
    // Appended and reverted at once, so an id is spent while no row remains. The copies made by
    // locking then do not follow directly on the highest stored id.
    KvxTest::shownValue(m_document->appendCompany2());
    m_document->modelCompany2()->revertAll();
    const int a = KvxTest::shownValue(m_document->appendEntryAttendee(id));
    m_document->modelEntryAttendee(id)->setFieldData(a, QStringLiteral("company_id"), stein);
    const int d = KvxTest::shownValue(m_document->appendEntryDfcy(id));
    m_document->modelEntryDfcy(id)->setFieldData(d, QStringLiteral("company_id"), holz);
    QVERIFY(m_document->modelEntryAttendee(id)->submitAll());
    QVERIFY(m_document->modelEntryDfcy(id)->submitAll());

    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(0, true)));
    // Name and category are read through the reference: the name shows that it is the right
    // company, and -2 that it is the frozen copy and not the live one.
    const QString attendee = scalar(QStringLiteral("SELECT c.company || '/' || c.category FROM "
                                                   "entry_attendee a JOIN company c ON c.id = "
                                                   "a.company_id WHERE a.entry_id = %1")
                                        .arg(id))
                                 .toString();
    QCOMPARE(attendee, QStringLiteral("Stein GmbH/-2"));
    // The second company is checked too, because ids shifted by one could still let the first
    // reference come out right.
    const QString deficiency = scalar(QStringLiteral("SELECT c.company || '/' || c.category FROM "
                                                     "entry_progress p JOIN company c ON c.id = "
                                                     "p.company_id WHERE p.entry_id = %1")
                                          .arg(id))
                                   .toString();
    QCOMPARE(deficiency, QStringLiteral("Holz AG/-2"));
}

// Documents of earlier builds may hold rows above their counter; the next
// new row must not collide with them.
void TstReports::counterBehindRowsIsRaisedOnOpen()
{
    // Kept before closing, since the file is changed from outside and opened again under the same
    // path.
    const QString path = m_document->filepath();
    const int id = entryId(0);
    // Three rows, which take the ids 1 to 3 of this table.
    for (int i = 0; i < 3; ++i)
        KvxTest::shownValue(m_document->appendEntryConcern(id));
    QVERIFY(m_document->modelEntryConcern(id)->submitAll());
    QVERIFY(!KvxTest::shown(m_document->save()));
    // The document lets go of the file before a second connection writes to it.
    KvxTest::shown(m_document->close());
    {
        // A connection under its own name, so the document's is left alone. The handle and the
        // query live in this block because Qt wants them gone before removeDatabase.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The counter now says 1 while rows up to 3 exist; counting on from it would give out id 2
        // a second time.
        QVERIFY(query.exec(QStringLiteral(
            "UPDATE id_generator SET id_counter = 1 WHERE id_table = 'entry_concern'")));
        // The second case: the table has no counter at all, although it holds companies.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM id_generator WHERE id_table = 'company'")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    KVX_VERIFY_OK(m_document->open(path));
    const int row = KvxTest::shownValue(m_document->appendEntryConcern(id));
    // One above the highest stored row, 3 + 1, and not 2 as the counter alone would suggest.
    QCOMPARE(m_document->modelEntryConcern(id)->fieldData(row, QStringLiteral("id")).toInt(), 4);
    QVERIFY(m_document->modelEntryConcern(id)->submitAll());
    const int company = KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Prüfer")));
    // The missing counter was set up again from the rows: the new document's companies reach id 3,
    // so the next is 4.
    QCOMPARE(m_document->modelCompany1()->fieldData(company, QStringLiteral("id")).toInt(), 4);
    QVERIFY(m_document->modelCompany1()->submitAll());
    // All four rows are stored, so the new one neither collided with an older row nor replaced it.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM entry_concern")).toInt(), 4);
}

KVX_TEST_MAIN(TstReports, KvxTest::DocumentApp)
#include "tst_reports.moc"
