/*
 * Checks the one-line text made for a company from a configurable choice of fields: three
 * positions in format 1, four in format 2, the last two of which can be put in brackets. The
 * chosen formats are state shared by the whole process, so a test sets the format it needs before
 * it asks for a text. One table of cases runs through three families of formatting functions,
 * which differ in where the values come from and how separators are placed. Further tests cover
 * the field ids, a table model with unsaved edits, and saving and loading the formats.
 */
#include "core/companyoutputformat.h"
#include "core/cwjsettings.h"
#include "document/kvxcompanyformatrow.h"
#include "document/kvxsqltablemodel.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sets one format; the other keeps whatever it had.
void setFormat(int format, const QVector<int> &ids, bool b1, bool b2)
{
    // b1 and b2 belong to the last two positions, which are 2 and 3 in format 1 but 3 and 4 in
    // format 2. value() gives 0, the id for no field, where ids is too short.
    if (format == 1) {
        setCompanyOutputFormat1FieldIdx1(ids.value(0));
        setCompanyOutputFormat1FieldIdx2(ids.value(1));
        setCompanyOutputFormat1FieldIdx3(ids.value(2));
        setCompanyOutputFormat1Field2InBrackets(b1);
        setCompanyOutputFormat1Field3InBrackets(b2);
    } else {
        setCompanyOutputFormat2FieldIdx1(ids.value(0));
        setCompanyOutputFormat2FieldIdx2(ids.value(1));
        setCompanyOutputFormat2FieldIdx3(ids.value(2));
        setCompanyOutputFormat2FieldIdx4(ids.value(3));
        setCompanyOutputFormat2Field3InBrackets(b1);
        setCompanyOutputFormat2Field4InBrackets(b2);
    }
}

using Fields = QMap<QString, QString>;

// First name, street and category are the same for every person, so a case that picks id 2 or 5
// expects "Hans" or "Ringstr. 4".
Fields person(const QString &lastname, const QString &company, const QString &type)
{
    return { { "lastname", lastname }, { "company", company },     { "type", type },
             { "firstname", "Hans" },  { "street", "Ringstr. 4" }, { "category", "1" } };
}

// Chooses the functions under test by family; a name other than "row" or "text" means the fields
// family. The separator reaches just the first two families and lineBreak just the third, so the
// table passes "" or false for the one that has no effect.
QString formatted(const QString &family, int format, const Fields &fields, const QString &separator,
                  bool lineBreak)
{
    if (family == QLatin1String("row")) {
        // The reader refers to fields instead of copying it, so it must not outlive this call. A
        // column the map lacks reads as an empty string.
        const CompanyFieldReader reader
            = [&](const QString &column) { return fields.value(column); };
        return format == 1 ? companyOutputFormat1ForRow(reader, separator)
                           : companyOutputFormat2ForRow(reader, separator);
    }
    if (family == QLatin1String("text")) {
        const QString company = fields.value("company");
        const QString lastname = fields.value("lastname");
        const QString type = fields.value("type");
        return format == 1 ? companyOutputFormat1(company, lastname, type, separator)
                           : companyOutputFormat2(company, lastname, type, separator);
    }
    return format == 1 ? companyOutputFormat1ForFields(fields, lineBreak)
                       : companyOutputFormat2ForFields(fields, lineBreak);
}

// Nothing at position 1, then last name (3), company (4) and type (1).
const QVector<int> LastCompanyType { 0, 3, 4, 1 };

} // namespace

// QtTest runs the slots in the order declared here, after initTestCase, and calls formats once for
// each row that formats_data adds.
class TstCompanyFormat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void fieldIdsAndNames();
    void rowFormattersWithoutRow();
    void rowFormatterReadsTheModel();
    void storedFormats();

private:
    // Lives as long as the test object, and its folder is removed with it.
    QTemporaryDir m_configDir;
};

void TstCompanyFormat::initTestCase()
{
    QVERIFY(m_configDir.isValid());
    // Has to come before the first settings object is made, since a new path does not affect
    // QSettings objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configDir.path());
}

