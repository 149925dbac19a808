// The list of report sections against the document file: every table that
// holds rows of a report is in it, every column it names exists, and copy
// and delete reach the rows of every section, so a section added to the file
// but not to the list is caught here.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsearch.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"

#include <QDate>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Checks the catalogue KVXReportSections against a real document. Before each test row init()
// makes a new document and saves it in a temporary folder, and cleanup() closes and removes both,
// so no rows carry over. The schema, copy and search tests draw their data rows from the
// catalogue, so a new section gets its own rows there; the photo tests list categories 0 to 6 by
// hand. Rows are added through the document and its models, while columnsOf() and rowsOf() ask the
// database with plain SQL, which means a model's edits must be submitted or saved before those
// helpers can count them.
class TstReportSectionList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyReportTableIsASection();
    void namedColumnsExist_data();
    void namedColumnsExist();
    void copyAndDeleteReachEverySection_data();
    void copyAndDeleteReachEverySection();
    void searchReadsEverySearchedText_data();
    void searchReadsEverySearchedText();
    void photoCategoryFindsItsSection_data();
    void photoCategoryFindsItsSection();
    void photoSectionTexts_data();
    void photoSectionTexts();

private:
    QStringList columnsOf(const QString &table) const;
    int rowsOf(const KVXReportSections::Section &section, int entryId) const;
    int addRow(int index, int entryId);

    // Owned here and made anew for each data row; the document's file lies in this folder, so the
    // folder must outlive the document.
    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
};

void TstReportSectionList::init()
{
    m_dir = new QTemporaryDir;
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    // Saving once gives the document a path, which the later save() without an argument in the
    // search test relies on. shown() yields true on an error, hence the negation.
    QVERIFY(!KvxTest::shown(m_document->save(m_dir->filePath(QStringLiteral("s.wj2")))));
}

void TstReportSectionList::cleanup()
{
    // The document is closed and deleted before the folder, because a database file that is still
    // open cannot be removed on every platform.
    KvxTest::shown(m_document->close());
    delete m_document;
    m_document = nullptr;
    // After a failed test the folder stays on disk, so the document can be opened and looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    delete m_dir;
}

// Returns the column names of a table in the file, or an empty list if the query fails or there is
// no such table. Callers therefore see a missing table as a missing entry_id column.
QStringList TstReportSectionList::columnsOf(const QString &table) const
{
    QSqlQuery query(*KVXDocument::database());
    query.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:table)"));
    query.bindValue(QStringLiteral(":table"), table);
    QStringList columns;
    if (query.exec()) {
        while (query.next())
            columns << query.value(0).toString();
    }
    return columns;
}

