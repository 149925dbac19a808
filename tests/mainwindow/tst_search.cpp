// The full-text search dock: the result tree with its labels and counts, the
// case, whole-word and company rules, the same hits whether a report's rows
// come from its table models or straight from the file, and the dock's life
// with the document.
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "mainwindow/kvxsearchwidget.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The reports are dated 1 to 7 March 2021, so this day and the one before it can be found only
// where init() puts them, in report 005.
const QDate OddDate(1999, 12, 31);
}

// Searches a small document through the dock's own fields and compares the whole result tree as
// one line of text. For each test init() builds and saves a document whose texts are placed so
// that every search rule has its own hit or miss, then hands it to a new search widget. search()
// fills in the fields, clicks the button and returns dump(), the tree written out. Some tests
// repeat a search after the reports' table models are built, since hits must not depend on where
// the rows are read from.
class TstSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resultTree_data();
    void resultTree();
    void bufferedEditsAreFound();
    void controlCharactersInATextColumn();
    void caseRulesOnStoredTexts_data();
    void caseRulesOnStoredTexts();
    void emptyTextIsRefused();
    void doubleClickHandsOverIdTextAndOptions();
    void followsTheDocument();

private:
    int entryId(int row) const;
    bool fillRow(KVXSqlTableModel *model, int row, const QHash<QString, QVariant> &values);
    QString search(const QString &text, bool caseSensitive, bool wholeWord);
    QString dump() const;

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXSearchWidget *m_widget = nullptr;
};

// Rows count from 0 and report numbers from 1, so entryId(1) is the id of report 002. The models
// of a report's sub-tables are asked for by this id, not by the row.
int TstSearch::entryId(int row) const
{
    return m_document->modelEntryAll()->fieldData(row, QStringLiteral("id")).toInt();
}

