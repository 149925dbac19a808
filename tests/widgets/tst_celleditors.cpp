// The cell editors of the report tables: which editor each type gets, how
// values are shown, and what an edit writes back, on a real document's models.
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxsqltablemodel.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"
#include "widgets/cwjcompanycombobox.h"
#include "widgets/kvxcompanydialog.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxdateedit.h"
#include "widgets/kvxfilelineedit.h"
#include "widgets/kvxitemdelegate.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxtimeedit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

// Checks the cell editors of the report tables by driving the item delegate directly, without a
// table view. A typical test appends a row to a model of a real document, lets edit() create and
// fill the editor, changes it, and hands it to commit(), which writes it back and deletes it. The
// outcome is read from the model or, once submitAll() has run, from the database through stored().
// init() gives every test a new document with one report and a message recorder, and cleanup()
// releases them. edit() and commit() share m_delegate, which the next edit() replaces, so one
// editor has to be finished before another is opened.
class TstCellEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void editorClassPerType_data();
    void editorClassPerType();
    void lockedReportOpensOnlyDocuments();
    void modelUsesInstalledDelegate();

    void equipmentTimesGiveOperatingTime_data();
    void equipmentTimesGiveOperatingTime();
    void clearingOneEquipmentTimeClearsTheOther();
    void durationText_data();
    void durationText();
    void durationEditorAndPaint();

    void decimalText_data();
    void decimalText();
    void refusalNamesTheColumn_data();
    void refusalNamesTheColumn();
    void quantityOpensAsShown_data();
    void quantityOpensAsShown();
    void hoursSignalOnlyOnChange();
    void timeRecordingSignals();
    void collapseSpaces_data();
    void collapseSpaces();
    void textEditorKeepsReturnAndFitsTheView();

    void firmPickerHidesFrozenFirms();
    void personOrFirmPickerOrder();
    void newFirmAddsCompanyRow();
    void failedCompanyAppendWritesNothing();

private:
    int newReport();
    QVariant stored(const QString &sql) const;
    QWidget *edit(KVXSqlTableModel *model, int row, const QString &field);
    void commit(QWidget *editor, KVXSqlTableModel *model, int row, const QString &field);

    // Collects the messages the code under test raises, so a test can count them and read their
    // text. It is created before the document and released after it, so it also covers opening and
    // closing.
    std::unique_ptr<KVXMessage::Recorder> m_messages;
    std::unique_ptr<KVXDocument> m_document;
    // The delegate of the latest edit() call and null before the first. Tests go on using it after
    // the editor is gone, to paint a cell or to ask for its text.
    std::unique_ptr<KVXItemDelegate> m_delegate;
    QWidget m_parent;
    // Id of the report that init() creates; the tests hang their equipment, material and time rows
    // on it.
    int m_entryId = 0;
};

void TstCellEditors::initTestCase()
{
    // The size matters: updateEditorGeometry() is expected to keep an editor inside its parent,
    // and textEditorKeepsReturnAndFitsTheView() counts on the edges at 400 and 300.
    m_parent.resize(400, 300);
}

void TstCellEditors::init()
{
    m_messages = std::make_unique<KVXMessage::Recorder>(QMessageBox::Ok);
    m_document = std::make_unique<KVXDocument>();
    KVX_VERIFY_OK(m_document->newDocument());
    m_entryId = newReport();
    QVERIFY(m_entryId > 0);
    // The set-up itself may leave the document marked as modified. Clearing the mark here means
    // that a mark found later was set during the test.
    clearDocumentModified();
}

void TstCellEditors::cleanup()
{
    // The delegate was made for a model of this document, so it goes first, while that model still
    // exists.
    m_delegate.reset();
    KvxTest::shown(m_document->close());
    m_document.reset();
    m_messages.reset();
}

// Appends a report, saves it and returns its id, or -1 when either step fails; init() turns the -1
// into a failed check. KvxTest::shown() is true for a failed step, which is why other tests negate
// it.
int TstCellEditors::newReport()
{
    if (KvxTest::shown(m_document->appendEntry()) || !m_document->modelEntryAll()->submitAll())
        return -1;
    // Takes the new report to be the last row. The id is read after submitAll(), when the row has
    // been saved.
    const int last = m_document->modelEntryAll()->rowCount(QModelIndex(), true) - 1;
    return m_document->modelEntryAll()->fieldData(last, QStringLiteral("id")).toInt();
}

// Returns the first column of the first row the query gives. A failed query or an empty result
// gives the text "<no row>", which differs from a NULL in an existing row; converted with toInt()
// it becomes 0, so a check for an id above 0 fails as it should. Edits still pending in a model
// are not seen here, so tests submit first.
QVariant TstCellEditors::stored(const QString &sql) const
{
    QSqlQuery query(*KVXDocument::database());
    if (!query.exec(sql) || !query.next())
        return QVariant(QStringLiteral("<no row>"));
    return query.value(0);
}