// Counts the stored rows of one section in one report. A failed query gives -1 and not 0, so that
// a broken statement cannot pass a check that expects no rows.
int TstReportSectionList::rowsOf(const KVXReportSections::Section &section, int entryId) const
{
    QSqlQuery query(*KVXDocument::database());
    // A table name cannot be bound as a value, so it is put into the text; it comes from the
    // catalogue and not from input.
    QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE entry_id = :entry")
                      .arg(QLatin1String(section.table));
    // Sections may share a table and differ only in type: a photo section of category 2 counts
    // only the entry_photo rows with type 2. Type 0 means the table has no such column, and naming
    // it would make the query fail.
    if (section.type)
        sql += QStringLiteral(" AND type = :type");
    query.prepare(sql);
    query.bindValue(QStringLiteral(":entry"), entryId);
    if (section.type)
        query.bindValue(QStringLiteral(":type"), section.type);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// A row of the section in the report, as the editor, the photo manager or
// the time recording adds one.
int TstReportSectionList::addRow(int index, int entryId)
{
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    // Sections marked addedAlone need nothing but the report's id. The others go through their own
    // document calls below, since they also need a day and a text or a parent row.
    if (section.addedAlone) {
        const int row = KvxTest::shownValue(m_document->appendToSection(index, entryId));
        // An attendee row without a person and without a word is never
        // stored: this one says something.
        if (row >= 0 && section.kind == KVXSqlTableModel::Attendee
            && !m_document->modelOfSection(section, entryId)
                    ->setFieldData(row, QStringLiteral("comment"), QStringLiteral("anwesend")))
            return -1;
        return row;
    }
    const QDate day(2026, 5, 4);
    // There is no default case: a section that is no photo section has category 0, matches nothing
    // and goes on to the time recording below.
    switch (section.photoCategory) {
    case PhotoCategoryProgress:
        return KvxTest::shownValue(
            m_document->appendEntryPhoto1(entryId, day, QStringLiteral("Bild"), 0));
    case PhotoCategoryDeficiency:
        return KvxTest::shownValue(
            m_document->appendEntryPhoto2(entryId, day, QStringLiteral("Bild"), 0));
    case PhotoCategoryObstruction:
        return KvxTest::shownValue(
            m_document->appendEntryPhoto3(entryId, day, QStringLiteral("Bild"), 0));
    case PhotoCategoryConstructionMeasure:
        return KvxTest::shownValue(
            m_document->appendEntryPhoto4(entryId, day, QStringLiteral("Bild"), 0));
    case PhotoCategoryConstructionMaterial:
        return KvxTest::shownValue(
            m_document->appendEntryPhoto5(entryId, day, QStringLiteral("Bild"), 0));
    }
    // A time recording belongs to a workforce row, so that row has to be made first.
    if (section.kind == KVXSqlTableModel::TimeRecording) {
        KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(entryId);
        // The workforce row is submitted before its id is read, as the id is what the time
        // recording refers to. Only the parent is stored here; the time recording itself is left
        // for the caller to submit or to keep pending.
        if (KvxTest::shown(m_document->appendEntryWorkforce(entryId)) || !workforce->submitAll())
            return -1;
        // Row 0 is the row just added, because the report of a new document is expected to have no
        // other workforce row.
        const int workforceId = workforce->fieldData(0, QStringLiteral("id")).toInt();
        return KvxTest::shownValue(m_document->appendEntryTimeRecording(entryId, workforceId));
    }
    // A section that none of the ways above can add ends here, and the caller's check for a row of
    // at least 0 fails. A new kind of section that is not addedAlone needs its own branch. QVERIFY
    // cannot be used in this method, since it returns without a value.
    return -1;
}

void TstReportSectionList::everyReportTableIsASection()
{
    QSqlQuery tables(*KVXDocument::database());
    // The name filter leaves out SQLite's own tables, such as sqlite_sequence.
    QVERIFY(tables.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")));
    QSet<QString> withReportRows;
    QSet<QString> all;
    while (tables.next()) {
        const QString table = tables.value(0).toString();
        all << table;
        if (columnsOf(table).contains(QStringLiteral("entry_id")))
            withReportRows << table;
    }
    // A lower bound that keeps the loops below from passing on an empty or nearly empty set, for
    // example if columnsOf() failed for the tables.
    QVERIFY(withReportRows.size() >= 10);
    for (const QString &table : qAsConst(withReportRows))
        QVERIFY2(KVXReportSections::isSectionTable(table), qPrintable(table));
    // The other direction: a table in the catalogue that is missing from the file, or has no
    // entry_id, fails here.
    for (const QString &table : KVXReportSections::tables())
        QVERIFY2(withReportRows.contains(table), qPrintable(table));
    QCOMPARE(KVXDocument::reportSectionTables(), KVXReportSections::tables());
}

void TstReportSectionList::namedColumnsExist_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        const int kind = KVXReportSections::at(index).kind;
        QTest::newRow(qPrintable(KVXSqlTableModel::kindName(kind))) << index;
    }
}

