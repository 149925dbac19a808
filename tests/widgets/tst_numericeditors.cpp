// Every number a user types into a cell of a report table or into a field of
// a settings dialog: stored as typed, or refused whole with words that name
// what the field takes. The cells and fields are found by walking the
// section catalogue and the dialogs' forms, so a new number editor is tested
// as soon as it exists.
#include "app/kvxfilesizeconfigdialog.h"
#include "core/cwjconfig.h"
#include "core/cwjsettings.h"
#include "core/kvxmessage.h"
#include "core/kvxnumberinput.h"
#include "core/kvxsettingsfileformat.h"
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "document/kvxreportsections.h"
#include "document/kvxsketchcanvas.h"
#include "document/kvxsqltablemodel.h"
#include "editor/kvxbackupconfigdialog.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentrynumberdialog.h"
#include "images/kvxfotoconfigdialog.h"
#include "images/kvxsketchsizedialog.h"
#include "printout/cwjprintoutsettings.h"
#include "script/kvxphotoalbumuploaddialog.h"
#include "tests/common/sectionrows.h"
#include "tests/common/sourcetexts.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "widgets/kvxitemdelegate.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// What a number editor takes, as its bounds and decimals say.
enum class Kind { WholeNotNegative, Whole, Decimal };

// The typed texts and what each must give in each kind of field: the number
// stored, or nothing (refused with words); "empty" is an emptied field.
struct Typed
{
    // Becomes part of the test row's name, so it has to differ from the other names in the table.
    const char *name;
    // Typed key by key into the editor; an empty text stands for pressing Delete on the selected
    // content.
    QString text;
    QVariant whole; // a field of whole numbers from 0
    QVariant signedWhole; // whole numbers, below 0 too
    QVariant decimal; // two decimals from 0
};

// An invalid variant, so the tests recognise a refusal by isValid() being false.
const QVariant Refused;
const QVariant Empty(QStringLiteral("empty"));

const QVector<Typed> &typedTexts()
{
    // The point separates thousands and the comma decimals. So "1.000" is 1000 in every kind of
    // field, "2.5" is refused in all of them because one digit is no group of three, and
    // "1.000,50" gives 1000.5 where decimals are allowed. 3000000000 lies above the largest 32-bit
    // int, 2147483647, so only the decimal field takes it. The tests pass on the index of an
    // entry, not the expected value.
    static const QVector<Typed> texts = {
        { "decimal comma", QStringLiteral("2,5"), Refused, Refused, 2.5 },
        { "decimal point", QStringLiteral("2.5"), Refused, Refused, Refused },
        { "thousands", QStringLiteral("1.000"), 1000, 1000, 1000.0 },
        { "thousands and decimals", QStringLiteral("1.000,50"), Refused, Refused, 1000.5 },
        { "minus", QStringLiteral("-3"), Refused, -3, Refused },
        { "third decimal", QStringLiteral("0,001"), Refused, Refused, Refused },
        { "exponent", QStringLiteral("1e3"), Refused, Refused, Refused },
        { "blanks around", QStringLiteral(" 7 "), 7, 7, 7.0 },
        { "letters", QStringLiteral("abc"), Refused, Refused, Refused },
        { "nothing", QString(), Empty, Empty, Empty },
        { "beyond every int", QStringLiteral("99999999999"), Refused, Refused, 99999999999.0 },
        { "beyond an int", QStringLiteral("3000000000"), Refused, Refused, 3000000000.0 },
    };
    return texts;
}

// Picks the column of the table that belongs to the editor's kind. Bounds of a particular field
// are not considered here; fieldsTakeTheTypedNumber() applies them afterwards.
QVariant expectedFor(const Typed &typed, Kind kind)
{
    switch (kind) {
    case Kind::WholeNotNegative:
        return typed.whole;
    case Kind::Whole:
        return typed.signedWhole;
    case Kind::Decimal:
        return typed.decimal;
    }
    // Reached only with a value outside the enum, since its three kinds return above.
    return Refused;
}

// A spin box that shows its value in digits: a letter box is none.
bool isNumberSpinBox(QAbstractSpinBox *box)
{
    // A date or time editor is also an abstract spin box and shows digits, so it has to be ruled
    // out first.
    if (qobject_cast<QDateTimeEdit *>(box))
        return false;
    auto *spin = qobject_cast<QSpinBox *>(box);
    // What is no QSpinBox counts only if it is a QDoubleSpinBox, which needs no probing.
    if (!spin)
        return qobject_cast<QDoubleSpinBox *>(box) != nullptr;
    // The box is probed by showing a small value: 1, or the nearest bound if 1 is outside the
    // range. A number box then gives a text toInt() can read, while a box showing "A" for 1 does
    // not. cleanText() leaves out prefix and suffix, and the old value is put back so that the
    // probe does not change what the form holds.
    const int before = spin->value();
    spin->setValue(qBound(spin->minimum(), 1, spin->maximum()));
    bool digits = false;
    spin->cleanText().toInt(&digits);
    spin->setValue(before);
    return digits;
}

// A spin box is told by its minimum: from -10 it is Whole, from 0 or 1 WholeNotNegative. Any other
// editor, such as a line edit in a cell, counts as Decimal.
Kind kindOf(QWidget *editor)
{
    if (auto *spin = qobject_cast<QSpinBox *>(editor))
        return spin->minimum() < 0 ? Kind::Whole : Kind::WholeNotNegative;
    return Kind::Decimal;
}