// The editor the model's own delegate makes for the cell, filled from it.
QWidget *TstCellEditors::edit(KVXSqlTableModel *model, int row, const QString &field)
{
    m_delegate.reset(KVXItemDelegate::forModel(model, 0));
    // A QObject parent deletes its children. Without a parent, m_delegate is the only owner and
    // decides when the delegate goes.
    m_delegate->setParent(nullptr);
    const QModelIndex index = model->fieldModelIndex(row, field);
    QWidget *editor = m_delegate->createEditor(&m_parent, QStyleOptionViewItem(), index);
    // Some column types have no editor, and then the null pointer is passed on to the caller to
    // check.
    if (editor)
        m_delegate->setEditorData(editor, index);
    return editor;
}

// Writes the editor's content through the delegate that edit() left behind and deletes the editor
// at once. The caller's pointer is dangling afterwards and must be reassigned before it is used
// again.
void TstCellEditors::commit(QWidget *editor, KVXSqlTableModel *model, int row, const QString &field)
{
    m_delegate->setModelData(editor, model, model->fieldModelIndex(row, field));
    delete editor;
}

// The numbers are column types as setColumnType() takes them. An empty class name stands for a
// type that gets no editor.
void TstCellEditors::editorClassPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("person picker") << 1 << "CWjCompanyComboBox";
    QTest::newRow("firm picker format 1") << 2 << "CWjCompanyComboBox";
    QTest::newRow("person or firm picker") << 17 << "CWjCompanyComboBox";
    QTest::newRow("suggestion line") << 46 << "KVXCompleterLineEdit";
    QTest::newRow("suggestion text") << 6 << "KVXSpellCheckerCompleterTextEdit";
    QTest::newRow("obstruction text") << 18 << "KVXSpellCheckerCompleterTextEdit";
    QTest::newRow("date") << 13 << "KVXDateEdit";
    QTest::newRow("date or empty") << 35 << "KVXDateEdit";
    QTest::newRow("time") << 14 << "KVXTimeEdit";
    QTest::newRow("equipment exit time") << 48 << "KVXTimeEdit";
    QTest::newRow("person count") << 15 << "KVXSpinBox";
    QTest::newRow("no editor") << 16 << "";
    QTest::newRow("document") << 31 << "KVXFileLineEdit";
    QTest::newRow("read-only line, written by the time recording") << 38 << "";
    QTest::newRow("decimal") << 39 << "QLineEdit";
    QTest::newRow("break minutes") << 42 << "KVXSpinBox";
    QTest::newRow("duration") << 49 << "QLineEdit";
    // With an unknown type the delegate falls back to Qt's own default editor for text, whose
    // class has this name.
    QTest::newRow("outside the range") << 77 << "QExpandingLineEdit";
}

void TstCellEditors::editorClassPerType()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    QVERIFY(!KvxTest::shown(m_document->appendEntryEquipment(m_entryId)));
    // The column merely carries the type under test. Because the type is set by hand on a delegate
    // built without forModel(), the editor depends on the number and not on what the column
    // normally holds.
    const int column = model->fieldIndex(QStringLiteral("comment"));
    KVXItemDelegate delegate(0);
    delegate.setColumnType(column, type);
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(&m_parent, QStyleOptionViewItem(), model->index(0, column)));
    // Compares the exact class, so a subclass of the expected editor would fail too. Without an
    // editor the left side is a null string, which Qt treats as equal to the empty name in the
    // table.
    QCOMPARE(editor ? QString::fromLatin1(editor->metaObject()->className()) : QString(),
             className);
    if (type == 42) {
        // The class name was compared just above and a mismatch has already left the function, so
        // the cast result is used without a check.
        auto *spin = qobject_cast<QSpinBox *>(editor.get());
        QCOMPARE(spin->singleStep(), 5);
        QCOMPARE(spin->suffix(), QStringLiteral(" min"));
    }
    // A type the delegate does not know still brings the column's suggestions.
    if (type == 77)
        QVERIFY(qobject_cast<KVXCompleter *>(qobject_cast<QLineEdit *>(editor.get())->completer()));
}

// A locked delegate decides by column type. The suggestion line gets no editor, while the document
// field still opens but without its choose and remove buttons, so the file can be reached and not
// exchanged.
void TstCellEditors::lockedReportOpensOnlyDocuments()
{
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    QVERIFY(!KvxTest::shown(m_document->appendEntryEquipment(m_entryId)));
    KVXItemDelegate delegate(0);
    delegate.setEditable(false);
    const int typed = model->fieldIndex(QStringLiteral("comment"));
    const int document = model->fieldIndex(QStringLiteral("equipment"));
    const int untyped = model->fieldIndex(QStringLiteral("operating_zone"));
    delegate.setColumnType(typed, 46);
    delegate.setColumnType(document, 31);

    QVERIFY(!delegate.createEditor(&m_parent, QStyleOptionViewItem(), model->index(0, typed)));
    std::unique_ptr<QWidget> file(
        delegate.createEditor(&m_parent, QStyleOptionViewItem(), model->index(0, document)));
    auto *field = qobject_cast<KVXFileLineEdit *>(file.get());
    QVERIFY(field);
    QVERIFY(!field->chooseButton());
    QVERIFY(!field->removeButton());
    // A column without a type gets an editor even from the locked delegate. Locking such a column
    // is therefore not something createEditor() does.
    std::unique_ptr<QWidget> plain(
        delegate.createEditor(&m_parent, QStyleOptionViewItem(), model->index(0, untyped)));
    QVERIFY(plain);
}