// A name the file does not have would leave a column unshown, unsearched or
// without suggestions, and nothing would say so.
void TstReportSectionList::namedColumnsExist()
{
    QFETCH(int, index);
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    const QStringList columns = columnsOf(QLatin1String(section.table));
    QVERIFY(columns.contains(QStringLiteral("entry_id")));
    QStringList named;
    for (const KVXReportSections::ShownColumn &column : section.shown)
        named << QLatin1String(column.field);
    for (const KVXReportSections::SearchedColumn &column : section.searched) {
        named << QLatin1String(column.field);
        // A column flagged as company has to be the company_id column itself.
        if (column.company)
            QCOMPARE(QLatin1String(column.field), QLatin1String("company_id"));
    }
    for (const char *column : section.suggested)
        named << QLatin1String(column);
    for (const QString &column : qAsConst(named))
        QVERIFY2(columns.contains(column), qPrintable(column));
    // Both comparisons work in two directions: a flag set without the column fails, and so does a
    // column whose flag was forgotten. rowsOf() depends on the second one, since it filters by
    // type only if the section has one.
    QCOMPARE(columns.contains(QStringLiteral("company_id")), section.companies);
    QCOMPARE(section.type != 0, columns.contains(QStringLiteral("type")));
    // The model of the section is the one the document hands out for it.
    const int entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *model = m_document->modelOfSection(section, entryId);
    QVERIFY(model);
    QCOMPARE(model->kind(), section.kind);
    QCOMPARE(model->tableName(), QLatin1String(section.table));
}

void TstReportSectionList::copyAndDeleteReachEverySection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("pending");
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        const QString kind = KVXSqlTableModel::kindName(KVXReportSections::at(index).kind);
        QTest::newRow(qPrintable(kind + QStringLiteral(", stored"))) << index << false;
        QTest::newRow(qPrintable(kind + QStringLiteral(", pending"))) << index << true;
    }
}

// A copy takes the rows of every section but the photos, from the file or,
// with edits pending, from the models; deleting a report leaves no row of it.
void TstReportSectionList::copyAndDeleteReachEverySection()
{
    QFETCH(int, index);
    QFETCH(bool, pending);
    // Created before the first action so that it catches messages from adding, copying and
    // deleting alike; the last check wants none of them.
    const KVXMessage::Recorder messages;
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    const int sourceId = reports->fieldData(0, QStringLiteral("id")).toInt();
    QVERIFY(addRow(index, sourceId) >= 0);
    KVXSqlTableModel *model = m_document->modelOfSection(section, sourceId);
    // The pending case must really have unsaved edits, or it would only repeat the stored case.
    if (pending)
        QVERIFY(model->isDirty());
    else
        QVERIFY(model->submitAll());

    const int copyRow = KvxTest::shownValue(m_document->copyEntry(0));
    const int copyId = reports->fieldData(copyRow, QStringLiteral("id")).toInt();
    QVERIFY(copyId != sourceId);
    QCOMPARE(rowsOf(section, copyId), section.photoCategory ? 0 : 1);

    // Rows are looked up by id each time, because removing the copy can shift the row numbers of
    // the remaining reports.
    QVERIFY(m_document->deleteEntry(reports->rowById(copyId)));
    QVERIFY(m_document->deleteEntry(reports->rowById(sourceId)));
    QCOMPARE(rowsOf(section, copyId), 0);
    QCOMPARE(rowsOf(section, sourceId), 0);
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.lastText()));
}

void TstReportSectionList::searchReadsEverySearchedText_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("modelsBuilt");
    QTest::addColumn<bool>("wholeWord");
    // Text columns only: the values of the other types are tested where
    // the search dock is.
    const QSet<QString> texts { "comment",        "person_type",     "description",   "material",
                                "unit",           "process",         "conditions",    "workflow",
                                "note",           "deliverynumber",  "deliveryindex", "equipment",
                                "operating_zone", "downtime_reasons" };
    for (int index = 0; index < KVXReportSections::count(); ++index) {
        const KVXReportSections::Section &section = KVXReportSections::at(index);
        for (const KVXReportSections::SearchedColumn &searched : section.searched) {
            const QString column = QLatin1String(searched.field);
            if (!texts.contains(column))
                continue;
            // Each text column gets four rows: read from file or models, each as substring and as
            // whole word.
            for (const bool built : { false, true }) {
                for (const bool word : { false, true }) {
                    const QString name
                        = QStringLiteral("%1.%2, %3, %4")
                              .arg(KVXSqlTableModel::kindName(section.kind), column,
                                   built ? "models" : "file", word ? "whole word" : "substring");
                    QTest::newRow(qPrintable(name)) << index << column << built << word;
                }
            }
        }
    }
}