// A spin box keeps its line edit as a child, while a line edit used as the editor is the text
// field itself. Null if there is neither.
QLineEdit *textOf(QWidget *editor)
{
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        return line;
    return editor->findChild<QLineEdit *>();
}

// Looks the field up by name among the section's model columns. An unknown field gives Invalid,
// which simply fails the comparison with Double in initTestCase().
int columnType(const KVXReportSections::Section &section, const QString &field)
{
    for (const KVXReportSections::ModelColumn &column : section.columns) {
        if (field == QLatin1String(column.field))
            return column.type;
    }
    return QVariant::Invalid;
}

// The button that confirms the dialog: "OK", or the album's "Hochladen".
QPushButton *okButton(QDialog *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        // The whole text has to match, so a caption with a mnemonic, such as "&OK", would not be
        // found. The callers check for null.
        if (button->text() == QLatin1String("OK") || button->text() == QLatin1String("Hochladen"))
            return button;
    }
    return nullptr;
}

// The sources that put a number field into a form of their own: every .ui
// with a spin box and every source that makes one, but the cells' editors
// (walked through the section catalogue) and the number reading itself. By
// the class each names: the file's base name, as every class is named.
QStringList formsWithNumberFields()
{
    // Finds boxes made in code. The word boundary at the end keeps a longer class name that merely
    // begins like one of these from matching.
    static const QRegularExpression made(
        QStringLiteral("new\\s+(KVXSpinBox|QSpinBox|QDoubleSpinBox)\\b"));
    // Finds boxes placed in a .ui file, where the closing quote ends the class name and does the
    // same job as the word boundary above.
    static const QRegularExpression inForm(
        QStringLiteral("class=\"(KVXSpinBox|QSpinBox|QDoubleSpinBox)\""));
    QStringList forms;
    const QMap<QString, QString> texts = KvxTest::sourceTexts(
        KvxTest::programFolders(), { QStringLiteral("*.cpp"), QStringLiteral("*.ui") });
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString &path = it.key();
        if (path.startsWith(QLatin1String("widgets/kvxitemdelegate"))
            || path.startsWith(QLatin1String("core/kvxnumberinput")))
            continue;
        const bool ui = path.endsWith(QLatin1String(".ui"));
        // Each kind of file is searched only with its own pattern, and one match is enough to list
        // the form.
        if (!(ui ? inForm : made).match(it.value()).hasMatch())
            continue;
        // A dialog's .cpp and .ui give the same base name: "kvxsketchsizedialog.cpp" and
        // "kvxsketchsizedialog.ui" both become "kvxsketchsizedialog", which is listed once. The
        // same spelling is needed in DialogMaker::form.
        const QString name = QFileInfo(path).completeBaseName();
        if (!forms.contains(name))
            forms << name;
    }
    return forms;
}

// Bounds a person reads: no number of seven digits or more, as a range an
// int's ends give ("-2.147.483.648 bis 2.147.483.647").
// What was typed, quoted in the words, is left out.
bool rangeReadable(const QString &words)
{
    // Matches one quoted text up to its own closing mark, so several quotes in a message are
    // removed singly and the words between them stay.
    static const QRegularExpression quoted(QStringLiteral("„[^“]*“"));
    // Matches grouped numbers with at least two groups of three, or seven digits in a row:
    // "1.000.000" and "1000000" are too long, "999.999" is not. The quotes go first because a
    // refusal of "99999999999" repeats that number.
    static const QRegularExpression huge(QStringLiteral("\\d{1,3}(\\.\\d{3}){2,}|\\d{7,}"));
    return !huge.match(QString(words).remove(quoted)).hasMatch();
}

// The visible labels of a form, as a refusal names them.
QStringList labelWordsOf(QWidget *form)
{
    QStringList words;
    for (QLabel *label : form->findChildren<QLabel *>()) {
        // Brings the label to the form a message uses: "&Links:" loses the mnemonic sign and the
        // colon and becomes "Links". simplified() also turns line breaks inside a label into
        // single blanks.
        QString text = label->text();
        text.remove(QLatin1Char('&'));
        text = text.simplified();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        // isVisibleTo() asks whether the label would show once the form does, so it works for a
        // form not yet shown and still leaves out hidden labels.
        if (!text.isEmpty() && label->isVisibleTo(form))
            words << text;
    }
    return words;
}

// The name a refusal gives the field before its text ("Links: „2,5“ …"),
// which must end in one of the form's labels.
bool namesALabel(const QString &line, const QStringList &labels)
{
    // The name is what stands before the first colon and blank. A line without them, or with
    // nothing in front, names no field.
    const int colon = line.indexOf(QStringLiteral(": "));
    if (colon <= 0)
        return false;
    const QString name = line.left(colon);
    for (const QString &label : labels) {
        // A group may precede the label, as in "Ränder, Links". Asking for the comma and blank
        // keeps a label from matching the mere tail of a longer word.
        if (name == label || name.endsWith(QStringLiteral(", ") + label))
            return true;
    }
    return false;
}

// One editable cell, remembered by section and field name and not by index or widget, because the
// test opens a new table and editor for each row.
struct Cell
{
    // Index for KVXReportSections::at() and for the model and row that m_rows holds.
    int section;
    QString field;
};

struct Field
{
    // The DialogMaker's name, by which openDialog() makes the form again.
    QString dialog;
    // Counted from 0 in the order numberFields() returns. A pointer could not be kept, since the
    // dialog it came from is gone by the time the test runs.
    int place; // among the dialog's number fields
};