// Checks what forModel() sets up by itself: the number passed in comes back as the register index,
// and the operating time column already has its type. The other tests rely on this whenever they
// call edit().
void TstCellEditors::modelUsesInstalledDelegate()
{
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    std::unique_ptr<KVXItemDelegateBase> delegate(KVXItemDelegate::forModel(model, 3));
    auto *own = qobject_cast<KVXItemDelegate *>(delegate.get());
    QVERIFY(own);
    QCOMPARE(own->registerIndex(), 3);
    QCOMPARE(own->columnType(model->fieldIndex(QStringLiteral("operating_time"))),
             int(KVXItemDelegate::OperatingTime));
}

void TstCellEditors::equipmentTimesGiveOperatingTime_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("exit");
    QTest::addColumn<int>("minutes");
    // The exit lies before the entry and so counts as the next day: 2 hours up to midnight and 6
    // after it make 480 minutes.
    QTest::newRow("over midnight") << "22:00"
                                   << "06:00" << 480;
    QTest::newRow("a working day") << "07:15"
                                   << "16:45" << 570;
    // Equal times mean no time at all, not a full day of 1440 minutes.
    QTest::newRow("equal times") << "08:00"
                                 << "08:00" << 0;
}

void TstCellEditors::equipmentTimesGiveOperatingTime()
{
    QFETCH(QString, entry);
    QFETCH(QString, exit);
    QFETCH(int, minutes);
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryEquipment(m_entryId));

    // The two times are committed one after the other, as a user would enter them. The first
    // commit must leave the operating time null, and the second, with both ends known, fills it
    // in.
    auto *timeEdit = qobject_cast<KVXTimeEdit *>(edit(model, row, QStringLiteral("entry_time")));
    QVERIFY(timeEdit);
    timeEdit->setText(entry);
    commit(timeEdit, model, row, QStringLiteral("entry_time"));
    // Only the entry time while the exit time is empty.
    QVERIFY(model->fieldData(row, QStringLiteral("operating_time")).isNull());

    timeEdit = qobject_cast<KVXTimeEdit *>(edit(model, row, QStringLiteral("exit_time")));
    timeEdit->setText(exit);
    commit(timeEdit, model, row, QStringLiteral("exit_time"));
    QVERIFY(model->submitAll());
    // The query has no WHERE clause, so it relies on this test's row being the one in the table.
    QCOMPARE(stored(QStringLiteral("SELECT operating_time FROM entry_equipment")).toInt(), minutes);
    // The stored time may carry seconds; the first five characters are the hh:mm that was typed.
    QCOMPARE(stored(QStringLiteral("SELECT exit_time FROM entry_equipment")).toString().left(5),
             exit);
}

// Entry and exit time count as a pair. Emptying one through its editor also empties the other and
// the operating time derived from them, so no half period with a stale duration stays behind.
void TstCellEditors::clearingOneEquipmentTimeClearsTheOther()
{
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryEquipment(m_entryId));
    QVERIFY(model->setFieldData(row, QStringLiteral("entry_time"), QTime(7, 0)));
    QVERIFY(model->setFieldData(row, QStringLiteral("exit_time"), QTime(9, 0)));
    // Two hours, matching 7:00 to 9:00. The field is filled by hand so that the null found at the
    // end is the work of the commit and not a field that was empty all along.
    QVERIFY(model->setFieldData(row, QStringLiteral("operating_time"), 120));

    auto *timeEdit = qobject_cast<KVXTimeEdit *>(edit(model, row, QStringLiteral("exit_time")));
    timeEdit->clear();
    commit(timeEdit, model, row, QStringLiteral("exit_time"));
    QVERIFY(!model->fieldData(row, QStringLiteral("entry_time")).toTime().isValid());
    QVERIFY(!model->fieldData(row, QStringLiteral("exit_time")).toTime().isValid());
    QVERIFY(model->fieldData(row, QStringLiteral("operating_time")).isNull());
}

// Each case starts from 60 minutes in the field and times of 7:00 and 8:00. Reading a typed
// operating time, or emptying it, clears both times, since they would no longer match it; a
// downtime leaves them alone. A refused text changes nothing, so 60 is expected again, together
// with a warning.
void TstCellEditors::durationText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("timesCleared");
    QTest::addColumn<bool>("warned");
    // 2 hours of 60 minutes plus 30 give 150.
    QTest::newRow("operating time 2:30") << "operating_time"
                                         << "2:30" << QVariant(150) << true << false;
    QTest::newRow("downtime 1:30") << "downtime"
                                   << "1:30" << QVariant(90) << false << false;
    QTest::newRow("emptied operating time") << "operating_time"
                                            << "" << QVariant() << true << false;
    QTest::newRow("lone hour and colon") << "operating_time"
                                         << "1:" << QVariant(60) << false << true;
    QTest::newRow("colon and minutes") << "downtime"
                                       << ":30" << QVariant(60) << false << true;
}