// The search reads each section's columns from the file for reports without
// models and from the models for the others, and counts the hit in the
// section's own result group.
void TstReportSectionList::searchReadsEverySearchedText()
{
    QFETCH(int, index);
    QFETCH(QString, column);
    QFETCH(bool, modelsBuilt);
    QFETCH(bool, wholeWord);
    const KVXReportSections::Section &section = KVXReportSections::at(index);
    KVXAllEntryTableModel *reports = m_document->modelEntryAll();
    int entryId = reports->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *model = m_document->modelOfSection(section, entryId);
    const int row = KvxTest::shownValue(m_document->appendToSection(index, entryId));
    QVERIFY(model->setFieldData(row, column, QStringLiteral("ein Zebrafink")));
    QVERIFY(model->submitAll());
    // Saving releases the models: the report is then read from the file.
    QVERIFY(!KvxTest::shown(m_document->save()));
    // The id and the list model are fetched again after saving; the section model from before the
    // save must not be used any more.
    entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    if (modelsBuilt)
        m_document->ensureEntryModels(entryId);
    // Makes sure the row tests the path it is named after: had the models survived the save, the
    // file case would search them unnoticed.
    QCOMPARE(m_document->hasEntryModels(entryId), modelsBuilt);

    KVXSearchOptions options;
    // "ZEBRA" finds "ein Zebrafink" only if case is ignored and part of a word is enough;
    // "Zebrafink" stands as a word of its own after the space.
    options.text = wholeWord ? QStringLiteral("Zebrafink") : QStringLiteral("ZEBRA");
    options.wholeWord = wholeWord;
    const QVector<KVXSearchHits> hits = m_document->searchReports(options);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.at(0).entryId, entryId);
    // The group's count and the total are both 1, so the hit is neither put in another group nor
    // counted twice.
    QCOMPARE(hits.at(0).counts.at(section.searchGroup), 1);
    QCOMPARE(hits.at(0).total(), 1);
}

void TstReportSectionList::photoCategoryFindsItsSection_data()
{
    QTest::addColumn<int>("category");
    QTest::newRow("no category") << 0;
    for (int category = 1; category <= 5; ++category)
        QTest::newRow(qPrintable(QStringLiteral("category %1").arg(category))) << category;
    QTest::newRow("category beyond the last") << 6;
}

// A photo of a category goes to, and is read from, the one section of the
// catalogue that holds that category, the same the named accessors reach.
void TstReportSectionList::photoCategoryFindsItsSection()
{
    QFETCH(int, category);
    using Named = KVXSqlTableModel *(KVXDocument::*)(int);
    // Ordered by category, so that category 1 is found at index 0 and category 5 at index 4.
    const Named named[] = { &KVXDocument::modelEntryPhoto1, &KVXDocument::modelEntryPhoto2,
                            &KVXDocument::modelEntryPhoto3, &KVXDocument::modelEntryPhoto4,
                            &KVXDocument::modelEntryPhoto5 };
    const bool known = category >= 1 && category <= 5;
    const KVXMessage::Recorder messages;
    const int entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    const auto photoCategory = static_cast<KVXPhotoCategory>(category);
    KVXSqlTableModel *model = m_document->modelEntryPhoto(photoCategory, entryId);
    const KVXResult<int> appended = m_document->appendEntryPhoto(
        photoCategory, entryId, QDate(2024, 5, 6), QStringLiteral("Foto"), 0);
    // Categories 0 and 6 lie just outside the range: they must give no model and an error with a
    // text for the user, and nothing may be indexed with them below.
    if (!known) {
        QVERIFY(!model);
        QVERIFY(appended.isError());
        QVERIFY(!appended.error().userText().isEmpty());
        return;
    }
    // Compares pointers: both ways must hand out the same model object, since two models over the
    // same rows would not see each other's pending edits.
    QCOMPARE(model, (m_document->*named[category - 1])(entryId));
    KVX_VERIFY_OK(appended);
    QVERIFY(model->submitAll());
    QSqlQuery query(*KVXDocument::database());
    // No filter by report or type is needed, as the new document holds no other photo. A second
    // row, or one with another type, is thus noticed.
    QVERIFY(query.exec(QStringLiteral("SELECT type FROM entry_photo")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), category);
    QVERIFY(!query.next());
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.lastText()));
}