struct DialogMaker
{
    QString name; // as the rows name it
    QString form; // the class's file, as the sources name it
    // Gives a new dialog on each call; the caller owns it and puts it into a unique_ptr.
    std::function<QDialog *()> make;
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstNumericEditors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void readingTable_data();
    void readingTable();
    void cellsTakeTheTypedNumber_data();
    void cellsTakeTheTypedNumber();
    void durationCellsReadTheTextWhole_data();
    void durationCellsReadTheTextWhole();
    void fieldsTakeTheTypedNumber_data();
    void fieldsTakeTheTypedNumber();
    void refusedFieldsKeepTheirText_data();
    void refusedFieldsKeepTheirText();
    void hostileSettingsReadOneWay_data();
    void hostileSettingsReadOneWay();

private:
    QList<DialogMaker> dialogs();
    std::unique_ptr<QDialog> openDialog(const QString &name);
    QList<QAbstractSpinBox *> numberFields(QDialog *dialog);

    // Holds the document, the models with one row per section and the recorded messages. It is
    // shared by all test rows, so a test writes its own start value and clears the messages before
    // it looks at them.
    KvxTest::SectionRows m_rows;
    // The three lists are filled once in initTestCase(). QtTest runs that before the _data()
    // functions, which turn the lists into test rows.
    QVector<Cell> m_cells;
    QVector<Cell> m_durationCells;
    QVector<Field> m_fields;
};

// How to open each form with number fields; which forms have them the
// sources say (initTestCase), so that a form added without a line here
// fails the walk.
QList<DialogMaker> TstNumericEditors::dialogs()
{
    // Comes from m_rows, so this may be called only between m_rows.make() and m_rows.drop(). The
    // lambdas copy the pointer and stay usable after this method returns.
    KVXDocument *document = m_rows.document();
    return {
        { QStringLiteral("Dateigröße"), QStringLiteral("kvxfilesizeconfigdialog"),
          [] { return new KVXFileSizeConfigDialog; } },
        { QStringLiteral("Fotos"), QStringLiteral("kvxfotoconfigdialog"),
          [] { return new KVXFotoConfigDialog(nullptr); } },
        { QStringLiteral("Skizzen"), QStringLiteral("kvxsketchsizedialog"),
          [] { return new KVXSketchSizeDialog(nullptr); } },
        { QStringLiteral("Backups"), QStringLiteral("kvxbackupconfigdialog"),
          [] { return new KVXBackupConfigDialog; } },
        { QStringLiteral("Druckeinstellungen"), QStringLiteral("cwjprintoutsettings"),
          [] { return new CWjPrintoutSettings; } },
        { QStringLiteral("Berichtsnummer"), QStringLiteral("kvxentrynumberdialog"),
          [document] { return new KVXEntryNumberDialog(document); } },
        { QStringLiteral("Bericht einfügen"), QStringLiteral("kvxentryinsertdialog"),
          [document] { return new KVXEntryInsertDialog(document); } },
        { QStringLiteral("Fotoalbum hochladen"), QStringLiteral("kvxphotoalbumuploaddialog"),
          [document] { return new KVXPhotoAlbumUploadDialog(nullptr, document, {}); } },
    };
}

// The dialog of that name, shown and active as the user opens it; none where
// no dialog has that name or it never came up.
std::unique_ptr<QDialog> TstNumericEditors::openDialog(const QString &name)
{
    // Runs through the makers but calls make() only for the matching name, so no other dialog is
    // built.
    std::unique_ptr<QDialog> form;
    for (const DialogMaker &maker : dialogs()) {
        if (maker.name == name)
            form.reset(maker.make());
    }
    if (!form)
        return form;
    form->show();
    // Focus changes between fields need an active window, and the tests depend on them when they
    // leave a field by Tab.
    QApplication::setActiveWindow(form.get());
    // A dialog that did not become active is destroyed and null returned, so the caller's check
    // fails instead of keys being typed into an inactive form.
    if (!QTest::qWaitForWindowActive(form.get()))
        form.reset();
    return form;
}

QList<QAbstractSpinBox *> TstNumericEditors::numberFields(QDialog *dialog)
{
    QList<QAbstractSpinBox *> fields;
    // The order is that of the object tree and so the same whenever a dialog is built the same
    // way. Field::place and the places in hostileSettingsReadOneWay() depend on it, so rearranging
    // a form can move them to another field.
    for (QAbstractSpinBox *box : dialog->findChildren<QAbstractSpinBox *>()) {
        if (isNumberSpinBox(box))
            fields << box;
    }
    return fields;
}

