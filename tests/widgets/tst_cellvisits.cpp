// A cell the user only passes through keeps what it holds: its editor opens
// with the value as the cell shows it, and leaving it by Tab writes nothing
// back, however the shown text rounds or reads the stored value. The cells
// are found from the report sections' editors, so a new cell is walked as
// soon as it exists.
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/sectionrows.h"
#include "tests/common/testmain.h"
#include "tests/common/userkeys.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxtableview.h"
#include "widgets/kvxtimerecordingwidget.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

struct Cell
{
    int section;
    QString field;
    int family;
};

QString cellName(const Cell &cell)
{
    return QStringLiteral("%1.%2").arg(QLatin1String(KVXReportSections::at(cell.section).name),
                                       cell.field);
}

} // namespace

class TstCellVisits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void decimalCellKeepsItsValue_data();
    void decimalCellKeepsItsValue();
    void everyCellKeepsItsRow_data();
    void everyCellKeepsItsRow();
    void crewWalkedByTabKeepsItsTimes();

private:
    // The row's every field as the document holds it.
    QVariantList storedRow(int section, int row);
    // Opens the cell's editor in a table as the user finds it and leaves it
    // by Tab, typing nothing.
    void visitByTab(int section, int row, const QString &field);

    KvxTest::SectionRows m_rows;
    QVector<Cell> m_cells;
};

QVariantList TstCellVisits::storedRow(int section, int row)
{
    KVXSqlTableModel *model = m_rows.model(section);
    QVariantList values;
    for (int column = 0; column < model->columnCount(); ++column)
        values << model->index(row, column).data(Qt::EditRole);
    return values;
}

void TstCellVisits::visitByTab(int section, int row, const QString &field)
{
    KVXSqlTableModel *model = m_rows.model(section);
    KVXTableView view;
    view.setModel(model);
    view.resize(1200, 300);
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QModelIndex index = model->fieldModelIndex(row, field);
    QVERIFY(index.isValid());
    view.setCurrentIndex(index);
    view.edit(index);
    QWidget *editor = view.indexWidget(index);
    QVERIFY(editor);
    editor->setFocus();
    KvxTest::settle();
    KvxTest::press(Qt::Key_Tab);
    KvxTest::settle();
    if (view.indexWidget(index) == editor) {
        // A picker keeps Tab to its open list: the user leaves it by a
        // click on another cell.
        const QModelIndex other = model->index(row, index.column() == 0 ? 1 : 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.visualRect(other).center());
        KvxTest::settle();
    }
    QTRY_VERIFY(view.indexWidget(index) != editor);
    KvxTest::settle();
}

void TstCellVisits::initTestCase()
{
    m_rows.make();
    if (QTest::currentTestFailed())
        return;

    // Every cell of a report table that opens an editor, by its own
    // delegate's editor types.
    int decimals = 0;
    const auto everyEditedColumn = [this](int section, const KVXItemDelegate &delegate) {
        QStringList fields;
        KVXSqlTableModel *model = m_rows.model(section);
        for (const int column : delegate.columnTypes().keys())
            fields << model->columnField(column);
        return fields;
    };
    m_rows.forEachEditor(everyEditedColumn,
                         [&](int section, const QString &field, int type, QWidget *) {
                             const int family = KVXItemDelegate::family(type);
                             m_cells << Cell { section, field, family };
                             if (family == KVXItemDelegate::DecimalFamily)
                                 ++decimals;
                         });
    qInfo("cells walked: %d, of them decimal: %d", int(m_cells.size()), decimals);
    // The materials' quantities and the time recording's man-hours at least.
    QVERIFY(decimals >= 2);
}

void TstCellVisits::cleanupTestCase()
{
    m_rows.drop();
}

void TstCellVisits::decimalCellKeepsItsValue_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    const struct
    {
        const char *name;
        double value;
    } values[] = {
        { "a third decimal", 2.125 },
        { "four decimals", 1234.5678 },
        { "a third of a day's hours", 55.0 / 3 },
        { "below zero", -3.5 },
    };
    for (const Cell &cell : qAsConst(m_cells)) {
        if (cell.family != KVXItemDelegate::DecimalFamily)
            continue;
        for (const auto &value : values)
            QTest::newRow(qPrintable(cellName(cell) + QLatin1String(": ") + value.name))
                << cell.section << cell.field << value.value;
    }
}