void TstCompanyFormat::formats_data()
{
    QTest::addColumn<QString>("family"); // row, text or fields
    QTest::addColumn<int>("format");
    QTest::addColumn<QVector<int>>("ids");
    QTest::addColumn<bool>("b1");
    QTest::addColumn<bool>("b2");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("lineBreak");
    QTest::addColumn<QString>("expected");

    const Fields meier = person("Meier", "ACME", "Elektro");
    // The family goes in front of the name, so that one case run through several families still
    // gives distinct row names in the output.
    const auto add
        = [](const char *name, const QString &family, int format, QVector<int> ids, bool b1,
             bool b2, const Fields &f, const QString &s, bool lb, const QString &expected) {
              QTest::newRow(qPrintable(family + QLatin1String(": ") + QLatin1String(name)))
                  << family << format << ids << b1 << b2 << f << s << lb << expected;
          };

    // The table of results for format 2 = (no field, lastname, company, type).
    for (const QString &family : { QStringLiteral("row"), QStringLiteral("text") }) {
        add("no brackets", family, 2, LastCompanyType, false, false, meier, "  ", false,
            "Meier  ACME  Elektro");
        add("last bracketed", family, 2, LastCompanyType, false, true, meier, " ", false,
            "Meier ACME (Elektro)");
        add("first bracketable", family, 2, LastCompanyType, true, false, meier, " ", false,
            "Meier (ACME) Elektro");
        add("both, one blank", family, 2, LastCompanyType, true, true, meier, " ", false,
            "Meier (ACME, Elektro)");
        // Between two bracketed values a blank separator gets a comma in front: two blanks give ",
        // " inside the brackets and stay as they are before them.
        add("both, two blanks", family, 2, LastCompanyType, true, true, meier, "  ", false,
            "Meier  (ACME,  Elektro)");
        // A separator that is not blank is used unchanged inside the brackets, without an added
        // comma; the next case shows the same for ", ", which must not become ",, ".
        add("both, other separator", family, 2, LastCompanyType, true, true, meier, "/", false,
            "Meier/(ACME/Elektro)");
        add("both, comma separator", family, 2, LastCompanyType, true, true, meier, ", ", false,
            "Meier, (ACME, Elektro)");
        // With no field at position 4 the bracket closes right after the company, and no comma is
        // left behind.
        add("position 4 no field", family, 2, { 0, 3, 4, 0 }, true, true, meier, " ", false,
            "Meier (ACME)");
        add("format 1 both", family, 1, { 0, 4, 1 }, true, true, meier, " ", false,
            "(ACME, Elektro)");
        add("format 1 plain", family, 1, { 0, 4, 1 }, false, false, meier, "  ", false,
            "ACME  Elektro");
    }
    // This family takes no separator and sets its own: a comma before the company and a blank
    // before the type.
    add("no brackets", "fields", 2, LastCompanyType, false, false, meier, "", false,
        "Meier, ACME Elektro");
    add("last bracketed", "fields", 2, LastCompanyType, false, true, meier, "", false,
        "Meier, ACME (Elektro)");
    add("first bracketable", "fields", 2, LastCompanyType, true, false, meier, "", false,
        "Meier, (ACME) Elektro");
    add("both", "fields", 2, LastCompanyType, true, true, meier, "", false,
        "Meier, (ACME, Elektro)");
    // The line break takes the place of the blank before the bracketed last field. In the next
    // case that field shares its brackets with the company, so nothing is broken.
    add("last bracketed, line break", "fields", 2, LastCompanyType, false, true, meier, "", true,
        "Meier, ACME\n(Elektro)");
    add("both, line break stays on the line", "fields", 2, LastCompanyType, true, true, meier, "",
        true, "Meier, (ACME, Elektro)");
    add("position 4 no field", "fields", 2, { 0, 3, 4, 0 }, true, true, meier, "", false,
        "Meier, (ACME)");
    add("format 1 both", "fields", 1, { 0, 4, 1 }, true, true, meier, "", false, "(ACME, Elektro)");

    // Empty values: rows and fields leave them out, the picker texts keep
    // their separators and brackets.
    const Fields noCompany = person("Meier", "", "Elektro");
    add("both, company empty", "row", 2, LastCompanyType, true, true, noCompany, " ", false,
        "Meier (Elektro)");
    add("both, company empty", "text", 2, LastCompanyType, true, true, noCompany, " ", false,
        "Meier (, Elektro)");
    // The comma after the last name disappears together with the company; compare "Meier, (ACME)"
    // below, where the type is the empty one.
    add("both, company empty", "fields", 2, LastCompanyType, true, true, noCompany, "", false,
        "Meier (Elektro)");
    const Fields noType = person("Meier", "ACME", "");
    add("both, type empty", "row", 2, LastCompanyType, true, true, noType, " ", false,
        "Meier (ACME)");
    add("both, type empty", "text", 2, LastCompanyType, true, true, noType, " ", false,
        "Meier (ACME, )");
    add("both, type empty", "fields", 2, LastCompanyType, true, true, noType, "", false,
        "Meier, (ACME)");
    const Fields noName = person("", "ACME", "Elektro");
    // An empty value at the front leaves no separator before the company. In the middle, as in the
    // next case, it leaves both of its separators, hence the two blanks in "ACME  Elektro".
    add("last name empty", "text", 2, LastCompanyType, false, false, noName, " ", false,
        "ACME Elektro");
    add("last name empty in the middle", "text", 2, { 0, 4, 3, 1 }, false, false, noName, " ",
        false, "ACME  Elektro");
    add("last name empty in the middle", "row", 2, { 0, 4, 3, 1 }, false, false, noName, " ", false,
        "ACME Elektro");
    // With nothing to enclose, the brackets are left out too.
    add("all empty", "row", 2, LastCompanyType, true, true, person("", "", ""), " ", false, "");

    // Fields outside the three picker texts.
    add("street at position 2", "row", 2, { 0, 5, 4, 1 }, false, false, meier, " ", false,
        "Ringstr. 4 ACME Elektro");
    add("street at position 2", "fields", 2, { 0, 5, 4, 1 }, false, false, meier, "", false,
        "Ringstr. 4, ACME Elektro");
    // The text functions are handed company, last name and type alone, so id 5 has no value to
    // show here and adds no separator.
    add("street at position 2 skipped", "text", 2, { 0, 5, 4, 1 }, false, false, meier, " ", false,
        "ACME Elektro");
    add("first name first", "row", 2, { 2, 3, 4, 1 }, false, true, meier, " ", false,
        "Hans Meier ACME (Elektro)");
    // Id 99 counts as no field: the company drops out, and the brackets hold the type alone.
    add("unknown id shows nothing", "row", 2, { 0, 3, 99, 1 }, true, true, meier, " ", false,
        "Meier (Elektro)");
}