void TstNumericEditors::initTestCase()
{
    m_rows.make();
    // A failed check inside make() only leaves make() itself, so the failure has to be asked for
    // here before the missing rows are used.
    if (QTest::currentTestFailed())
        return;

    // Every column a report table shows or edits, with the editor its own
    // delegate makes for it.
    const auto shownOrEdited = [](int section, const KVXItemDelegate &) {
        // Collects the shown fields first and then the edited ones not yet in the list, so that a
        // field both shown and edited is visited once.
        const KVXReportSections::Section &catalogued = KVXReportSections::at(section);
        QStringList fields;
        for (const KVXReportSections::ShownColumn &shown : catalogued.shown)
            fields << QLatin1String(shown.field);
        for (const KVXReportSections::EditedColumn &edited : catalogued.editors) {
            if (!fields.contains(QLatin1String(edited.field)))
                fields << QLatin1String(edited.field);
        }
        return fields;
    };
    m_rows.forEachEditor(
        shownOrEdited, [this](int section, const QString &field, int type, QWidget *editor) {
            // A spin box is judged by whether it shows digits. A line edit counts only if it can
            // be written to and its column holds a Double, which leaves out plain text cells.
            bool number = false;
            if (auto *box = qobject_cast<QAbstractSpinBox *>(editor))
                number = isNumberSpinBox(box);
            else if (auto *line = qobject_cast<QLineEdit *>(editor))
                number = !line->isReadOnly()
                    && columnType(KVXReportSections::at(section), field) == QVariant::Double;
            if (number)
                m_cells << Cell { section, field };
            // Decided by the column's type, whatever the editor is. These cells go into a list of
            // their own because they read times such as "8:00", for which the table of typed texts
            // has no answers.
            if (KVXItemDelegate::family(type) == KVXItemDelegate::DurationFamily)
                m_durationCells << Cell { section, field };
        });
    // Every form with a number field is walked: the sources name them.
    const QStringList forms = formsWithNumberFields();
    QStringList walked;
    for (const DialogMaker &dialog : dialogs()) {
        walked << dialog.form;
        // The form is built but not shown: finding its fields needs only the object tree.
        std::unique_ptr<QDialog> form(dialog.make());
        const int count = numberFields(form.get()).size();
        // A dialog listed without a number field would silently add no test rows.
        QVERIFY2(count > 0, qPrintable(dialog.form));
        for (int place = 0; place < count; ++place)
            m_fields << Field { dialog.name, place };
    }
    // Guards the loop below: if the search found no sources, the list would be empty and the loop
    // would pass without checking anything. Eight is the number of dialogs listed in dialogs().
    QVERIFY2(forms.size() >= 8, qPrintable(forms.join(QLatin1Char(' '))));
    for (const QString &form : forms)
        QVERIFY2(
            walked.contains(form),
            qPrintable(QStringLiteral("%1 has a number field the walk does not open").arg(form)));
    qInfo("numeric editors found: %d in the report tables' cells, %d in the "
          "dialogs' fields, "
          "%d in all",
          int(m_cells.size()), int(m_fields.size()), int(m_cells.size() + m_fields.size()));
    // The sections with numbers typed by hand: crews, the time recording,
    // materials.
    QVERIFY(m_cells.size() >= 4);
    // The equipment's operating time and downtime.
    QVERIFY(m_durationCells.size() >= 2);
    // Like the two checks above, this makes a walk that finds too little fail here, where
    // otherwise the tests built from the lists would just have fewer rows.
    QVERIFY(m_fields.size() >= 10);
}

void TstNumericEditors::cleanupTestCase()
{
    m_rows.drop();
}

// Cases for the reading function alone, without any editor. An invalid "expected" means the text
// must not be read as a number.
void TstNumericEditors::readingTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("leading zeros") << "007" << 0 << 0.0 << QVariant(7.0);
    QTest::newRow("plus sign") << "+4" << 0 << 0.0 << QVariant(4.0);
    // The minimum is -100 so that -4 would be allowed; the refusal can then come only from the
    // doubled sign.
    QTest::newRow("two minus signs") << "--4" << 0 << -100.0 << QVariant();
    QTest::newRow("misplaced thousands") << "10.00" << 0 << 0.0 << QVariant();
    QTest::newRow("four digits before a separator") << "1000.000" << 0 << 0.0 << QVariant();
    QTest::newRow("separator at the end") << "1." << 0 << 0.0 << QVariant();
    QTest::newRow("comma at the end") << "1," << 2 << 0.0 << QVariant();
    // Zeros after the comma add nothing, so "7,00" is the whole number 7 even where no decimals
    // are allowed, while "2,5" is refused there.
    QTest::newRow("trailing zero decimals in a whole field") << "7,00" << 0 << 0.0 << QVariant(7.0);
    // Sixteen digits, one more than the fifteen a double is sure to keep for any decimal number.
    QTest::newRow("more digits than a double holds")
        << "1234567890123456" << 0 << 0.0 << QVariant();
    // Must pass a minimum of 0: negative zero is not less than zero and compares equal to it.
    QTest::newRow("minus zero") << "-0" << 0 << 0.0 << QVariant(0.0);
}

void TstNumericEditors::readingTable()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(double, minimum);
    QFETCH(QVariant, expected);
    // Only the minimum and the decimals are set; the other parts of the rule keep their defaults.
    KVXNumberRule rule;
    rule.minimum = minimum;
    rule.decimals = decimals;
    // No row expects -1, so a reading that reports a number but leaves the value unset is noticed.
    double value = -1;
    const KVXNumberInput::Reading reading = KVXNumberInput::read(text, rule, &value);
    // Only number or no number is compared; the reasons for a refusal are not told apart here.
    QCOMPARE(reading == KVXNumberInput::Reading::Number, expected.isValid());
    if (expected.isValid())
        QCOMPARE(value, expected.toDouble());
}