void TstCellEditors::durationText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QFETCH(bool, timesCleared);
    QFETCH(bool, warned);
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryEquipment(m_entryId));
    QVERIFY(model->setFieldData(row, QStringLiteral("entry_time"), QTime(7, 0)));
    QVERIFY(model->setFieldData(row, QStringLiteral("exit_time"), QTime(8, 0)));
    QVERIFY(model->setFieldData(row, field, 60));

    auto *line = qobject_cast<QLineEdit *>(edit(model, row, field));
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("1:00"));
    line->setText(text);
    commit(line, model, row, field);
    // The warning waits until the commit is over.
    QVERIFY(m_messages->requests().isEmpty());
    // Lets the event loop deliver the postponed warning; without it the count below would still be
    // 0 in the refused cases.
    QCoreApplication::processEvents();
    QCOMPARE(m_messages->requests().size(), warned ? 1 : 0);
    // The typed text is %1 and the column heading %2, although the heading comes first in the
    // sentence. Both go into one arg() call, which replaces them in a single pass, so a percent
    // sign in the typed text could not be taken for a placeholder.
    if (warned)
        QCOMPARE(
            m_messages->lastText(),
            QStringLiteral("Sie haben einen ungültigen Wert eingegeben.\n\n%2: „%1“ ist keine "
                           "Dauer und wurde nicht übernommen. Bitte geben Sie die Dauer als "
                           "Stunden und Minuten (hh:mm) von -9999:59 bis 9999:59 ein, z. B. "
                           "8:00 oder 0800; 45 Minuten sind 0:45 oder 045.")
                .arg(text, model->headerData(model->fieldIndex(field), Qt::Horizontal).toString()));
    const QVariant value = model->fieldData(row, field);
    // Brings the field to the form used in the table: an invalid QVariant for no value, otherwise
    // an int.
    QCOMPARE(value.isNull() ? QVariant() : QVariant(value.toInt()), expected);
    QCOMPARE(!model->fieldData(row, QStringLiteral("entry_time")).toTime().isValid(), timesCleared);
    QCOMPARE(!model->fieldData(row, QStringLiteral("exit_time")).toTime().isValid(), timesCleared);
}

void TstCellEditors::durationEditorAndPaint()
{
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryEquipment(m_entryId));
    QVERIFY(model->setFieldData(row, QStringLiteral("downtime"), 75));
    auto *line = qobject_cast<QLineEdit *>(edit(model, row, QStringLiteral("downtime")));
    QCOMPARE(line->text(), QStringLiteral("1:15"));
    // Every key stays in the editor, a half-typed duration and a decimal
    // comma too: the commit reads the text whole or refuses it.
    line->selectAll();
    // The old text is selected, so the first key replaces it. Real key presses are used because
    // setText() would pass by a validator or input filter that swallows characters.
    QTest::keyClicks(line, QStringLiteral("1,5"));
    QCOMPARE(line->text(), QStringLiteral("1,5"));
    // Dropped without a commit, so "1,5" is not written or refused. The delegate stays and does
    // the painting below.
    delete line;

    // Painted text: the light placeholder while editable, nothing when locked.
    QVERIFY(model->setFieldData(row, QStringLiteral("downtime"), 0));
    // A stored row: pending rows carry the model's own marker colour.
    QVERIFY(model->submitAll());
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 80, 20);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    // The three palette roles get colours that cannot be confused, so a painted pixel tells which
    // role it came from: red for the placeholder text, blue for the ground of a locked cell.
    option.palette.setColor(QPalette::Light, Qt::red);
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::Midlight, Qt::blue);
    // Paints the cell once into an image of the same size as the option's rectangle and returns
    // the set of colours found in it. The image starts out white, so red or blue can come only
    // from the delegate.
    auto paintedColours = [&](bool editable) {
        m_delegate->setEditable(editable);
        // This format has no transparency, so pixel() returns opaque values that can be compared
        // directly with QColor::rgb().
        QImage image(80, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        m_delegate->paint(&painter, option,
                          model->fieldModelIndex(row, QStringLiteral("downtime")));
        painter.end();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    };
    // Asks for pure red. Pixels blended at the edges of the letters are other colours and do not
    // count.
    QVERIFY(paintedColours(true).contains(QColor(Qt::red).rgb()));
    const QSet<QRgb> locked = paintedColours(false);
    QVERIFY(!locked.contains(QColor(Qt::red).rgb()));
    QVERIFY(locked.contains(QColor(Qt::blue).rgb()));
}

