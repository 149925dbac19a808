// The field mapper of the report editor: loading a row, committing on focus
// loss, partial reloads and the comparison that keeps an unchanged field from
// marking the report changed.
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxdatawidgetmapper.h"
#include "tests/common/documentfixture.h"
#include "tests/common/testmain.h"
#include "widgets/kvxtimeedit.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// Runs a KVXDataWidgetMapper over the entry model of a fresh two-row document, with two line edits
// and a check box as its mapped widgets. Each test starts from init(), which stores "heiter" in
// row 0 and "Regen" in row 1 of the weather column, and those values serve as the known state to
// compare with. Edits are made on the widgets or on the model, and the other side is then read
// back. The widgets are never shown, so focus loss is sent to them as a synthetic event.
// sameValue() alone needs no row, as it calls the mapper's static comparison with value pairs.
class TstEntryMapper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void focusOutCommits_data();
    void focusOutCommits();
    void rowOutOfRangeClearsWidgets();
    void deletedWidgetIsSkipped();
    void navigationWraps();
    void modelChangeReloadsOnlyItsColumns();
    void sameValue_data();
    void sameValue();

private:
    void sendFocusOut(QWidget *widget, Qt::FocusReason reason);

    QTemporaryDir *m_dir = nullptr;
    KVXDocument *m_document = nullptr;
    KVXSqlTableModel *m_model = nullptr;
    KVXDataWidgetMapper *m_mapper = nullptr;
    QLineEdit *m_weather = nullptr;
    QLineEdit *m_humidity = nullptr;
    QCheckBox *m_sample = nullptr;
};

void TstEntryMapper::init()
{
    QVERIFY(KvxTest::openNewDocument(m_dir, m_document));
    // Adds the second row beside the one the new document brings, so rows 0 and 1 are valid and 2
    // is the first index past the end.
    KvxTest::shownValue(m_document->appendEntry());
    m_model = m_document->modelEntryAll();
    QVERIFY(m_model->submitAll());
    m_model->setFieldData(0, "env_weather1", QStringLiteral("heiter"));
    m_model->setFieldData(1, "env_weather1", QStringLiteral("Regen"));
    QVERIFY(m_model->submitAll());
    m_mapper = new KVXDataWidgetMapper;
    m_weather = new QLineEdit;
    m_humidity = new QLineEdit;
    m_sample = new QCheckBox;
    m_mapper->setModel(m_model);
    QVERIFY(m_mapper->addMapping(m_weather, QStringLiteral("env_weather1"), "text"));
    QVERIFY(m_mapper->addMapping(m_humidity, QStringLiteral("env_humidity"), "text"));
    QVERIFY(
        m_mapper->addMapping(m_sample, QStringLiteral("construction_material_sample"), "checked"));
    // An unknown column has to be refused without disturbing the mapping the check box already
    // has: rowOutOfRangeClearsWidgets() relies on that one to see the box cleared.
    QVERIFY(!m_mapper->addMapping(m_sample, QStringLiteral("no_such_column"), "checked"));
}

// The widgets have no parent and are deleted by hand, after the mapper that refers to them. The
// model came from the document and is therefore not deleted here.
void TstEntryMapper::cleanup()
{
    delete m_mapper;
    delete m_weather;
    delete m_humidity;
    delete m_sample;
    KvxTest::closeDocument(m_dir, m_document);
}

// sendEvent() delivers the event before it returns, so a caller can count the model's signals
// straight afterwards without spinning the event loop.
void TstEntryMapper::sendFocusOut(QWidget *widget, Qt::FocusReason reason)
{
    QFocusEvent event(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(widget, &event);
}

void TstEntryMapper::focusOutCommits_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("typed");
    // Number of dataChanged signals expected, which also tells the test whether the model should
    // hold the typed text or still the old one.
    QTest::addColumn<int>("writes");

    QTest::newRow("auto, another widget")
        << int(KVXDataWidgetMapper::AutoSubmit) << int(Qt::TabFocusReason) << "wolkig" << 1;
    QTest::newRow("auto, window switched") << int(KVXDataWidgetMapper::AutoSubmit)
                                           << int(Qt::ActiveWindowFocusReason) << "wolkig" << 1;
    // A popup takes the focus while the user is still working in the field, so this reason must
    // not commit a half-finished text.
    QTest::newRow("auto, own suggestion popup")
        << int(KVXDataWidgetMapper::AutoSubmit) << int(Qt::PopupFocusReason) << "wolkig" << 0;
    // The typed text equals what init() stored in row 0, so the commit has to find no difference
    // and write nothing.
    QTest::newRow("auto, unchanged text")
        << int(KVXDataWidgetMapper::AutoSubmit) << int(Qt::TabFocusReason) << "heiter" << 0;
    QTest::newRow("manual never on focus")
        << int(KVXDataWidgetMapper::ManualSubmit) << int(Qt::TabFocusReason) << "wolkig" << 0;
}