// Combines the number cells with the twelve typed texts and the three ways to leave an editor,
// which makes 36 rows per cell.
void TstNumericEditors::cellsTakeTheTypedNumber_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("typedRow");
    QTest::addColumn<QString>("commit");
    const QStringList commits { QStringLiteral("Tab"), QStringLiteral("Return"),
                                QStringLiteral("click") };
    for (const Cell &cell : qAsConst(m_cells)) {
        // The index is passed on, not the expected value, because the editor's kind decides that
        // value and is known only once the editor is open.
        for (int t = 0; t < typedTexts().size(); ++t) {
            for (const QString &commit : commits) {
                const QString name
                    = QStringLiteral("%1.%2: %3, %4")
                          .arg(QLatin1String(KVXReportSections::at(cell.section).name), cell.field,
                               QLatin1String(typedTexts().at(t).name), commit);
                QTest::newRow(qPrintable(name))
                    << cell.section << cell.field << typedTexts().at(t).text << t << commit;
            }
        }
    }
}

// Sets the cell to 4, types the text into the editor its delegate makes and leaves it in one of
// three ways. Then either exactly one message explains the refusal and the 4 stays, or the number
// is stored silently. The expected values are not narrowed to the editor's bounds, so a column of
// whole numbers has to allow 1000, and -3 as well if it goes below 0.
void TstNumericEditors::cellsTakeTheTypedNumber()
{
    QFETCH(int, section);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, typedRow);
    QFETCH(QString, commit);
    KVXSqlTableModel *model = m_rows.model(section);
    const int row = m_rows.rowOf(section);
    // No typed text gives 4, so a 4 found afterwards means nothing was stored. It also overwrites
    // what the previous test row left in the shared model.
    QVERIFY(model->setFieldData(row, field, 4));

    KvxTest::DelegateTable table(model);
    QTableView &view = table.view();
    const QModelIndex index = model->fieldModelIndex(row, field);
    QWidget *editor = table.open(index);
    QVERIFY(editor);
    // Asked while the editor is open, because the widget may be gone once the input is committed.
    const Kind kind = kindOf(editor);
    QLineEdit *line = textOf(editor);
    QVERIFY(line);
    editor->setFocus();
    line->selectAll();
    // Typing an empty text would send no key and leave the selected content standing, so Delete
    // removes it.
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
    // Cleared after typing, so the count below covers only what leaving the editor brings up.
    m_rows.messages().clear();
    if (commit == QLatin1String("Tab")) {
        QTest::keyClick(editor, Qt::Key_Tab);
    } else if (commit == QLatin1String("Return")) {
        QTest::keyClick(editor, Qt::Key_Return);
    } else {
        // Another cell of the table clicked: the focus leaves the editor.
        const QModelIndex other = model->index(row, index.column() == 0 ? 1 : 0);
        // The cell clicked is in the same row: column 1 if the edited one is in column 0,
        // otherwise column 0. The click goes to the viewport, the widget in which an item view
        // receives the mouse.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          view.visualRect(other).center());
    }
    // Waits until the cell no longer shows this editor. Only the pointer's address is compared,
    // since the widget itself may already be deleted.
    QTRY_VERIFY(!view.indexWidget(index) || view.indexWidget(index) != editor);
    QCoreApplication::processEvents();

    const QVariant expected = expectedFor(typedTexts().at(typedRow), kind);
    const QVariant stored = model->fieldData(row, field);
    if (!expected.isValid()) {
        QCOMPARE(m_rows.messages().requests().size(), 1);
        const QString words = m_rows.messages().lastText();
        // The text is quoted without the blanks around it, so it is trimmed before it is looked
        // for.
        QVERIFY2(words.contains(QStringLiteral("„%1“").arg(text.trimmed())), qPrintable(words));
        QVERIFY2(words.contains(kind == Kind::Decimal ? QStringLiteral("höchstens 2 Nachkomma")
                                                      : QStringLiteral("ganze Zahl")),
                 qPrintable(words));
        // A whole-number cell names the range it holds, in numbers a
        // person reads.
        if (kind != Kind::Decimal)
            QVERIFY2(words.contains(QStringLiteral(" bis ")), qPrintable(words));
        QVERIFY2(words.startsWith(QStringLiteral("Sie haben einen ungültigen Wert eingegeben.")),
                 qPrintable(words));
        // The typed number itself does not count, because rangeReadable() leaves quoted text out.
        QVERIFY2(rangeReadable(words), qPrintable(words));
        QCOMPARE(stored.toDouble(), 4.0);
        return;
    }
    QVERIFY2(m_rows.messages().requests().isEmpty(), qPrintable(m_rows.messages().lastText()));
    // An emptied cell may hold null or 0; both are accepted.
    if (expected == Empty)
        QVERIFY2(stored.isNull() || stored.toDouble() == 0, qPrintable(stored.toString()));
    else
        QCOMPARE(stored.toDouble(), expected.toDouble());
}