void TstCellEditors::decimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("warned");
    QTest::newRow("German decimal comma") << "12,5" << QVariant(12.5) << false;
    QTest::newRow("empty text") << "" << QVariant() << false;
    // Refused as a whole and not read up to the second comma, so the 3.25 set beforehand stays.
    QTest::newRow("unreadable") << "1,2,3" << QVariant(3.25) << true;
}

void TstCellEditors::decimalText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    QFETCH(bool, warned);
    KVXSqlTableModel *model = m_document->modelEntryConstructionmaterial(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryConstructionmaterial(m_entryId));
    QVERIFY(model->setFieldData(row, QStringLiteral("quantity"), 3.25));
    auto *line = qobject_cast<QLineEdit *>(edit(model, row, QStringLiteral("quantity")));
    QCOMPARE(line->text(), QStringLiteral("3,25"));
    line->setText(text);
    commit(line, model, row, QStringLiteral("quantity"));
    QCoreApplication::processEvents();
    QCOMPARE(m_messages->requests().size(), warned ? 1 : 0);
    // The value is checked in the database this time, so it has to be submitted before it is read.
    QVERIFY(model->submitAll());
    const QVariant value
        = stored(QStringLiteral("SELECT quantity FROM entry_constructionmaterial"));
    QCOMPARE(value.isNull() ? QVariant() : QVariant(value.toDouble()), expected);
    // The C locale writes a decimal point, yet a comma is expected: the delegate's format must not
    // follow the locale it is handed.
    QCOMPARE(m_delegate->displayText(2.5, QLocale::c()), QStringLiteral("2,50"));
}

// A refused cell is named by its column, as a form's field by its label.
void TstCellEditors::refusalNamesTheColumn_data()
{
    QTest::addColumn<bool>("equipment");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("column");
    QTest::newRow("quantity") << false << "quantity"
                              << "1,2,3"
                              << "Menge";
    QTest::newRow("temperature") << false << "material_temperature"
                                 << "2,5"
                                 << "°C";
    QTest::newRow("downtime") << true << "downtime"
                              << "1,5"
                              << "Stillstand";
}

// Commits a text that the column must refuse and checks that the message names both. The editor
// may be a line edit or a spin box, depending on the column, so the text is entered in two ways.
void TstCellEditors::refusalNamesTheColumn()
{
    QFETCH(bool, equipment);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    KVXSqlTableModel *model = equipment ? m_document->modelEntryEquipment(m_entryId)
                                        : m_document->modelEntryConstructionmaterial(m_entryId);
    const int row
        = KvxTest::shownValue(equipment ? m_document->appendEntryEquipment(m_entryId)
                                        : m_document->appendEntryConstructionmaterial(m_entryId));
    QWidget *editor = edit(model, row, field);
    QVERIFY(editor);
    // A spin box has no public way to set arbitrary text, so the characters are typed. What it
    // makes of them is left to the editor and the commit.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
        spin->setFocus();
        QTest::keyClicks(spin, typed);
    } else {
        auto *line = qobject_cast<QLineEdit *>(editor);
        QVERIFY(line);
        line->setText(typed);
    }
    commit(editor, model, row, field);
    // The message comes after the commit has returned, so this runs the event loop until it is
    // there or the wait times out.
    QTRY_COMPARE(m_messages->requests().size(), 1);
    const QString text = m_messages->lastText();
    // The column has to stand at the start of a line and be followed by a colon, as in
    // "Stillstand: ". A heading that merely occurs somewhere in the sentence is not enough.
    QVERIFY2(text.contains(QStringLiteral("\n") + column + QStringLiteral(": ")), qPrintable(text));
    QVERIFY2(text.contains(typed), qPrintable(text));
}

// The quantity's editor opens with the text its cell shows: a small
// quantity with its own digits, a text stored there as it reads.
void TstCellEditors::quantityOpensAsShown_data()
{
    QTest::addColumn<QVariant>("quantity");
    QTest::addColumn<QString>("shown");
    // Two fixed decimals would show this as 0,00 and hide that there is a quantity.
    QTest::newRow("a ten-millionth") << QVariant(0.0000001) << "0,0000001";
    QTest::newRow("a text") << QVariant(QStringLiteral("2 Paletten")) << "2 Paletten";
    // The dot groups the thousands and is no decimal point; a whole number is shown without
    // decimals.
    QTest::newRow("thousands") << QVariant(1000.0) << "1.000";
    QTest::newRow("two decimals") << QVariant(3.25) << "3,25";
    QTest::newRow("empty") << QVariant() << "";
}