// Seven reports; 002 is finished. The text "Beton" stands in three sections
// each of 002 and 007, once as the firm of a company.
void TstSearch::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    KVXSqlTableModel *persons = m_document->modelCompany1();
    KVXSqlTableModel *firms = m_document->modelCompany2();
    const int person = KvxTest::shownValue(m_document->appendCompany1(QStringLiteral("Statiker")));
    persons->setFieldData(person, QStringLiteral("firstname"), QStringLiteral("Hans"));
    persons->setFieldData(person, QStringLiteral("lastname"), QStringLiteral("Kaiser"));
    persons->setFieldData(person, QStringLiteral("company"), QStringLiteral("Tragwerk AG"));
    const int firm = KvxTest::shownValue(m_document->appendCompany2());
    firms->setFieldData(firm, QStringLiteral("company"), QStringLiteral("Betonbau Nord"));
    firms->setFieldData(firm, QStringLiteral("type"), QStringLiteral("Rohbau"));
    // Both are submitted before their ids are read below; the attendee of 002 and the acceptance
    // of 003 refer to the companies by these ids.
    QVERIFY(persons->submitAll());
    QVERIFY(firms->submitAll());
    const int personId = persons->fieldData(person, QStringLiteral("id")).toInt();
    const int firmId = firms->fieldData(firm, QStringLiteral("id")).toInt();

    // The new document already has one report, so six more make the seven that the rows below
    // count on.
    for (int i = 0; i < 6; ++i)
        QVERIFY(!KvxTest::shown(m_document->appendEntry()));
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    for (int row = 0; row < 7; ++row)
        reports->setFieldData(row, QStringLiteral("inspection_date"), QDate(2021, 3, 1 + row));

    // 002: progress, deficiencies, and an attendee of the firm.
    reports->setFieldData(1, QStringLiteral("progress"), QStringLiteral("Beton eingebaut"));
    // "Beton" is only the start of this word: a substring search finds it, a whole-word search
    // must not.
    reports->setFieldData(1, QStringLiteral("deficiencies"), QStringLiteral("Betonmängel"));
    // The comment "ohne" holds none of the searched words, so a hit in this section can only come
    // from the firm, "Betonbau Nord" of type "Rohbau".
    QVERIFY(fillRow(m_document->modelEntryAttendee(entryId(1)),
                    KvxTest::shownValue(m_document->appendEntryAttendee(entryId(1))),
                    { { "company_id", firmId }, { "comment", QStringLiteral("ohne") } }));
    // 003: an acceptance of the person.
    QVERIFY(fillRow(m_document->modelEntryAcceptance(entryId(2)),
                    KvxTest::shownValue(m_document->appendEntryAcceptance(entryId(2))),
                    { { "description", QStringLiteral("Decke") }, { "company_id", personId } }));
    // 004: the material sample flag; 005: a date of its own.
    reports->setFieldData(3, QStringLiteral("construction_material_sample"), true);
    // Replaces the March date set in the loop above. The delivery below gets the day before, so
    // each of the two dates leads to a different section of the same report.
    reports->setFieldData(4, QStringLiteral("inspection_date"), OddDate);
    QVERIFY(fillRow(m_document->modelEntryScheduleddelivery(entryId(4)),
                    KvxTest::shownValue(m_document->appendEntryScheduleddelivery(entryId(4))),
                    { { "deliverydate", OddDate.addDays(-1) } }));
    // 006: man-hours with a decimal point.
    QVERIFY(fillRow(m_document->modelEntryWorkforce(entryId(5)),
                    KvxTest::shownValue(m_document->appendEntryWorkforce(entryId(5))),
                    { { "person_count", 3 }, { "man_hours", 8.5 } }));
    // 007: a notice in lower case, a material and a machine.
    reports->setFieldData(6, QStringLiteral("notice"), QStringLiteral("beton geprüft"));
    // Here "Beton" is the whole text, and in the machine's comment below it is followed by a
    // comma. Both count as whole words, unlike the lower-case notice.
    QVERIFY(fillRow(m_document->modelEntryConstructionmaterial(entryId(6)),
                    KvxTest::shownValue(m_document->appendEntryConstructionmaterial(entryId(6))),
                    { { "material", QStringLiteral("Beton") } }));
    QVERIFY(fillRow(m_document->modelEntryEquipment(entryId(6)),
                    KvxTest::shownValue(m_document->appendEntryEquipment(entryId(6))),
                    { { "equipment", QStringLiteral("Pumpe") },
                      { "comment", QStringLiteral("für Beton, B.25") } }));
    QVERIFY(reports->submitAll());
    // Locking comes after the report's rows are written. From then on its label is plain "Bericht
    // 002", while the other reports carry "(Entwurf)".
    QVERIFY(!KvxTest::shown(m_document->setEntryLocked(1, true)));
    // Saving also leaves the reports without table models, apart from one, and the searches meant
    // to read from the file rely on that.
    QVERIFY(!KvxTest::shown(m_document->save(m_dir->filePath(QStringLiteral("s.wj2")))));

    m_widget = new KVXSearchWidget;
    // Called directly, since nothing connects the widget to the document here;
    // followsTheDocument() makes the connections itself.
    m_widget->slotDocumentOpened(m_document);
}

// Sets the values and submits the model at once. A negative row, as a failed append would give, is
// refused before anything is set. The hash has no fixed order, so the fields must not depend on
// being set one before the other.
bool TstSearch::fillRow(KVXSqlTableModel *model, int row, const QHash<QString, QVariant> &values)
{
    if (row < 0)
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!model->setFieldData(row, it.key(), it.value()))
            return false;
    }
    return model->submitAll();
}

void TstSearch::cleanup()
{
    // The widget goes first, because it was given the document and must not outlive it.
    delete m_widget;
    m_widget = nullptr;
    KvxTest::closeDocument(m_dir, m_document);
}

// The tree is read as soon as click() returns, so the search has to be finished by then. The text
// and both boxes keep their state afterwards, which the double-click test builds on.
QString TstSearch::search(const QString &text, bool caseSensitive, bool wholeWord)
{
    m_widget->findChild<QLineEdit *>("lineEditSearchText")->setText(text);
    m_widget->findChild<QCheckBox *>("checkBoxCaseSensitivity")->setChecked(caseSensitive);
    m_widget->findChild<QCheckBox *>("checkBoxWholeWord")->setChecked(wholeWord);
    m_widget->findChild<QPushButton *>("pushButtonSearch")->click();
    return dump();
}