void TstNumericEditors::durationCellsReadTheTextWhole_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // Minutes stored, or nothing for a refused text (the cell keeps its 75).
    QTest::addColumn<QVariant>("expected");
    // Expected values are minutes: "8:00" is 8 × 60 = 480, "-2:15" is -(2 × 60 + 15) = -135 and
    // "250:30" is 250 × 60 + 30 = 15030. Without a colon the last two digits are the minutes, so
    // "0800" is 480 and "045" is 45, but "45" alone is refused. "10000:00" lies beyond the largest
    // time, 9999:59.
    const struct
    {
        const char *name;
        const char *text;
        QVariant expected;
    } texts[] = {
        { "as the cell shows it", "8:00", 480 },
        { "below zero", "-2:15", -135 },
        { "a time without its colon", "0800", 480 },
        { "minutes without their colon", "045", 45 },
        { "many hours", "250:30", 15030 },
        { "a decimal comma", "1,5", Refused },
        { "two and a half", "2,5", Refused },
        { "thousands", "1.000", Refused },
        { "exponent", "1e3", Refused },
        { "third decimal", "0,001", Refused },
        { "letters", "abc", Refused },
        { "no hour 45", "45", Refused },
        { "beyond every int", "99999999999", Refused },
        { "beyond an int", "3000000000", Refused },
        { "beyond its hours", "10000:00", Refused },
        { "nothing", "", Empty },
    };
    for (const Cell &cell : qAsConst(m_durationCells)) {
        for (const auto &typed : texts) {
            const QString name = QStringLiteral("%1.%2: %3")
                                     .arg(QLatin1String(KVXReportSections::at(cell.section).name),
                                          cell.field, QLatin1String(typed.name));
            QTest::newRow(qPrintable(name))
                << cell.section << cell.field << QString::fromUtf8(typed.text) << typed.expected;
        }
    }
}

// A duration cell keeps every key typed and reads the text whole: the
// number it means, or a refusal that quotes it, never the digits that are
// left once the others are dropped ("1,5" as 15:00).
void TstNumericEditors::durationCellsReadTheTextWhole()
{
    QFETCH(int, section);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    KVXSqlTableModel *model = m_rows.model(section);
    const int row = m_rows.rowOf(section);
    // 75 minutes is a result no row expects, so finding it afterwards means the cell was left
    // alone.
    QVERIFY(model->setFieldData(row, field, 75));

    KvxTest::DelegateTable table(model);
    const QModelIndex index = model->fieldModelIndex(row, field);
    // The duration editor has to be a line edit; for any other widget the cast gives null and the
    // next check fails.
    auto *line = qobject_cast<QLineEdit *>(table.open(index));
    QVERIFY(line);
    line->setFocus();
    line->selectAll();
    if (text.isEmpty())
        QTest::keyClick(line, Qt::Key_Delete);
    else
        QTest::keyClicks(line, text);
    // Checked before the editor is left: a validator or mask that swallowed the comma of "1,5"
    // would show "15" here.
    QCOMPARE(line->text(), text);
    m_rows.messages().clear();
    QTest::keyClick(line, Qt::Key_Tab);
    QTRY_VERIFY(table.view().indexWidget(index) != line);
    QCoreApplication::processEvents();

    const QVariant stored = model->fieldData(row, field);
    if (!expected.isValid()) {
        QCOMPARE(m_rows.messages().requests().size(), 1);
        const QString words = m_rows.messages().lastText();
        // Compared untrimmed, as none of these texts has blanks around it.
        QVERIFY2(words.contains(QStringLiteral("„%1“").arg(text)), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("bis 9999:59")), qPrintable(words));
        QCOMPARE(stored.toInt(), 75);
        return;
    }
    QVERIFY2(m_rows.messages().requests().isEmpty(), qPrintable(m_rows.messages().lastText()));
    if (expected == Empty)
        QVERIFY2(stored.isNull() || stored.toInt() == 0, qPrintable(stored.toString()));
    else
        QCOMPARE(stored.toInt(), expected.toInt());
}

void TstNumericEditors::fieldsTakeTheTypedNumber_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("typedRow");
    for (const Field &field : qAsConst(m_fields)) {
        for (int t = 0; t < typedTexts().size(); ++t) {
            // The place is counted from 1 in the name, so "Skizzen #2: minus" is the field at
            // place 1.
            const QString name = QStringLiteral("%1 #%2: %3")
                                     .arg(field.dialog)
                                     .arg(field.place + 1)
                                     .arg(QLatin1String(typedTexts().at(t).name));
            QTest::newRow(qPrintable(name))
                << field.dialog << field.place << typedTexts().at(t).text << t;
        }
    }
}

