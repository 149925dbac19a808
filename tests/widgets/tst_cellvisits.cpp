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
    int rowOf(int section);
    // The row's every field as the document holds it.
    QVariantList storedRow(int section, int row);
    // Opens the cell's editor in a table as the user finds it and leaves it
    // by Tab, typing nothing.
    void visitByTab(int section, int row, const QString &field);

    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXDocument> m_document;
    int m_entryId = 0;
    QVector<Cell> m_cells;
    QHash<int, int> m_rows;
};

int TstCellVisits::rowOf(int section)
{
    if (m_rows.contains(section))
        return m_rows.value(section);
    const KVXReportSections::Section &catalogued = KVXReportSections::at(section);
    int row = -1;
    if (catalogued.addedAlone) {
        const KVXResult<int> added = m_document->appendToSection(section, m_entryId);
        row = added.isOk() ? added.value() : -1;
    } else if (QLatin1String(catalogued.table) == QLatin1String("entry_time_recording")) {
        // A time recording row belongs to a crew.
        KVXSqlTableModel *crews = m_document->modelEntryWorkforce(m_entryId);
        if (crews->rowCount() == 0
            && KvxTest::shownValue(m_document->appendEntryWorkforce(m_entryId)) < 0)
            return -1;
        const int crewId = crews->fieldData(0, QStringLiteral("id")).toInt();
        const KVXResult<int> added = m_document->appendEntryTimeRecording(m_entryId, crewId);
        row = added.isOk() ? added.value() : -1;
    }
    m_rows.insert(section, row);
    return row;
}

QVariantList TstCellVisits::storedRow(int section, int row)
{
    KVXSqlTableModel *model = m_document->modelOfSection(section, m_entryId);
    QVariantList values;
    for (int column = 0; column < model->columnCount(); ++column)
        values << model->index(row, column).data(Qt::EditRole);
    return values;
}

void TstCellVisits::visitByTab(int section, int row, const QString &field)
{
    KVXSqlTableModel *model = m_document->modelOfSection(section, m_entryId);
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
    QSettings().clear();
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    KVX_VERIFY_OK(m_document->appendEntry());
    QVERIFY(m_document->modelEntryAll()->submitAll());
    m_entryId = m_document->modelEntryAll()
                    ->fieldData(m_document->modelEntryAll()->rowCount() - 1, QStringLiteral("id"))
                    .toInt();
    QVERIFY(m_entryId > 0);

    // Every cell of a report table that opens an editor, by its own
    // delegate's editor types.
    QWidget parent;
    int decimals = 0;
    for (int section = 0; section < KVXReportSections::count(); ++section) {
        KVXSqlTableModel *model = m_document->modelOfSection(section, m_entryId);
        const int row = model ? rowOf(section) : -1;
        if (!model || row < 0)
            continue;
        std::unique_ptr<KVXItemDelegate> delegate(KVXItemDelegate::forModel(model, 0));
        delegate->setParent(nullptr);
        const QMap<int, int> &types = delegate->columnTypes();
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            const QModelIndex index = model->index(row, it.key());
            if (!index.isValid())
                continue;
            std::unique_ptr<QWidget> editor(
                delegate->createEditor(&parent, QStyleOptionViewItem(), index));
            if (!editor)
                continue;
            const int family = KVXItemDelegate::family(it.value());
            m_cells << Cell { section, model->columnField(it.key()), family };
            if (family == KVXItemDelegate::DecimalFamily)
                ++decimals;
        }
    }
    qInfo("cells walked: %d, of them decimal: %d", int(m_cells.size()), decimals);
    // The materials' quantities and the time recording's man-hours at least.
    QVERIFY(decimals >= 2);
}

void TstCellVisits::cleanupTestCase()
{
    KvxTest::shown(m_document->close());
    m_document.reset();
    m_messages.reset();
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
    KVXSqlTableModel *model = m_document->modelOfSection(section, m_entryId);
    const int row = rowOf(section);
    QVERIFY(model->setFieldData(row, field, value));
    const QVariantList before = storedRow(section, row);
    m_messages->clear();

    visitByTab(section, row, field);

    QVERIFY2(m_messages->requests().isEmpty(), qPrintable(m_messages->lastText()));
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
    const int row = rowOf(section);
    const QVariantList before = storedRow(section, row);
    m_messages->clear();

    visitByTab(section, row, field);

    QVERIFY2(m_messages->requests().isEmpty(), qPrintable(m_messages->lastText()));
    const QVariantList after = storedRow(section, row);
    KVXSqlTableModel *model = m_document->modelOfSection(section, m_entryId);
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
    KVXSqlTableModel *workforce = m_document->modelEntryWorkforce(m_entryId);
    const int crewRow = KvxTest::shownValue(m_document->appendEntryWorkforce(m_entryId));
    QVERIFY(workforce->submitAll());
    const int crewId = workforce->fieldData(crewRow, QStringLiteral("id")).toInt();
    QVERIFY(crewId > 0);
    m_messages->clear();

    KVXTimeRecordingWidget dialog;
    dialog.setWorkforceId(crewId);
    dialog.setEntryId(m_entryId);
    dialog.setDocument(m_document.get());
    dialog.setTimeRecordingModel(m_document->modelEntryTimeRecording(m_entryId));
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
    QVERIFY2(m_messages->requests().isEmpty(), qPrintable(m_messages->lastText()));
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