// "Bericht 002: 3 (Bautenstand 1, Anwesende 1, Störungen 1); ..."
QString TstSearch::dump() const
{
    const QTreeWidget *tree = m_widget->findChild<QTreeWidget *>("treeWidgetResult");
    // An empty tree gives an empty string, which is what the tests compare with when nothing may
    // be found.
    QStringList reports;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *report = tree->topLevelItem(i);
        QStringList sections;
        for (int j = 0; j < report->childCount(); ++j)
            sections << report->child(j)->text(0) + QLatin1Char(' ') + report->child(j)->text(1);
        reports << QStringLiteral("%1: %2 (%3)")
                       .arg(report->text(0), report->text(1), sections.join(QStringLiteral(", ")));
    }
    return reports.join(QStringLiteral("; "));
}

void TstSearch::resultTree_data()
{
    QTest::addColumn<bool>("modelsBuilt");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<QString>("expected");

    // Without regard to case each of the six places counts once: progress, attendee and
    // deficiencies in 002; notice, material and machine in 007.
    const QString both = QStringLiteral(
        "Bericht 002: 3 (Bautenstand 1, Anwesende 1, Störungen 1); "
        "Bericht 007 (Entwurf): 3 (Vermerke 1, Baustoffe 1, Geräte und Maschinen 1)");
    // With case kept the notice "beton geprüft" drops out, so report 007 goes from 3 hits to 2.
    const QString caseKept
        = QStringLiteral("Bericht 002: 3 (Bautenstand 1, Anwesende 1, Störungen 1); "
                         "Bericht 007 (Entwurf): 2 (Baustoffe 1, Geräte und Maschinen 1)");
    // As a whole word "Beton" also loses "Betonmängel" and "Betonbau Nord", so 002 keeps one hit
    // of three. The lower-case notice is missing even with the case box off, as whole words are
    // compared with their case.
    const QString words = QStringLiteral("Bericht 002: 1 (Bautenstand 1); "
                                         "Bericht 007 (Entwurf): 2 (Baustoffe 1, "
                                         "Geräte und Maschinen 1)");
    // Report 003 names the person only by id in its acceptance, so these hits need the company's
    // fields to be looked up.
    const QString person = QStringLiteral("Bericht 003 (Entwurf): 1 (Bautenstand 1)");
    // Each search runs twice with the same expected tree, once with the rows read from the file
    // and once from the models.
    for (bool built : { false, true }) {
        const char *from = built ? "models" : "file";
        // Starts a row with its first column filled in; the caller streams the other four. It
        // returns a pointer because a plain auto return would copy the QTestData, which cannot be
        // copied.
        const auto row = [&](const char *name) {
            return &(QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(from, name))) << built);
        };
        *row("substring, any case") << "beton" << false << false << both;
        *row("substring, case kept") << "Beton" << true << false << caseKept;
        *row("whole word, same case only") << "Beton" << false << true << words;
        *row("whole word ignores the case box") << "Beton" << true << true << words;
        *row("whole word, a point stands for any character") << "B.ton" << false << true << words;
        *row("no hit: empty tree") << "Ziegel" << false << false << QString();
        *row("company by last name") << "kaiser" << false << false << person;
        *row("company by firm") << "Tragwerk" << false << false << person;
        *row("company by type") << "Statiker" << false << false << person;
        *row("not by the first name") << "Hans" << false << false << QString();
        *row("firm of a frozen copy")
            << "Rohbau" << false << false << "Bericht 002: 1 (Anwesende 1)";
        *row("material sample flag")
            << "Probekörper" << true << false << "Bericht 004 (Entwurf): 1 (Baustoffe 1)";
        *row("date in the locale's short form")
            << QLocale().toString(OddDate, QLocale::ShortFormat) << false << false
            << "Bericht 005 (Entwurf): 1 (Bautenstand 1)";
        *row("date of a sub-table row")
            << QLocale().toString(OddDate.addDays(-1), QLocale::ShortFormat) << false << false
            << "Bericht 005 (Entwurf): 1 (Planlieferung 1)";
        *row("decimal number with a point")
            << "8.5" << false << false << "Bericht 006 (Entwurf): 1 (Anwesende 1)";
    }
}

void TstSearch::resultTree()
{
    QFETCH(bool, modelsBuilt);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWord);
    QFETCH(QString, expected);

    // Catches any box the search might raise; a search without hits must end in an empty tree, not
    // in a message.
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    if (modelsBuilt) {
        for (int row = 0; row < 7; ++row)
            m_document->ensureEntryModels(entryId(row));
    }
    QCOMPARE(search(text, caseSensitive, wholeWord), expected);
    QCOMPARE(recorder.requests().size(), 0);
    // Read from the file, the reports are not all given models.
    int withModels = 0;
    for (int row = 0; row < 7; ++row)
        withModels += m_document->hasEntryModels(entryId(row)) ? 1 : 0;
    // In the file rows one report has models and the other six must still have none after the
    // search. A search that built them along the way would give the right tree but fail here.
    QCOMPARE(withModels, modelsBuilt ? 7 : 1);
}

