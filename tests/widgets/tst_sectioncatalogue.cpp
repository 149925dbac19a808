// Every row of the section catalogue is complete: the document builds its
// model, the report editor's cells get their editors from it, and the
// scripts reach its model and rows under the row's member name. A section
// added to the catalogue with one of these missing fails here.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxscriptdocument.h"
#include "document/kvxscriptsqltablemodel.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxitemdelegate.h"

#include <QMetaEnum>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

// Checks the catalogue first as a whole, for distinct kinds, members and names, and then section
// by section against a live document. Each test function, and each data row of rowIsComplete(),
// runs between its own init() and cleanup(), so a row appended for one section can't be counted
// for the next. The sections are handled by index: the same index fetches the catalogue entry and
// asks the document for its model. That model is then followed through the delegate and the script
// wrapper.
class TstSectionCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rowsNameDistinctKindsAndMembers();
    void rowIsComplete_data();
    void rowIsComplete();

private:
    KVXDocument *m_document = nullptr;
    // Id of the new document's first entry, under which the models are requested and rows
    // appended; init() sets it again for each run.
    int m_entryId = -1;
};

void TstSectionCatalogue::init()
{
    m_document = new KVXDocument;
    KVX_VERIFY_OK(m_document->newDocument());
    // Needs newDocument() to have succeeded, as the id is read from row 0 of the entries.
    m_entryId = m_document->modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
}

void TstSectionCatalogue::cleanup()
{
    KvxTest::shown(m_document->close());
    delete m_document;
    // Leaves no dangling pointer between one run and the next init().
    m_document = nullptr;
}

void TstSectionCatalogue::rowsNameDistinctKindsAndMembers()
{
    const QMetaEnum kinds = QMetaEnum::fromType<KVXSqlTableModel::TableKind>();
    QSet<int> seenKinds;
    QSet<QString> seenMembers;
    QSet<QString> seenNames;
    for (const KVXReportSections::Section &section : KVXReportSections::all()) {
        // valueToKey() returns null for a number that is no TableKind, so the kind must be a
        // declared enumerator. The section's name is the failure message here and below.
        QVERIFY2(kinds.valueToKey(section.kind), section.name);
        QVERIFY2(!seenKinds.contains(section.kind), section.name);
        QVERIFY2(section.member && *section.member, section.name);
        QVERIFY2(!seenMembers.contains(QLatin1String(section.member)), section.name);
        QVERIFY2(!seenNames.contains(QLatin1String(section.name)), section.name);
        seenKinds << section.kind;
        seenMembers << QLatin1String(section.member);
        seenNames << QLatin1String(section.name);
        // The two lookups can agree for each section only because no kind occurs twice.
        QCOMPARE(KVXReportSections::indexOf(section), KVXReportSections::indexOfKind(section.kind));
    }
    // No index beyond the catalogue reaches a model.
    QCOMPARE(m_document->modelOfSection(KVXReportSections::count(), m_entryId),
             static_cast<KVXSqlTableModel *>(nullptr));
    // Valid indexes run from 0 to count() - 1, so count() and -1 are the nearest misses on either
    // side. For -1 the append must also report a problem.
    QCOMPARE(m_document->modelOfSection(-1, m_entryId), static_cast<KVXSqlTableModel *>(nullptr));
    QVERIFY(KvxTest::shown(m_document->appendToSection(-1, m_entryId)));
}

// QtTest calls this before init(), while m_document is still null, so the rows come from the
// static catalogue alone.
void TstSectionCatalogue::rowIsComplete_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < KVXReportSections::count(); ++index)
        QTest::newRow(KVXReportSections::at(index).name) << index;
}