void TstCellEditors::quantityOpensAsShown()
{
    QFETCH(QVariant, quantity);
    QFETCH(QString, shown);
    KVXSqlTableModel *model = m_document->modelEntryConstructionmaterial(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryConstructionmaterial(m_entryId));
    // The row must be in the table before the UPDATE below can change it.
    QVERIFY(model->submitAll());
    // As an older file holds it, a text included.
    QSqlQuery query(*KVXDocument::database());
    QVERIFY(query.prepare(QStringLiteral("UPDATE entry_constructionmaterial SET quantity = :q")));
    query.bindValue(QStringLiteral(":q"), quantity);
    QVERIFY(query.exec());
    // The UPDATE went past the model, which has to load the row again to show the new value.
    QVERIFY(model->select());
    auto *line = qobject_cast<QLineEdit *>(edit(model, row, QStringLiteral("quantity")));
    QVERIFY(line);
    QCOMPARE(m_delegate->shownText(model->fieldModelIndex(row, QStringLiteral("quantity"))), shown);
    QCOMPARE(line->text(), shown);
    // Left as it opened, the cell keeps what it holds.
    const QVariant before
        = stored(QStringLiteral("SELECT quantity FROM entry_constructionmaterial"));
    // Nothing was typed, so the commit must neither reformat nor refuse the value. "2 Paletten" is
    // the telling case: read as a number it would raise a warning, although the user only opened
    // the cell.
    commit(line, model, row, QStringLiteral("quantity"));
    QCoreApplication::processEvents();
    QVERIFY(m_messages->requests().isEmpty());
    QVERIFY(model->submitAll());
    QCOMPARE(stored(QStringLiteral("SELECT quantity FROM entry_constructionmaterial")), before);
}

void TstCellEditors::hoursSignalOnlyOnChange()
{
    // A crew to record the hours of.
    QVERIFY(!KvxTest::shown(m_document->appendEntryWorkforce(m_entryId)));
    KVXSqlTableModel *model = m_document->modelEntryTimeRecording(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryTimeRecording(m_entryId, 1));
    // The spy starts after the row is set up, so it counts just what the commits cause.
    QSignalSpy changed(model, &KVXSqlTableModel::hoursChangedByUser);

    auto *line = qobject_cast<QLineEdit *>(edit(model, row, QStringLiteral("hours")));
    line->setText(QStringLiteral("7,5"));
    commit(line, model, row, QStringLiteral("hours"));
    QCOMPARE(model->fieldData(row, QStringLiteral("hours")).toDouble(), 7.5);
    QCOMPARE(changed.count(), 1);

    // Opens the cell again and commits it untouched. The count stays at 1, because a commit
    // without a new value must not be reported as a change by the user.
    line = qobject_cast<QLineEdit *>(edit(model, row, QStringLiteral("hours")));
    commit(line, model, row, QStringLiteral("hours"));
    QCOMPARE(changed.count(), 1);
}

void TstCellEditors::timeRecordingSignals()
{
    KVXSqlTableModel *model = m_document->modelEntryTimeRecording(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryTimeRecording(m_entryId, 1));
    QVERIFY(model->setFieldData(row, QStringLiteral("time_from"), QTime(7, 0)));
    QSignalSpy changed(model, &KVXSqlTableModel::timeRecordingTimeChangedByUser);

    auto *timeEdit = qobject_cast<KVXTimeEdit *>(edit(model, row, QStringLiteral("time_from")));
    timeEdit->clear();
    commit(timeEdit, model, row, QStringLiteral("time_from"));
    QCOMPARE(changed.count(), 1);
    // The signal's second argument tells the receiver what happened: true here, where a time was
    // cleared, and false further down, after the breaks were edited.
    QCOMPARE(changed.last().at(1).toBool(), true);

    // An empty time left empty says nothing.
    timeEdit = qobject_cast<KVXTimeEdit *>(edit(model, row, QStringLiteral("time_to")));
    commit(timeEdit, model, row, QStringLiteral("time_to"));
    QCOMPARE(changed.count(), 1);

    auto *spin = qobject_cast<QSpinBox *>(edit(model, row, QStringLiteral("breaks")));
    // A break of 0 minutes is stored as null, yet it still counts as an edit and sends the signal.
    spin->setValue(0);
    commit(spin, model, row, QStringLiteral("breaks"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(1).toBool(), false);
    QVERIFY(model->fieldData(row, QStringLiteral("breaks")).isNull());
}

void TstCellEditors::collapseSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inner run") << "a   b"
                               << "a b";
    // Empty text does not come back empty, so a caller that has to tell the two apart must look
    // before calling.
    QTest::newRow("empty gives one blank") << ""
                                           << " ";
    // Runs at the ends shrink to one blank as well; they are not trimmed away.
    QTest::newRow("leading and trailing runs") << "  a  "
                                               << " a ";
    // Only the plain blank is collapsed. Tabs and line breaks are kept even when several stand
    // together, so the layout of a text with several lines survives.
    QTest::newRow("tabs and line breaks stay") << "a\t\t b\n\nc"
                                               << "a\t\t b\n\nc";
}

void TstCellEditors::collapseSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(KVXItemDelegate::collapseSpaces(text), expected);
}