void TstSearch::bufferedEditsAreFound()
{
    // The search sees what the models hold, written or not.
    KVXSqlTableModel *attendees = m_document->modelEntryAttendee(entryId(5));
    const int row = KvxTest::shownValue(m_document->appendEntryAttendee(entryId(5)));
    // The row is left without submitAll(), so this comment exists only in the model's buffer when
    // the search runs.
    QVERIFY(
        attendees->setFieldData(row, QStringLiteral("comment"), QStringLiteral("Kranstellung")));
    QCOMPARE(search(QStringLiteral("kranstell"), false, false),
             QStringLiteral("Bericht 006 (Entwurf): 1 (Anwesende 1)"));
    // One blank is searched, not refused.
    QVERIFY(!search(QStringLiteral(" "), false, false).isEmpty());
}

void TstSearch::controlCharactersInATextColumn()
{
    // Texts read from the file come joined with a control character between
    // the columns; the same character inside a text must not shift them.
    const QString comment = QStringLiteral("Kies") + QChar(1) + QStringLiteral("Sand");
    QVERIFY(fillRow(m_document->modelEntryWorkforce(entryId(2)),
                    KvxTest::shownValue(m_document->appendEntryWorkforce(entryId(2))),
                    { { "comment", comment }, { "person_type", QStringLiteral("Polier") } }));
    QVERIFY(!KvxTest::shown(m_document->save()));
    // Makes sure the searches below read this report from the file, where the columns come joined;
    // with models built they would pass without testing that.
    QVERIFY(!m_document->hasEntryModels(entryId(2)));
    const QString hit = QStringLiteral("Bericht 003 (Entwurf): 1 (Anwesende 1)");
    // "Sand" stands behind the control character. It must still be found, and as one hit in the
    // workforce section.
    QCOMPARE(search(QStringLiteral("sand"), false, false), hit);
    // "Polier" is in another column than the odd comment. Matching it as a whole word shows that
    // the columns were still split in the right places.
    QCOMPARE(search(QStringLiteral("Polier"), false, true), hit);
    QCOMPARE(search(QStringLiteral("Kies") + QChar(1), true, false), hit);
}

void TstSearch::caseRulesOnStoredTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("found");
    // A comparison that folds only ASCII letters would miss this one, since "Ä" and "ä" lie
    // outside that range.
    QTest::newRow("umlaut in other case") << "ÄSTE gekürzt"
                                          << "äste" << false << true;
    QTest::newRow("umlaut, case kept") << "ÄSTE gekürzt"
                                       << "äste" << true << false;
    // U+212A looks like a K but is a character of its own, and Unicode case folding maps it to
    // "k". U+017F in the next row folds to "s" in the same way.
    QTest::newRow("Kelvin sign folds to k")
        << QString::fromUtf8("5 \u212Aelvin") << "kelvin" << false << true;
    QTest::newRow("long s folds to s") << QString::fromUtf8("Gla\u017F") << "GLAS" << false << true;
    // In an SQL LIKE pattern "%" matches any run of characters, so "50%" would find "500 fertig".
    // Here it must stand for itself.
    QTest::newRow("percent sign is a plain character") << "500 fertig"
                                                       << "50%" << false << false;
    QTest::newRow("percent sign found") << "50% fertig"
                                        << "50%" << false << true;
    // "_" matches any single character in LIKE, so "e_3" would find the "e-3" in "Achse-3".
    QTest::newRow("underscore is a plain character") << "Achse-3"
                                                     << "e_3" << false << false;
    QTest::newRow("backslash") << "Pfad C:\\Bau"
                               << "c:\\b" << false << true;
}

