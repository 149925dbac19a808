// A duration reads the same wherever it is shown: in a table cell's editor,
// in both printouts and in the scripts' printouts; and what the cell editor
// shows it reads back as the same value.
#include "core/kvxduration.h"
#include "core/kvxmessage.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "printout/cwjprintoutreport.h"
#include "printout/kvxreportlistprintout.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxitemdelegate.h"

#include <QFile>
#include <QLineEdit>
#include <QScriptEngine>
#include <QtTest>

#include <memory>

// Holds four minute-to-text conversions, three in C++ and one in script, to one table of expected
// texts, then takes values through a cell delegate's editor and texts through the parser. Qt Test
// calls initTestCase first, which loads the script into the engine that scriptDuration later
// evaluates its calls in. Each _data function fills the rows for the test it is named after, which
// runs once per row. The editor test builds a new document for every row, so no row sees another's
// values.
class TstDurationText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameTextEverywhere_data();
    void sameTextEverywhere();
    void cellEditorReadsBackWhatItShows_data();
    void cellEditorReadsBackWhatItShows();
    void parseRefusesOtherTexts_data();
    void parseRefusesOtherTexts();

private:
    QString scriptDuration(const QString &argument);

    QScriptEngine m_engine;
};

void TstDurationText::initTestCase()
{
    // With KVX_SOURCE_DIR unset the path begins at /data, the open fails, and Qt Test runs none of
    // the tests.
    QFile common(qEnvironmentVariable("KVX_SOURCE_DIR")
                 + QStringLiteral("/data/Scripts/common.js"));
    QVERIFY(common.open(QIODevice::ReadOnly));
    // The script's functions stay in the engine's global object, which is what lets later evaluate
    // calls find them.
    m_engine.evaluate(QString::fromUtf8(common.readAll()), common.fileName());
    // evaluate reports a script error only through its result and this flag, so without the check
    // a broken script would surface later as wrong texts.
    QVERIFY2(!m_engine.hasUncaughtException(), qPrintable(m_engine.uncaughtException().toString()));
}

QString TstDurationText::scriptDuration(const QString &argument)
{
    // The argument is pasted in as source text: "-90" is evaluated as kvxDuration(-90).
    const QScriptValue value = m_engine.evaluate(QStringLiteral("kvxDuration(%1)").arg(argument));
    return value.toString();
}

void TstDurationText::sameTextEverywhere_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0:00";
    QTest::newRow("five minutes") << 5 << "0:05";
    QTest::newRow("an hour and a quarter") << 75 << "1:15";
    QTest::newRow("a whole day less a minute") << 1439 << "23:59";
    QTest::newRow("more than a day") << 1500 << "25:00";
    // Whole hours are 0 here, so the minus cannot come from the hour number and has to be written
    // separately.
    QTest::newRow("minus one minute") << -1 << "-0:01";
    QTest::newRow("minus an hour and a half") << -90 << "-1:30";
    QTest::newRow("minus whole hours") << -120 << "-2:00";
    // 35791394 * 60 = 2147483640, which leaves 7 minutes.
    QTest::newRow("largest") << 2147483647 << "35791394:07";
    // Negating this value overflows an int, so a conversion cannot simply flip the sign first. The
    // subtraction is needed because 2147483648 alone is no int literal.
    QTest::newRow("smallest") << (-2147483647 - 1) << "-35791394:08";
}

void TstDurationText::sameTextEverywhere()
{
    QFETCH(int, minutes);
    QFETCH(QString, text);
    // Each conversion is compared with the literal text, not with another conversion, so an error
    // common to all four still fails.
    QCOMPARE(kvxDurationText(minutes), text);
    QCOMPARE(CWjPrintoutReport::duration_text(minutes), text);
    QCOMPARE(KVXReportListPrintout::duration_text(minutes), text);
    QCOMPARE(scriptDuration(QString::number(minutes)), text);
}

void TstDurationText::cellEditorReadsBackWhatItShows_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("negative downtime") << "downtime" << -90 << "-1:30";
    QTest::newRow("negative operating time") << "operating_time" << -5 << "-0:05";
    QTest::newRow("positive downtime") << "downtime" << 135 << "2:15";
}

// Leaving a cell without typing must leave its value as it was.
void TstDurationText::cellEditorReadsBackWhatItShows()
{
    QFETCH(QString, field);
    QFETCH(int, minutes);
    QFETCH(QString, shown);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    QVERIFY(!KvxTest::shown(document.appendEntry()));
    QVERIFY(document.modelEntryAll()->submitAll());
    const int entryId = document.modelEntryAll()->fieldData(0, QStringLiteral("id")).toInt();
    KVXSqlTableModel *model = document.modelEntryEquipment(entryId);
    const int row = KvxTest::shownValue(document.appendEntryEquipment(entryId));
    // These times span 60 minutes while the operating time row stores -5, so times worked out anew
    // from the duration would differ.
    QVERIFY(model->setFieldData(row, QStringLiteral("entry_time"), QTime(7, 0)));
    QVERIFY(model->setFieldData(row, QStringLiteral("exit_time"), QTime(8, 0)));
    QVERIFY(model->setFieldData(row, field, minutes));

    std::unique_ptr<KVXItemDelegateBase> delegate(KVXItemDelegate::forModel(model, 0));
    // A QObject parent destroyed first would delete the delegate too, and the unique_ptr would
    // then delete it again.
    delegate->setParent(nullptr);
    QWidget parent;
    const QModelIndex index = model->fieldModelIndex(row, field);
    // Declared after its parent widget, the editor is destroyed first and leaves the parent's
    // child list, so it is deleted once.
    std::unique_ptr<QWidget> editor(delegate->createEditor(&parent, QStyleOptionViewItem(), index));
    auto *line = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(line);
    delegate->setEditorData(line, index);
    QCOMPARE(line->text(), shown);
    delegate->setModelData(line, model, index);
    QCOMPARE(model->fieldData(row, field).toInt(), minutes);
    // An unchanged operating time is no typed one: its times stay.
    QCOMPARE(model->fieldData(row, QStringLiteral("entry_time")).toTime(), QTime(7, 0));
    QVERIFY(boxes.requests().isEmpty());
    KvxTest::shown(document.close());
}

void TstDurationText::parseRefusesOtherTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("minutes");
    QTest::newRow("hours and minutes") << "12:05" << true << 725;
    QTest::newRow("with its minus") << "-1:30" << true << -90;
    QTest::newRow("lone hour and colon") << "1:" << false << 0;
    QTest::newRow("colon and minutes") << ":30" << false << 0;
    QTest::newRow("sixty minutes") << "1:60" << false << 0;
    QTest::newRow("minus inside") << "1:-30" << false << 0;
    // 99999999 * 60 = 5999999940, beyond the largest int, 2147483647.
    QTest::newRow("more hours than fit") << "99999999:00" << false << 0;
    QTest::newRow("blank") << " 1:30" << false << 0;
}

void TstDurationText::parseRefusesOtherTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(int, minutes);
    // Refused texts expect 0 minutes, so a parse that fails after storing a partial result, such
    // as 60 for "1:", is caught.
    int value = 0;
    QCOMPARE(kvxParseDuration(text, &value), read);
    QCOMPARE(value, minutes);
    if (read)
        QCOMPARE(kvxDurationText(value), text);
}

KVX_TEST_MAIN(TstDurationText, KvxTest::DocumentApp)
#include "tst_durationtext.moc"