// Types one text into one field of a newly opened dialog and presses OK. A refusal must leave the
// dialog open with its old value and name the field; otherwise the spin box must hold the typed
// number.
void TstNumericEditors::fieldsTakeTheTypedNumber()
{
    QFETCH(QString, dialog);
    QFETCH(int, place);
    QFETCH(QString, text);
    QFETCH(int, typedRow);
    const std::unique_ptr<QDialog> form = openDialog(dialog);
    QVERIFY(form);
    // value() gives null for a place that no longer exists, so the check below fails instead of
    // the program reading past the list.
    QAbstractSpinBox *box = numberFields(form.get()).value(place);
    QVERIFY(box);
    // The dialogs' fields are expected to be whole-number spin boxes, which is why the refusals
    // below are always asked for "ganze Zahl".
    auto *spin = qobject_cast<QSpinBox *>(box);
    QVERIFY(spin);
    const Kind kind = kindOf(spin);
    // A value the field holds before, that no typed text gives.
    const int before = qBound(spin->minimum(), 4, spin->maximum());
    spin->setValue(before);
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
    m_rows.messages().clear();
    QPushButton *ok = okButton(form.get());
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::processEvents();

    // The table knows only the kind of field. For a field from 10 to 500 it gives 1000 for
    // "1.000", which the next step turns into a refusal because 1000 is above 500.
    QVariant expected = expectedFor(typedTexts().at(typedRow), kind);
    // A number outside the field's bounds is refused as well.
    if (expected.isValid() && expected != Empty
        && (expected.toDouble() < spin->minimum() || expected.toDouble() > spin->maximum()))
        expected = Refused;
    // In a dialog an emptied field is refused too, unlike in a table cell, where it clears the
    // value.
    if (!expected.isValid() || expected == Empty) {
        QCOMPARE(m_rows.messages().requests().size(), 1);
        const QString words = m_rows.messages().lastText();
        // For an emptied field there is no typed text the message could quote.
        if (!text.trimmed().isEmpty())
            QVERIFY2(words.contains(QStringLiteral("„%1“").arg(text.trimmed())), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("ganze Zahl")), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral(" bis ")), qPrintable(words));
        QVERIFY2(words.startsWith(QStringLiteral("Sie haben einen ungültigen Wert eingegeben.")),
                 qPrintable(words));
        QVERIFY2(rangeReadable(words), qPrintable(words));
        // The field is named by its label.
        const QStringList lines = words.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line says that a value is invalid and one names the field; a second field line would
        // mean a field nobody touched was refused too.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(namesALabel(lines.last(), labelWordsOf(form.get())), qPrintable(words));
        QVERIFY(form->isVisible());
        // Rejected is also the result of a dialog not yet answered, so this shows only that OK did
        // not accept it; the line above shows that it was not closed either.
        QCOMPARE(form->result(), int(QDialog::Rejected));
        QCOMPARE(spin->value(), before);
        return;
    }
    // Taken: no refusal; the dialog goes on to its work (the album's
    // upload then asks for its layout), else it is accepted.
    for (const KVXMessage::Request &request : m_rows.messages().requests())
        QVERIFY2(!request.text.contains(QStringLiteral("ungültigen Wert")),
                 qPrintable(request.text));
    // Asked only if no message came up, because a dialog with a further question has not finished
    // yet.
    if (m_rows.messages().requests().isEmpty())
        QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(spin->value(), expected.toInt());
}

// Gives one row per dialog, in the order in which the dialogs first appear among the fields.
void TstNumericEditors::refusedFieldsKeepTheirText_data()
{
    QTest::addColumn<QString>("dialog");
    QStringList withFields;
    for (const Field &field : qAsConst(m_fields)) {
        if (!withFields.contains(field.dialog))
            withFields << field.dialog;
    }
    for (const QString &dialog : qAsConst(withFields))
        QTest::newRow(qPrintable(dialog)) << dialog;
}

// "2,5" typed into every number field of a dialog, each left by Tab: every
// field still shows what was typed, and one OK names them all.
void TstNumericEditors::refusedFieldsKeepTheirText()
{
    QFETCH(QString, dialog);
    const std::unique_ptr<QDialog> form = openDialog(dialog);
    QVERIFY(form);
    const QList<QAbstractSpinBox *> fields = numberFields(form.get());
    QVERIFY(!fields.isEmpty());
    QList<int> before;
    for (QAbstractSpinBox *box : fields) {
        // Noted in the order of the fields, so that before.at(i) belongs to fields.at(i) in the
        // last loop.
        before << qobject_cast<QSpinBox *>(box)->value();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("2,5"));
        // Leaving a spin box is the moment when Qt normally replaces text it cannot read with the
        // last valid value; here the typed text has to survive it.
        QTest::keyClick(box, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Looked at only after the last field was left, so a field whose text is reset by a later step
    // is found as well. contains() allows for a suffix shown behind the number.
    for (QAbstractSpinBox *box : fields)
        QVERIFY2(textOf(box)->text().contains(QStringLiteral("2,5")),
                 qPrintable(textOf(box)->text()));
    m_rows.messages().clear();
    QPushButton *ok = okButton(form.get());
    QVERIFY(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_rows.messages().requests().size(), 1);
    const QString words = m_rows.messages().lastText();
    // All refusals come in one message: a dialog with four number fields has to quote "2,5" four
    // times.
    QCOMPARE(words.count(QStringLiteral("„2,5“")), fields.size());
    // Each refused text with the label of its field, each field once.
    const QStringList labels = labelWordsOf(form.get());
    QStringList names;
    for (const QString &line : words.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Skips the lines that quote nothing, such as the opening sentence.
        if (!line.contains(QStringLiteral("„2,5“")))
            continue;
        QVERIFY2(namesALabel(line, labels), qPrintable(words));
        names << line.left(line.indexOf(QStringLiteral(": ")));
    }
    // Two fields named alike would shrink the list below the number of fields, so this also asks
    // for a distinct name per field.
    names.removeDuplicates();
    QCOMPARE(names.size(), fields.size());
    QCOMPARE(form->result(), int(QDialog::Rejected));
    // The refused text stays visible while value() still gives the number from before the typing.
    for (int i = 0; i < fields.size(); ++i) {
        QVERIFY(textOf(fields.at(i))->text().contains(QStringLiteral("2,5")));
        QCOMPARE(qobject_cast<QSpinBox *>(fields.at(i))->value(), before.at(i));
    }
    // A second OK is refused the same way, not taken as the old values.
    m_rows.messages().clear();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_rows.messages().requests().size(), 1);
    QCOMPARE(form->result(), int(QDialog::Rejected));
}