void TstCompanyFormat::formats()
{
    QFETCH(QString, family);
    QFETCH(int, format);
    QFETCH(QVector<int>, ids);
    QFETCH(bool, b1);
    QFETCH(bool, b2);
    QFETCH(Fields, fields);
    QFETCH(QString, separator);
    QFETCH(bool, lineBreak);
    QFETCH(QString, expected);

    // Sets just the format this row reads. The other one keeps what an earlier row left, which
    // cannot change the result.
    setFormat(format, ids, b1, b2);
    QCOMPARE(formatted(family, format, fields, separator, lineBreak), expected);
}

void TstCompanyFormat::fieldIdsAndNames()
{
    // The place in this list is the id, so "company" is 4. The loop checks both directions, and a
    // field moved or inserted here changes the meaning of every id list in these tests.
    const QStringList names = { "empty", "type", "firstname", "lastname", "company", "street",
                                "plz",   "city", "telephone", "telefax",  "mobile",  "email" };
    for (int id = 0; id < names.size(); ++id) {
        QCOMPARE(companyFieldName(id), names.at(id));
        QCOMPARE(companyFieldId(names.at(id)), id);
    }
    // 12 is one past the last id, "email" being 11; ids outside the range read as "empty".
    QCOMPARE(companyFieldName(12), QStringLiteral("empty"));
    QCOMPARE(companyFieldName(-1), QStringLiteral("empty"));
    QCOMPARE(companyFieldId(QStringLiteral("Firma")), 0);
    QCOMPARE(companyFieldId(QString()), 0);
    // Names are matched by case: "Company" gives 0 where "company" gives 4.
    QCOMPARE(companyFieldId(QStringLiteral("Company")), 0);
}

void TstCompanyFormat::rowFormattersWithoutRow()
{
    // Format 2 is given real fields, so that its empty results below come from the missing row or
    // values and not from an empty format.
    setFormat(2, LastCompanyType, false, false);
    QCOMPARE(companyOutputFormat2ForRow(static_cast<KVXSqlTableModel *>(nullptr), 0, " "),
             QString());
    QCOMPARE(companyOutputFormat1ForRow(static_cast<KVXSqlTableModel *>(nullptr), -1, " "),
             QString());
    QCOMPARE(companyOutputFormat2ForFields({}, true), QString());
}