void TstEntryMapper::focusOutCommits()
{
    QFETCH(int, policy);
    QFETCH(int, reason);
    QFETCH(QString, typed);
    QFETCH(int, writes);
    m_mapper->setSubmitPolicy(KVXDataWidgetMapper::SubmitPolicy(policy));
    QVERIFY(m_mapper->setCurrentRow(0));
    QCOMPARE(m_weather->text(), QStringLiteral("heiter"));
    // Created after the row is loaded, so that only signals caused by the focus loss are counted.
    QSignalSpy changes(m_model, &QAbstractItemModel::dataChanged);
    m_weather->setText(typed);
    sendFocusOut(m_weather, Qt::FocusReason(reason));
    QCOMPARE(changes.count(), writes);
    QCOMPARE(m_model->fieldData(0, "env_weather1").toString(),
             writes ? typed : QStringLiteral("heiter"));
}

void TstEntryMapper::rowOutOfRangeClearsWidgets()
{
    QVERIFY(m_mapper->setCurrentRow(0));
    // Ticked by hand, so that the unticked box further down can only come from the clearing.
    m_sample->setChecked(true);
    QSignalSpy rows(m_mapper, &KVXDataWidgetMapper::currentRowChanged);
    QVERIFY(!m_mapper->setCurrentRow(2));
    QCOMPARE(m_mapper->currentRow(), -1);
    QCOMPARE(m_weather->text(), QString());
    QVERIFY(!m_sample->isChecked());
    // The current row went from 0 to -1, yet the failed call is expected to emit no
    // currentRowChanged.
    QCOMPARE(rows.count(), 0);
    QVERIFY(!m_mapper->submit());
}

void TstEntryMapper::deletedWidgetIsSkipped()
{
    QVERIFY(m_mapper->setCurrentRow(0));
    delete m_weather;
    // cleanup() deletes this pointer again, which is harmless only while it is null.
    m_weather = nullptr;
    m_humidity->setText(QStringLiteral("70"));
    QVERIFY(m_mapper->submit());
    QCOMPARE(m_model->fieldData(0, "env_humidity").toString(), QStringLiteral("70"));
    // Loading a row and reverting go through the mappings too, so both are tried with the dead
    // widget still mapped.
    QVERIFY(m_mapper->setCurrentRow(1));
    QVERIFY(m_mapper->revert());
}

// With two rows, toNext() from 1 lands on 0 and toPrevious() from 0 lands on 1. The weather text
// at the end shows that the widgets followed the row.
void TstEntryMapper::navigationWraps()
{
    QVERIFY(m_mapper->toLast());
    QCOMPARE(m_mapper->currentRow(), 1);
    QVERIFY(m_mapper->toNext());
    QCOMPARE(m_mapper->currentRow(), 0);
    QVERIFY(m_mapper->toPrevious());
    QCOMPARE(m_mapper->currentRow(), 1);
    QCOMPARE(m_weather->text(), QStringLiteral("Regen"));
}

void TstEntryMapper::modelChangeReloadsOnlyItsColumns()
{
    QVERIFY(m_mapper->setCurrentRow(0));
    // This text is never committed and acts as a marker: reloading every field instead of the
    // changed column would overwrite it.
    m_humidity->setText(QStringLiteral("noch nicht übernommen"));
    // Same column but not the current row, so the shown text has to stay "heiter".
    m_model->setFieldData(1, "env_weather1", QStringLiteral("Schnee"));
    QCOMPARE(m_weather->text(), QStringLiteral("heiter"));
    m_model->setFieldData(0, "env_weather1", QStringLiteral("Nebel"));
    QCOMPARE(m_weather->text(), QStringLiteral("Nebel"));
    QCOMPARE(m_humidity->text(), QStringLiteral("noch nicht übernommen"));
}

// "shown" is the value as a widget gives it, "stored" the value as the database may return it,
// where times and dates can be text and an empty field NULL.
void TstEntryMapper::sameValue_data()
{
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("same");

    QTest::newRow("time and its text") << QVariant(QTime(7, 15)) << QVariant("07:15:00") << true;
    QTest::newRow("time and short text") << QVariant(QTime(7, 15)) << QVariant("07:15") << true;
    // The time edit's empty value counts as NULL; otherwise leaving an untouched time field would
    // look like an edit. The row after it makes sure a real time still differs from NULL.
    QTest::newRow("empty time and NULL")
        << QVariant(KVXTimeEdit::emptyTime()) << QVariant(QVariant::String) << true;
    QTest::newRow("time and NULL") << QVariant(QTime(7, 15)) << QVariant(QVariant::String) << false;
    QTest::newRow("date and its text")
        << QVariant(QDate(2026, 3, 5)) << QVariant("2026-03-05") << true;
    QTest::newRow("empty text and NULL")
        << QVariant(QString("")) << QVariant(QVariant::String) << true;
    QTest::newRow("checked and 1") << QVariant(true) << QVariant(1) << true;
    QTest::newRow("other text") << QVariant(QString("a")) << QVariant(QString("b")) << false;
}

void TstEntryMapper::sameValue()
{
    QFETCH(QVariant, shown);
    QFETCH(QVariant, stored);
    QFETCH(bool, same);
    QCOMPARE(KVXDataWidgetMapper::sameValue(shown, stored), same);
}

KVX_TEST_MAIN(TstEntryMapper, KvxTest::DocumentApp)
#include "tst_entrymapper.moc"