void TstCellEditors::textEditorKeepsReturnAndFitsTheView()
{
    KVXSqlTableModel *model = m_document->modelEntryConstructionmeasure(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryConstructionmeasure(m_entryId));
    QVERIFY(model->setFieldData(row, QStringLiteral("description"), QStringLiteral("a   b")));
    auto *text = qobject_cast<QTextEdit *>(edit(model, row, QStringLiteral("description")));
    QVERIFY(text);
    // The three blanks are already collapsed when the editor is filled, before anything is
    // committed.
    QCOMPARE(text->toPlainText(), QStringLiteral("a b"));

    QStyleOptionViewItem option;
    const QModelIndex index = model->fieldModelIndex(row, QStringLiteral("description"));
    option.rect = QRect(10, 10, 120, 20);
    m_delegate->updateEditorGeometry(text, option, index);
    // The editor becomes taller than its cell to give room for several lines: 20 gives 80 here and
    // 30 gives 100 below, so it gains twice what the cell gains.
    QCOMPARE(text->geometry(), QRect(10, 10, 120, 80));
    option.rect = QRect(10, 10, 120, 30);
    m_delegate->updateEditorGeometry(text, option, index);
    QCOMPARE(text->height(), 100);
    option.rect = QRect(350, 260, 120, 30);
    m_delegate->updateEditorGeometry(text, option, index);
    // Cut off at the parent's edges: 400 - 350 leaves a width of 50 and 300 - 260 a height of 40,
    // instead of 120 and 100.
    QCOMPARE(text->geometry(), QRect(350, 260, 50, 40));

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // False means that the delegate does not swallow the key, so Return reaches the text edit and
    // starts a new line.
    QVERIFY(!m_delegate->eventFilter(text, &enter));
    delete text;
}

namespace {
// Adds a saved person or firm. The amount of the category is its kind, 1 or 2 in these tests, and
// a negative one marks an entry that the pickers leave out. A failed check returns from this
// helper only; the test is marked as failed but its caller runs on.
void addCompany(KVXDocument *document, bool person, const QString &name, int category)
{
    KVXSqlTableModel *model = person ? document->modelCompany1() : document->modelCompany2();
    const int row = person ? KvxTest::shownValue(document->appendCompany1(QString()))
                           : KvxTest::shownValue(document->appendCompany2());
    QVERIFY(row >= 0);
    QVERIFY(model->setFieldData(row, QStringLiteral("company"), name));
    QVERIFY(model->setFieldData(row, QStringLiteral("category"), category));
    QVERIFY(model->submitAll());
}

QStringList entries(const QComboBox &picker)
{
    QStringList texts;
    for (int i = 0; i < picker.count(); ++i)
        texts << picker.itemText(i);
    return texts;
}
} // namespace

void TstCellEditors::firmPickerHidesFrozenFirms()
{
    addCompany(m_document.get(), false, QStringLiteral("Alpha"), 2);
    addCompany(m_document.get(), false, QStringLiteral("Beta"), -2);
    CWjCompanyComboBox picker;
    KVXItemDelegate::fillCompanyComboBox(m_document.get(), &picker, 2);
    const QStringList texts = entries(picker);
    QCOMPARE(texts.first(), QStringLiteral("Neu..."));
    // The first entry creates a new firm. It carries -1 in place of a company id, which commits
    // have to keep out of the cell.
    QCOMPARE(picker.itemData(0).toInt(), -1);
    QVERIFY(texts.contains(QStringLiteral("Alpha")));
    QVERIFY(!texts.contains(QStringLiteral("Beta")));
}

void TstCellEditors::personOrFirmPickerOrder()
{
    addCompany(m_document.get(), false, QStringLiteral("Firma"), 2);
    addCompany(m_document.get(), true, QStringLiteral("Person"), 1);
    addCompany(m_document.get(), true, QStringLiteral("Alt"), -1);
    CWjCompanyComboBox picker;
    KVXItemDelegate::fillCompanyComboBox(m_document.get(), &picker, 17);
    // Persons first, then firms; the new document's own rows come with them.
    const QStringList texts = entries(picker);
    const int person = texts.indexOf(QStringLiteral("Person"));
    // indexOf() gives -1 for a missing text, so this asks both that the person is offered and that
    // it does not come first.
    QVERIFY(person > 0);
    QCOMPARE(texts.last(), QStringLiteral("Firma"));
    QVERIFY(!texts.contains(QStringLiteral("Alt")));
    KVXSqlTableModel *persons = m_document->modelCompany1();
    int offered = 0;
    for (int row = 0; row < persons->rowCount(QModelIndex(), true); ++row)
        offered += persons->fieldData(row, QStringLiteral("category")).toInt() == 1 ? 1 : 0;
    // With one entry ahead of them, n offered persons fill the positions 1 to n. A position above
    // n would mean that a firm had slipped in between.
    QVERIFY(person <= offered);
}