void TstReportSectionList::photoSectionTexts_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("modelName");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("sketches");

    QTest::newRow("progress") << 1 << "Bilder Leistungsstand"
                              << "Bilder Leistungsstand"
                              << "Leistungsstand" << true;
    QTest::newRow("deficiencies") << 2 << "Bilder Mängel"
                                  << "Bilder Mängel"
                                  << "Mängel" << true;
    QTest::newRow("obstructions") << 3 << "Bilder Behinderungen"
                                  << "Bilder Behinderungen"
                                  << "Behinderungen" << true;
    // The window says "Wichtige", the model's name and the file names do not.
    QTest::newRow("construction measures") << 4 << "Bilder Wichtige Baumaßnahmen"
                                           << "Bilder Baumaßnahmen"
                                           << "Baumaßnahmen" << false;
    QTest::newRow("construction materials") << 5 << "Bilder Baustoffe"
                                            << "Bilder Baustoffe"
                                            << "Baustoffe" << false;
    QTest::newRow("no category") << 0 << ""
                                 << ""
                                 << "" << false;
    QTest::newRow("category beyond the last") << 6 << ""
                                              << ""
                                              << "" << false;
}

// What the user reads of each photo section comes from the catalogue: the
// photo window's title, the model's name (also the group of its suggestion
// lists), the word in exported file names, and whether it takes sketches.
void TstReportSectionList::photoSectionTexts()
{
    QFETCH(int, category);
    QFETCH(QString, title);
    QFETCH(QString, modelName);
    QFETCH(QString, word);
    QFETCH(bool, sketches);

    QCOMPARE(KVXReportSections::photoTitle(category), title);
    QCOMPARE(KVXReportSections::photoModelName(category), modelName);
    QCOMPARE(KVXReportSections::photoWord(category), word);
    QCOMPARE(KVXReportSections::holdsSketches(category), sketches);
    // An empty title in the data marks a category that does not exist, so 0 and 6 must be missing
    // from the list and 1 to 5 must be in it.
    QCOMPARE(KVXReportSections::photoCategories().contains(KVXPhotoCategory(category)),
             !title.isEmpty());
    if (title.isEmpty())
        return;
    // Reached only for known categories, because the index is used at once to look up the section.
    const int section = KVXReportSections::indexOfPhotoCategory(category);
    QCOMPARE(KVXSqlTableModel::kindName(KVXReportSections::at(section).kind), modelName);
    const int entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    const KVXSqlTableModel *model
        = m_document->modelEntryPhoto(static_cast<KVXPhotoCategory>(category), entryId);
    QVERIFY(model);
    QCOMPARE(model->objectName(), modelName);
}

// The class has Q_OBJECT in a .cpp file, so the moc output is included at the end, after the class
// is declared; without it the meta-object code would be missing when linking.
KVX_TEST_MAIN(TstReportSectionList, KvxTest::DocumentApp)
#include "tst_reportsectionlist.moc"