// Takes the rows from the settings file's own description, so a newly described integer with a
// range is tested without a change here.
void TstNumericEditors::hostileSettingsReadOneWay_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    for (const KVXSettingsFileFormat::Section &section : KVXSettingsFileFormat::sections()) {
        for (const KVXSettingsFileFormat::Row &row : section.rows) {
            // The range may be missing, and the line below reads it without asking again, so this
            // check has to come first.
            if (row.kind != KVXSettingsFileFormat::Kind::Integer || !row.range)
                continue;
            const KVXRange range = *row.range;
            const int fallback = row.fallback.toInt();
            // Where a number below the range names nothing, it is the default.
            const int below = row.noneBelowRange ? fallback : range.minimum;
            // Numbers outside the range go to its nearest end. With a range of 10 to 100 and a
            // default of 50, "99999999999" and "101" give 100, "-5" gives 10, or 50 if the row
            // treats a number below the range as none, and "viele" gives 50. The fourth case adds
            // 1 to the maximum, so that has to be below the largest int.
            const struct
            {
                const char *name;
                QString stored;
                int expected;
            } cases[] = {
                { "beyond every int", QStringLiteral("99999999999"), range.maximum },
                { "far below", QStringLiteral("-99999999999"), below },
                { "minus five", QStringLiteral("-5"), -5 < range.minimum ? below : -5 },
                { "above the range", QString::number(range.maximum + 1), range.maximum },
                { "no number", QStringLiteral("viele"), fallback },
            };
            for (const auto &hostile : cases)
                QTest::newRow(qPrintable(row.key + QLatin1String(": ") + hostile.name))
                    << row.key << hostile.stored << hostile.expected;
        }
    }
}

// Stores one odd value and collects what the different readers make of it, each with its name.
// They all have to agree on the expected number, so that a dialog never shows another value than
// the program uses.
void TstNumericEditors::hostileSettingsReadOneWay()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, expected);
    QSettings().setValue(key, stored);
    // The configuration object already exists with earlier values, so it has to read the settings
    // again before its margins are asked for.
    CWjConfig::instance()->readSettings();

    // Every reader of the key, as the dialogs show it and as the program
    // uses it.
    QList<QPair<QString, int>> readings;
    readings << qMakePair(QStringLiteral("the settings row"),
                          KVXSettingsFileFormat::storedInt(key));
    const QHash<QString, int> margins {
        { WjKey::PrintoutLeftMargin, CWjConfig::instance()->leftMargin() },
        { WjKey::PrintoutRightMargin, CWjConfig::instance()->rightMargin() },
        { WjKey::PrintoutTopMargin, CWjConfig::instance()->topMargin() },
        { WjKey::PrintoutBottomMargin, CWjConfig::instance()->bottomMargin() },
    };
    if (margins.contains(key))
        readings << qMakePair(QStringLiteral("the printout"), margins.value(key));
    // The dialog that shows each key and the place of its field in numberFields(). A key not
    // listed here is checked only by the other readers.
    const QHash<QString, QPair<QString, int>> shownBy {
        { WjKey::FileSize, { QStringLiteral("Dateigröße"), 0 } },
        { WjKey::ImageSize, { QStringLiteral("Fotos"), 0 } },
        { WjKey::SketchWidth, { QStringLiteral("Skizzen"), 0 } },
        { WjKey::SketchHeight, { QStringLiteral("Skizzen"), 1 } },
        { WjKey::NumberOfBackups, { QStringLiteral("Backups"), 0 } },
        { WjKey::PrintoutLeftMargin, { QStringLiteral("Druckeinstellungen"), 0 } },
        { WjKey::PrintoutRightMargin, { QStringLiteral("Druckeinstellungen"), 1 } },
        { WjKey::PrintoutTopMargin, { QStringLiteral("Druckeinstellungen"), 2 } },
        { WjKey::PrintoutBottomMargin, { QStringLiteral("Druckeinstellungen"), 3 } },
    };
    if (shownBy.contains(key)) {
        for (const DialogMaker &maker : dialogs()) {
            if (maker.name != shownBy.value(key).first)
                continue;
            // Built only now, after the value was stored, so what it shows comes from that value.
            // openDialog() is not needed, since nothing is typed and the window need not be
            // active.
            std::unique_ptr<QDialog> form(maker.make());
            form->show();
            auto *spin = qobject_cast<QSpinBox *>(
                numberFields(form.get()).value(shownBy.value(key).second));
            QVERIFY(spin);
            readings << qMakePair(QStringLiteral("its dialog"), spin->value());
        }
    }
    if (key == WjKey::SketchWidth || key == WjKey::SketchHeight) {
        KVXError notice;
        // The canvas is made with both sides, but only the side whose key is being tested is
        // compared.
        const QPixmap canvas = KVXSketchCanvas::make(&notice);
        const int side = key == WjKey::SketchWidth ? canvas.width() : canvas.height();
        // A side of 0 is no sketch: the canvas says so and takes the default.
        if (expected >= 1)
            readings << qMakePair(QStringLiteral("a new sketch"), side);
    }
    // The message names the reader that differs, for example "its dialog reads 5, not 100".
    for (const auto &reading : qAsConst(readings))
        QVERIFY2(reading.second == expected,
                 qPrintable(QStringLiteral("%1 reads %2, not %3")
                                .arg(reading.first)
                                .arg(reading.second)
                                .arg(expected)));
    // Both steps are needed for the next row: the key goes back to its default, and the shared
    // configuration object forgets the value it has read.
    QSettings().remove(key);
    CWjConfig::instance()->readSettings();
}

KVX_TEST_MAIN(TstNumericEditors, KvxTest::DocumentApp | KvxTest::PrintLocale)
#include "tst_numericeditors.moc"