void TstSectionCatalogue::rowIsComplete()
{
    QFETCH(int, index);
    // Stays in scope to the end, so the last check covers messages from the model, the delegate
    // and the script calls alike.
    const KVXMessage::Recorder messages;
    const KVXReportSections::Section &section = KVXReportSections::at(index);

    // The model: of the row's kind and table, with every column the row types.
    KVXSqlTableModel *model = m_document->modelOfSection(index, m_entryId);
    QVERIFY(model);
    QCOMPARE(model->kind(), section.kind);
    QCOMPARE(model->tableName(), QLatin1String(section.table));
    for (const KVXReportSections::ModelColumn &column : section.columns)
        QVERIFY2(model->fieldIndex(QLatin1String(column.field)) >= 0, column.field);
    QVERIFY(section.newRow);

    // The cell editors: every text column the editor's table shows and every
    // column with suggestions gets one of ours, never Qt's plain line.
    std::unique_ptr<KVXItemDelegateBase> delegate(KVXItemDelegate::forModel(model, 0));
    // A set, because a column may be shown, suggested and have an editor at once; it is then
    // checked once.
    QSet<QString> edited;
    for (const KVXReportSections::ShownColumn &column : section.shown) {
        const int field = model->fieldIndex(QLatin1String(column.field));
        // Shown columns count only if their SQL type is text; those with suggestions or a listed
        // editor are added below whatever their type.
        if (model->record().field(field).type() == QVariant::String)
            edited << QLatin1String(column.field);
    }
    for (const char *column : section.suggested)
        edited << QLatin1String(column);
    for (const KVXReportSections::EditedColumn &column : section.editors) {
        QVERIFY2(model->fieldIndex(QLatin1String(column.field)) >= 0, column.field);
        edited << QLatin1String(column.field);
    }
    for (const QString &field : qAsConst(edited)) {
        QVERIFY2(delegate->columnType(model->fieldIndex(field)) != 0, qPrintable(field));
    }

    // The script's face: the getter hands out this very model, and a section
    // whose rows stand alone takes a new row through its appender.
    KVXScriptDocument script(m_document);
    // The method name is put together at run time: a member "X" gives "modelEntryX" here and
    // "appendEntryX" below. invokeMethod() returns false if no invokable method has that name and
    // these argument types, so a missing one fails the test, not the build.
    const QByteArray getter = "modelEntry" + QByteArray(section.member);
    QObject *wrapped = nullptr;
    QVERIFY2(QMetaObject::invokeMethod(&script, getter.constData(), Qt::DirectConnection,
                                       Q_RETURN_ARG(QObject *, wrapped), Q_ARG(int, m_entryId)),
             getter.constData());
    // Gives null for a null result as well as for an object of another class.
    auto *wrapper = qobject_cast<KVXScriptSqlTableModel *>(wrapped);
    QVERIFY(wrapper);
    // Compares pointers: a second model on the same table would not do.
    QCOMPARE(wrapper->model(), model);

    const QByteArray appender = "appendEntry" + QByteArray(section.member);
    const int rowsBefore = model->rowCount(QModelIndex(), true);
    int row = -1;
    // The appender's signature depends on the section: the entry id alone, the id with a text and
    // a number, or the id with one number. addedAlone is asked first and so wins over
    // photoCategory.
    if (section.addedAlone) {
        QVERIFY2(QMetaObject::invokeMethod(&script, appender.constData(), Qt::DirectConnection,
                                           Q_RETURN_ARG(int, row), Q_ARG(int, m_entryId)),
                 appender.constData());
    } else if (section.photoCategory) {
        QVERIFY2(QMetaObject::invokeMethod(&script, appender.constData(), Qt::DirectConnection,
                                           Q_RETURN_ARG(int, row), Q_ARG(int, m_entryId),
                                           Q_ARG(QString, QStringLiteral("Bild")), Q_ARG(int, 0)),
                 appender.constData());
    } else {
        QVERIFY2(QMetaObject::invokeMethod(&script, appender.constData(), Qt::DirectConnection,
                                           Q_RETURN_ARG(int, row), Q_ARG(int, m_entryId),
                                           Q_ARG(int, 1)),
                 appender.constData());
    }
    QVERIFY(row >= 0);
    // Exactly one row more, and the row number returned must lead to it: the checks below read its
    // fields.
    QCOMPARE(model->rowCount(QModelIndex(), true), rowsBefore + 1);
    QCOMPARE(model->fieldData(row, QStringLiteral("entry_id")).toInt(), m_entryId);
    // A type of 0 means the section sets none, so nothing is compared.
    if (section.type)
        QCOMPARE(model->fieldData(row, QStringLiteral("type")).toInt(), section.type);
    // Comes after the checks, since they read the appended row.
    model->revertAll();
    QCOMPARE(messages.requests().size(), 0);
}

KVX_TEST_MAIN(TstSectionCatalogue, KvxTest::DocumentApp)
#include "tst_sectioncatalogue.moc"