namespace {
// Answers the quick company dialog as soon as it runs, which is once the
// signal that asked for it has returned; true once answered.
std::shared_ptr<bool> answerCompanyDialog(const QString &company, const QString &name,
                                          const QString &type)
{
    // The lambda runs after this function has returned, so the flag is shared between it and the
    // caller; a reference to a local variable would dangle.
    auto answered = std::make_shared<bool>(false);
    KvxTest::whenModal<KVXCompanyDialog>([=](KVXCompanyDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("le_company"))->setText(company);
        dialog->findChild<QLineEdit *>(QStringLiteral("le_name"))->setText(name);
        dialog->findChild<QLineEdit *>(QStringLiteral("le_type"))->setText(type);
        // A failure here leaves the lambda before OK is clicked. The flag then stays false and the
        // waiting test fails as well.
        QVERIFY(KvxTest::untilItTakesKeys(dialog));
        dialog->findChild<QPushButton *>(QStringLiteral("pBt_ok"))->click();
        *answered = true;
    });
    return answered;
}
} // namespace

void TstCellEditors::newFirmAddsCompanyRow()
{
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryEquipment(m_entryId));
    auto *picker
        = qobject_cast<CWjCompanyComboBox *>(edit(model, row, QStringLiteral("company_id")));
    QVERIFY(picker);
    QCOMPARE(picker->kind(), 2);
    const int before = stored(QStringLiteral("SELECT COUNT(*) FROM company")).toInt();

    // Prepared before the entry is chosen, because the modal dialog runs its own event loop and
    // would otherwise wait for an answer that nobody gives.
    const auto answered = answerCompanyDialog(QStringLiteral("Neubau GmbH"),
                                              QStringLiteral("Maier"), QStringLiteral("Rohbau"));
    picker->setCurrentIndex(0);
    // Qt sends activated() for a choice by the user but not for setCurrentIndex(), so the test
    // sends it itself.
    emit picker->activated(0);
    QTRY_VERIFY(*answered);
    // The flag is set while the dialog may still be closing, so the test also waits until no modal
    // window is left.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_messages->requests().isEmpty());
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM company")).toInt(), before + 1);
    // Shows that each of the dialog's three fields ended up in its own column and that the
    // category follows the picker's kind. Without a match the id is 0 and the next check fails.
    const int id = stored(QStringLiteral("SELECT id FROM company WHERE company = 'Neubau GmbH' "
                                         "AND lastname = 'Maier' AND type = 'Rohbau' "
                                         "AND category = 2"))
                       .toInt();
    QVERIFY(id > 0);
    // The new firm is appended at the end of the list and selected right away, so committing the
    // picker stores its id.
    QCOMPARE(picker->currentIndex(), picker->count() - 1);
    QCOMPARE(picker->currentData().toInt(), id);
    QVERIFY(KVXDocumentModified::isMarked());

    commit(picker, model, row, QStringLiteral("company_id"));
    QCOMPARE(model->fieldData(row, QStringLiteral("company_id")).toInt(), id);
}

void TstCellEditors::failedCompanyAppendWritesNothing()
{
    addCompany(m_document.get(), false, QStringLiteral("Alpha"), 2);
    KVXSqlTableModel *model = m_document->modelEntryEquipment(m_entryId);
    const int row = KvxTest::shownValue(m_document->appendEntryEquipment(m_entryId));
    // A recognisable id that has to survive the failed attempt.
    QVERIFY(model->setFieldData(row, QStringLiteral("company_id"), 4711));
    auto *picker
        = qobject_cast<CWjCompanyComboBox *>(edit(model, row, QStringLiteral("company_id")));
    const int entriesBefore = picker->count();
    const int companiesBefore = stored(QStringLiteral("SELECT COUNT(*) FROM company")).toInt();

    // Makes the model refuse the new firm. The dialog can still be filled in and accepted, so the
    // failure comes after OK.
    m_document->modelCompany2()->setReadOnly(true);
    const auto answered
        = answerCompanyDialog(QStringLiteral("Neubau GmbH"), QStringLiteral("Maier"), QString());
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QTRY_VERIFY(*answered);
    QTRY_COMPARE(m_messages->requests().size(), 1);
    // Lifts the lock and drops whatever the failed append left pending, so that the remaining
    // checks and the closing of the document start from a clean model.
    m_document->modelCompany2()->setReadOnly(false);
    m_document->modelCompany2()->revertAll();

    QCOMPARE(m_messages->requests().size(), 1);
    QCOMPARE(m_messages->requests().first().icon, QMessageBox::Critical);
    QCOMPARE(picker->count(), entriesBefore);
    QCOMPARE(picker->currentIndex(), 0);
    // The picker still stands on the first entry, whose value is -1. The commit must not write
    // that over the id the cell already holds.
    commit(picker, model, row, QStringLiteral("company_id"));
    QCOMPARE(model->fieldData(row, QStringLiteral("company_id")).toInt(), 4711);
    QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM company")).toInt(), companiesBefore);
}

// The test class is declared in this source file, so the moc output has to be included below it;
// without that its signal and slot code would be missing when linking.
KVX_TEST_MAIN(TstCellEditors, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_celleditors.moc"