void TstCellVisits::decimalCellKeepsItsValue()
{
    QFETCH(int, section);
    QFETCH(QString, field);
    QFETCH(double, value);
    KVXSqlTableModel *model = m_rows.model(section);
    const int row = m_rows.rowOf(section);
    QVERIFY(model->setFieldData(row, field, value));
    const QVariantList before = storedRow(section, row);
    m_rows.messages().clear();

    visitByTab(section, row, field);

    QVERIFY2(m_rows.messages().requests().isEmpty(), qPrintable(m_rows.messages().lastText()));
    QCOMPARE(model->fieldData(row, field).toDouble(), value);
    QCOMPARE(storedRow(section, row), before);
}

void TstCellVisits::everyCellKeepsItsRow_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("field");
    for (const Cell &cell : qAsConst(m_cells))
        QTest::newRow(qPrintable(cellName(cell))) << cell.section << cell.field;
}

// Whatever the cell holds as the row is made (an empty time, a date, a
// picked company or none), a visit leaves the row as it was.
void TstCellVisits::everyCellKeepsItsRow()
{
    QFETCH(int, section);
    QFETCH(QString, field);
    const int row = m_rows.rowOf(section);
    const QVariantList before = storedRow(section, row);
    m_rows.messages().clear();

    visitByTab(section, row, field);

    QVERIFY2(m_rows.messages().requests().isEmpty(), qPrintable(m_rows.messages().lastText()));
    const QVariantList after = storedRow(section, row);
    KVXSqlTableModel *model = m_rows.model(section);
    for (int column = 0; column < before.size(); ++column)
        QVERIFY2(after.value(column) == before.at(column),
                 qPrintable(QStringLiteral("%1: %2 became %3")
                                .arg(model->columnField(column), before.at(column).toString(),
                                     after.value(column).toString())));
}

// A crew whose man-hours have more decimals than the cell shows: the walk
// by Tab over the man-hours keeps the crew's times and the hours they make.
void TstCellVisits::crewWalkedByTabKeepsItsTimes()
{
    KVXSqlTableModel *workforce = m_rows.document()->modelEntryWorkforce(m_rows.entryId());
    const int crewRow
        = KvxTest::shownValue(m_rows.document()->appendEntryWorkforce(m_rows.entryId()));
    QVERIFY(workforce->submitAll());
    const int crewId = workforce->fieldData(crewRow, QStringLiteral("id")).toInt();
    QVERIFY(crewId > 0);
    m_rows.messages().clear();

    KVXTimeRecordingWidget dialog;
    dialog.setWorkforceId(crewId);
    dialog.setEntryId(m_rows.entryId());
    dialog.setDocument(m_rows.document());
    dialog.setTimeRecordingModel(m_rows.document()->modelEntryTimeRecording(m_rows.entryId()));
    QVariantList crew;
    const auto walk = [&] {
        KVXTableView *view = dialog.tableView();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&dialog));
        KvxTest::settle();
        // The first key starts the first crew.
        KvxTest::typeAsUser(QStringLiteral("2"));
        KvxTest::press(Qt::Key_Tab);
        KvxTest::typeAsUser(QStringLiteral("Maurer"));
        KvxTest::press(Qt::Key_Tab);
        KvxTest::typeAsUser(QStringLiteral("07:00"));
        KvxTest::press(Qt::Key_Tab);
        KvxTest::typeAsUser(QStringLiteral("16:10"));
        // On over "Pausen" to "Mannstunden", and on past it.
        KvxTest::press(Qt::Key_Tab);
        KvxTest::press(Qt::Key_Tab);
        KvxTest::press(Qt::Key_Tab);
        KvxTest::settle();
        KVXSqlTableModel *model = view->sqlModel();
        for (const char *field : { "person_count", "time_from", "time_to", "hours" })
            crew << model->fieldData(0, QString::fromLatin1(field));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    };
    QCOMPARE(KvxTest::execModal(dialog, walk, 0), 1);
    QVERIFY2(m_rows.messages().requests().isEmpty(), qPrintable(m_rows.messages().lastText()));
    QCOMPARE(crew.size(), 4);
    QCOMPARE(crew.at(0).toInt(), 2);
    QCOMPARE(crew.at(1).toTime(), QTime(7, 0));
    QCOMPARE(crew.at(2).toTime(), QTime(16, 10));
    // Two persons for 9 hours 10 minutes.
    QCOMPARE(crew.at(3).toDouble(), 2 * (9 + 10.0 / 60));

    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.exec(QStringLiteral("SELECT time_from, time_to, hours FROM entry_time_recording "
                                      "WHERE workforce_id = %1")
                           .arg(crewId)));
    QVERIFY(query.next());
    QVERIFY2(!query.value(0).isNull() && !query.value(1).isNull(), "the crew's times are gone");
    QCOMPARE(query.value(2).toDouble(), 2 * (9 + 10.0 / 60));
}

KVX_TEST_MAIN(TstCellVisits, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_cellvisits.moc"