void TstSearch::caseRulesOnStoredTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, found);
    QVERIFY(fillRow(m_document->modelEntryConcern(entryId(2)),
                    KvxTest::shownValue(m_document->appendEntryConcern(entryId(2))),
                    { { "description", stored } }));
    // The save comes before the first search so that the text is looked up in the file. The order
    // of the two searches matters: once the models are built, the report is no longer read from
    // there.
    QVERIFY(!KvxTest::shown(m_document->save()));
    const QString hit = QStringLiteral("Bericht 003 (Entwurf): 1 (Störungen 1)");
    QCOMPARE(search(text, caseSensitive, false), found ? hit : QString());
    // The same from the table models.
    m_document->ensureEntryModels(entryId(2));
    QCOMPARE(search(text, caseSensitive, false), found ? hit : QString());
}

void TstSearch::emptyTextIsRefused()
{
    // Fills the tree first, so that the empty result below shows the old hits being cleared and
    // not just a tree that never had any.
    search(QStringLiteral("Beton"), false, false);
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    QCOMPARE(search(QString(), false, false), QString());
    QCOMPARE(recorder.requests().size(), 1);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Hinweis"));
    QCOMPARE(recorder.requests().first().text,
             QStringLiteral("Sie haben keinen Suchbegriff eingegeben!"));
}

void TstSearch::doubleClickHandsOverIdTextAndOptions()
{
    // This gives two reports, 002 and 007; the second has two sections, so child(1) below is its
    // machine row.
    search(QStringLiteral("Beton"), true, false);
    auto *tree = m_widget->findChild<QTreeWidget *>("treeWidgetResult");
    QSignalSpy spy(m_widget, &KVXSearchWidget::entryClicked);
    // Changed options without a new search go along with the old hit's id.
    m_widget->findChild<QLineEdit *>("lineEditSearchText")->setText(QStringLiteral("Beto"));
    m_widget->findChild<QCheckBox *>("checkBoxWholeWord")->setChecked(true);
    // The whole-word box switches the case box off but leaves it checked, so both options are
    // still handed over as true.
    QVERIFY(!m_widget->findChild<QCheckBox *>("checkBoxCaseSensitivity")->isEnabled());
    QTreeWidgetItem *report = tree->topLevelItem(1);
    // The tree's signals are emitted by hand, which needs no visible window or mouse position. A
    // single click must hand over nothing.
    emit tree->itemClicked(report, 0);
    QCOMPARE(spy.count(), 0);
    emit tree->itemDoubleClicked(report->child(1), 0);
    emit tree->itemDoubleClicked(report, 1);
    emit tree->itemDoubleClicked(report, -1);
    // Three double-clicks, two signals: a section and the report itself both count, while column
    // -1 is no cell of the tree.
    QCOMPARE(spy.count(), 2);
    for (const QList<QVariant> &arguments : spy) {
        // Row 6 is report 007. The section's click must give the id of the report above it, the
        // same as the click on the report.
        QCOMPARE(arguments.at(0).toInt(), entryId(6));
        QCOMPARE(arguments.at(1).toString(), QStringLiteral("Beto"));
        QCOMPARE(arguments.at(2).toBool(), true);
        QCOMPARE(arguments.at(3).toBool(), true);
    }
}

void TstSearch::followsTheDocument()
{
    auto *tree = m_widget->findChild<QTreeWidget *>("treeWidgetResult");
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Ergebnis"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Anzahl"));
    QVERIFY(m_widget->isEnabled());
    // Two hits are needed in the tree before the save, or its emptying could not be seen.
    search(QStringLiteral("Beton"), false, false);
    QCOMPARE(tree->topLevelItemCount(), 2);
    // Connected only now, so that the signals of the save and the close below reach the dock as
    // they would in the window.
    connect(m_document, &KVXDocument::documentOpened, m_widget,
            &KVXSearchWidget::slotDocumentOpened);
    connect(m_document, &KVXDocument::documentClosed, m_widget,
            &KVXSearchWidget::slotDocumentClosed);
    // A save empties the list and leaves the dock usable.
    QVERIFY(!KvxTest::shown(m_document->save()));
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(m_widget->isEnabled());
    // "Betonbau" stands only in the firm of the attendee in 002, so this search shows that the
    // dock still works with the saved document.
    QCOMPARE(search(QStringLiteral("Betonbau"), false, false),
             QStringLiteral("Bericht 002: 1 (Anwesende 1)"));
    // After the close the dock must show no old hits and accept no search, as there is no document
    // left to look in.
    KvxTest::shown(m_document->close());
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(!m_widget->isEnabled());
}

KVX_TEST_MAIN(TstSearch, KvxTest::DocumentApp)
#include "tst_search.moc"