// The table model's own rows, unsaved edits included, and rows it does not have.
void TstCompanyFormat::rowFormatterReadsTheModel()
{
    {
        // The inner block ends the model, the query and the database handle before
        // removeDatabase() is called, which must not happen while the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "companies");
        db.setDatabaseName(":memory:");
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec("CREATE TABLE company (id INTEGER PRIMARY KEY, category INTEGER, "
                           "type TEXT, firstname TEXT, lastname TEXT, company TEXT, street TEXT)"));
        // The second company has a last name and nothing else, to show that empty columns leave
        // neither separators nor brackets.
        QVERIFY(query.exec("INSERT INTO company VALUES (1, 1, 'Elektro', 'Hans', 'Meier', 'ACME', "
                           "'Ringstr. 4'), (2, 1, '', '', 'Huber', '', '')"));

        KVXSqlTableModel model(KVXSqlTableModel::Company1, nullptr, db);
        model.setTable("company");
        // Keeps edits in the model until they are submitted, so the change made below never
        // reaches the table.
        model.setEditStrategy(QSqlTableModel::OnManualSubmit);
        QVERIFY(model.select());

        setFormat(2, LastCompanyType, true, true);
        QCOMPARE(companyOutputFormat2ForRow(&model, 0, "  "),
                 QStringLiteral("Meier  (ACME,  Elektro)"));
        QCOMPARE(companyOutputFormat2ForRow(&model, 1, "  "), QStringLiteral("Huber"));
        // The model has rows 0 and 1; -1 and 2 lie just outside on either side and give an empty
        // text.
        QCOMPARE(companyOutputFormat2ForRow(&model, -1, "  "), QString());
        QCOMPARE(companyOutputFormat2ForRow(&model, 2, "  "), QString());

        setFormat(1, { 0, 5, 4 }, false, false);
        // Not submitted, so "Bau GmbH" can only come from the model's pending edit. This row's
        // street is empty, which leaves the company standing alone.
        QVERIFY(model.setFieldData(1, "company", QStringLiteral("Bau GmbH")));
        QCOMPARE(companyOutputFormat1ForRow(&model, 1, " "), QStringLiteral("Bau GmbH"));
        QCOMPARE(companyOutputFormat1ForRow(&model, 0, " "), QStringLiteral("Ringstr. 4 ACME"));
    }
    QSqlDatabase::removeDatabase("companies");
}

void TstCompanyFormat::storedFormats()
{
    // Emptied so that the load below finds no stored formats and has to fall back on the defaults.
    CWjSettings().clear();
    // Values unlike the defaults, so the checks fail if loading leaves the formats as they were.
    setFormat(1, { 5, 5, 5 }, true, true);
    setFormat(2, { 5, 5, 5, 5 }, true, true);
    loadCompanyOutputFormats();
    QCOMPARE(QVector<int>({ companyOutputFormat1FieldIdx1(), companyOutputFormat1FieldIdx2(),
                            companyOutputFormat1FieldIdx3() }),
             QVector<int>({ 0, 4, 1 }));
    QCOMPARE(QVector<int>({ companyOutputFormat2FieldIdx1(), companyOutputFormat2FieldIdx2(),
                            companyOutputFormat2FieldIdx3(), companyOutputFormat2FieldIdx4() }),
             LastCompanyType);
    QVERIFY(!companyOutputFormat1Field2InBrackets() && !companyOutputFormat1Field3InBrackets());
    QVERIFY(!companyOutputFormat2Field3InBrackets() && !companyOutputFormat2Field4InBrackets());

    setFormat(2, { 0, 5, 4, 1 }, false, true);
    saveCompanyOutputFormats();
    {
        CWjSettings settings;
        // Fields are stored by name and not by number; position 2 holds id 5 and is written as
        // "street".
        QCOMPARE(settings.value("CompanyOutputFormats/format2Field2").toString(),
                 QStringLiteral("street"));
        QCOMPARE(settings.value("CompanyOutputFormats/format1Field1").toString(),
                 QStringLiteral("empty"));
        // Seven field positions, three and four, and two bracket switches for each format: 3 + 4 +
        // 2 + 2 = 11. The store was cleared above, so no other keys are counted.
        QCOMPARE(settings.allKeys().size(), 11);
        // A name no field has, to be read back as id 0 below.
        settings.setValue("CompanyOutputFormats/format2Field3", "Firma");
    }
    // Changes the formats in memory, so that id 5 at position 2 and the bracket at position 4 can
    // only come back from the store.
    setFormat(2, LastCompanyType, false, false);
    loadCompanyOutputFormats();
    QCOMPARE(companyOutputFormat2FieldIdx2(), 5);
    QCOMPARE(companyOutputFormat2FieldIdx3(), 0);
    QVERIFY(companyOutputFormat2Field4InBrackets());
    QVERIFY(!companyOutputFormat2Field3InBrackets());
}

QTEST_GUILESS_MAIN(TstCompanyFormat)
#include "tst_companyformat.moc"
