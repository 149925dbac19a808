// The editor's small dialogs: backup count, quick company, the two report
// number dialogs with their letter field, and the report selection.
#include "core/wjconstants.h"
#include "document/kvxallentrytablemodel.h"
#include "document/kvxdocument.h"
#include "editor/kvxbackupconfigdialog.h"
#include "editor/kvxentryinsertdialog.h"
#include "editor/kvxentrynumberdialog.h"
#include "editor/kvxentryselectorwidget.h"
#include "editor/qspinboxletter.h"
#include "tests/common/testmain.h"
#include "tests/common/verifyok.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxcompanydialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using KvxTest::buttonWithText;

// Runs dialog modally with act as the user's part and returns the dialog's result code. Each act
// in this file ends the dialog itself, by a button's click, close() or reject(), since a modal run
// comes back only once the dialog is finished.
int runModal(QDialog &dialog, const std::function<void()> &act)
{
    return KvxTest::execModal(dialog, act);
}

// A letter field the test can step and read like a user.
class LetterField : public QSpinBoxLetter
{
public:
    using QSpinBoxLetter::QSpinBoxLetter;
    using QSpinBoxLetter::textFromValue;
    using QSpinBoxLetter::valueFromText;
};

} // namespace

// Each private slot is a test that QtTest calls by itself. A slot ending in _data fills the table
// for the slot of the same name, which then runs once for each row. The dialogs are worked through
// their child widgets, found by object name, so renaming a widget in a form breaks the lookups
// here and not the build.
class TstSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. The backup tests count on an empty store: the
    // default of 5 shows only while no count is stored, and a count left by one test would be read
    // by the next.
    void init() { QSettings().clear(); }

    void backupShowsStoredValueAndOkStores();
    void backupDefaultThenCancelStoresNothing();
    void backupRange();

    void companyModes_data();
    void companyModes();
    void companySwitchKind();
    void companyDialogShowsEveryFieldWhole_data();
    void companyDialogShowsEveryFieldWhole();
    void companyResults_data();
    void companyResults();

    void letterField();
    void numberDialogsWithoutDocument();
    void numberDialogsFollowNumberWidth_data();
    void numberDialogsFollowNumberWidth();
    void numberDialogTexts();
    void numberDialogPromptsShowWhole();

    void selectorSelection();
    void selectorNumbers_data();
    void selectorNumbers();
    void selectorResults();
};

// With nothing stored the dialog offers 5, and OK writes that 5 although nobody changed it. A
// stored 7 is shown in place of the default, and 0 is stored as 0: it is a choice of its own and
// must not be taken for a missing value.
void TstSmallDialogs::backupShowsStoredValueAndOkStores()
{
    KVXBackupConfigDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Datensicherung Backups"));
    // Qt 5 gives dialogs a question-mark button in the title bar on Windows unless this flag is
    // taken away.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    const int result = runModal(dialog, [&dialog]() {
        QCOMPARE(dialog.spinBox()->value(), 5);
        buttonWithText(&dialog, QStringLiteral("OK"))->click();
    });
    // QCOMPARE wants the same type on both sides, so the enum value is made an int like the
    // returned code.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(QSettings().value(WjKey::NumberOfBackups).toInt(), 5);

    // The next opening shows what was stored.
    QSettings().setValue(WjKey::NumberOfBackups, 7);
    // A second dialog, made after the store holds 7, so that the first one's spin box cannot
    // supply the value.
    KVXBackupConfigDialog again;
    runModal(again, [&again]() {
        QCOMPARE(again.spinBox()->value(), 7);
        again.spinBox()->setValue(0);
        buttonWithText(&again, QStringLiteral("OK"))->click();
    });
    QCOMPARE(QSettings().value(WjKey::NumberOfBackups).toInt(), 0);
}

// The default button changes the spin box from 12 to 5 and nothing else; the store is written by
// OK alone, so a cancel afterwards leaves the 12.
void TstSmallDialogs::backupDefaultThenCancelStoresNothing()
{
    // 12 is neither the default nor a bound of the range, so a value written by mistake would show
    // in the last check.
    QSettings().setValue(WjKey::NumberOfBackups, 12);
    KVXBackupConfigDialog dialog;
    const int result = runModal(dialog, [&dialog]() {
        QCOMPARE(dialog.spinBox()->value(), 12);
        buttonWithText(&dialog, QStringLiteral("Standardeinstellung"))->click();
        QCOMPARE(dialog.spinBox()->value(), 5);
        buttonWithText(&dialog, QStringLiteral("Abbrechen"))->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(QSettings().value(WjKey::NumberOfBackups).toInt(), 12);
}

// 0 to 25 are the counts a user can choose. No modal run is needed, as the range stands once the
// dialog is built.
void TstSmallDialogs::backupRange()
{
    KVXBackupConfigDialog dialog;
    QCOMPARE(dialog.spinBox()->minimum(), 0);
    QCOMPARE(dialog.spinBox()->maximum(), 25);
    dialog.spinBox()->setValue(25);
    // A step up at the upper bound stays at 25: the field does not wrap round to 0, which would
    // mean no backups.
    dialog.spinBox()->stepUp();
    QCOMPARE(dialog.spinBox()->value(), 25);
    // Equal minimum and maximum width fix the field's width, so that the layout cannot stretch it.
    QCOMPARE(dialog.spinBox()->minimumWidth(), dialog.spinBox()->maximumWidth());
}

// The mode goes to the dialog's constructor as a plain number: 1 for a firm, 2 for a person, 3 for
// a choice between them. The category is what the dialog reports back, 1 for a person and 2 for a
// firm. Mode and category thus count in opposite directions, which is easy to mix up.
void TstSmallDialogs::companyModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("typeLabel");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("choiceShown");

    QTest::newRow("firm only") << 1 << "Gewerk / Baufirma anlegen"
                               << "Gewerk:" << 2 << false;
    QTest::newRow("person only") << 2 << "Am Bau beteiligte Person anlegen"
                                 << "Typ:" << 1 << false;
    // With the choice open the dialog starts as a firm, so label and category are those of the
    // first row and only the title and the shown choice differ.
    QTest::newRow("person or firm") << 3 << "Am Bau beteiligte Person / Baufirma anlegen"
                                    << "Gewerk:" << 2 << true;
}

void TstSmallDialogs::companyModes()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, typeLabel);
    QFETCH(int, category);
    QFETCH(bool, choiceShown);

    KVXCompanyDialog dialog(mode);
    // isVisible() is true only for a widget whose window is shown too. Without this call the group
    // would count as hidden in mode 3 as well.
    dialog.show();
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.toolTip(), title);
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lbl_type"))->text(), typeLabel);
    QCOMPARE(dialog.category(), category);
    QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("gBx_changeType"))->isVisible(),
             choiceShown);
    // The form's height, where its rows fit in it in the fonts at hand.
    if (!choiceShown)
        QCOMPARE(dialog.height(), qMax(125, dialog.minimumHeight()));
    else
        QVERIFY(dialog.findChild<QRadioButton *>(QStringLiteral("rdBt_addCompany"))->isChecked());
}

// Starts as a firm, goes to person and back, so that label and category are seen to change in both
// directions. The dialog is never shown; click() works on hidden buttons too.
void TstSmallDialogs::companySwitchKind()
{
    KVXCompanyDialog dialog(KVXCompanyDialog::PersonOrFirm);
    auto *person = dialog.findChild<QRadioButton *>(QStringLiteral("rdBt_addPerson"));
    auto *firm = dialog.findChild<QRadioButton *>(QStringLiteral("rdBt_addCompany"));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("lbl_type"));
    // Typed before the first switch: a change of kind swaps the label but must keep what the user
    // has entered.
    dialog.findChild<QLineEdit *>(QStringLiteral("le_type"))->setText(QStringLiteral("Statiker"));

    person->click();
    QCOMPARE(label->text(), QStringLiteral("Typ:"));
    QCOMPARE(dialog.category(), 1);
    firm->click();
    QCOMPARE(label->text(), QStringLiteral("Gewerk:"));
    QCOMPARE(dialog.category(), 2);
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("le_type"))->text(),
             QStringLiteral("Statiker"));
}

void TstSmallDialogs::companyDialogShowsEveryFieldWhole_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("firm only") << 1;
    QTest::newRow("person only") << 2;
    QTest::newRow("person or firm") << 3;
}

// At the size it opens with, the dialog shows the choice of the kind and
// every field and button whole, one beside the other: none drawn over
// another, none cut short by the dialog's edge or by its group.
void TstSmallDialogs::companyDialogShowsEveryFieldWhole()
{
    QFETCH(int, mode);
    KVXCompanyDialog dialog(mode);
    dialog.show();
    // The sizes are final only when the window is really on the screen and its layout has run;
    // measured earlier, the checks below would look at provisional geometry.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Gives a widget's rectangle in the dialog's own coordinates. geometry() would be relative to
    // the parent, so widgets with different parents could not be compared with each other.
    const auto place = [&dialog](const QWidget *widget) {
        return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
    };
    // The text of a failed check: the widget's name, place and size, and the least size its layout
    // item allows, as in "le_name at 90,40 200x22 (needs 80x22)".
    const auto describe = [&place](const QWidget *widget) {
        const QRect r = place(widget);
        return QStringLiteral("%1 at %2,%3 %4x%5 (needs %6x%7)")
            .arg(widget->objectName())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .arg(QWidgetItem(const_cast<QWidget *>(widget)).minimumSize().width())
            .arg(QWidgetItem(const_cast<QWidget *>(widget)).minimumSize().height());
    };
    QList<QWidget *> items;
    // The widgets that must not touch one another. The radio buttons are left out because they lie
    // inside gBx_changeType and would overlap it by design; they are checked on their own further
    // down.
    for (const char *name : { "gBx_changeType", "lbl_company", "le_company", "lbl_name", "le_name",
                              "lbl_type", "le_type", "pBt_ok", "pBt_cancel" }) {
        auto *widget = dialog.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget, name);
        if (widget->isVisible())
            items << widget;
    }
    // Mode 3 shows all nine names; in the other modes the group with the choice is hidden, which
    // leaves eight. A field hidden by mistake would drop out of the loop below unnoticed, so the
    // count is checked first.
    QCOMPARE(items.size(), mode == 3 ? 9 : 8);
    for (int i = 0; i < items.size(); ++i) {
        QWidget *widget = items.at(i);
        QVERIFY2(dialog.rect().contains(place(widget)), qPrintable(describe(widget)));
        // As small as the form lets the widget be, and no smaller.
        const QSize least = QWidgetItem(widget).minimumSize();
        QVERIFY2(widget->width() >= least.width() && widget->height() >= least.height(),
                 qPrintable(describe(widget)));
        // Starting at i + 1 compares each pair once and no widget with itself: 36 pairs for nine
        // widgets, 28 for eight.
        for (int j = i + 1; j < items.size(); ++j)
            QVERIFY2(
                !place(widget).intersects(place(items.at(j))),
                qPrintable(describe(widget) + QStringLiteral(" over ") + describe(items.at(j))));
    }
    // The rest concerns the two radio buttons, which are on show in mode 3 alone.
    if (mode != 3)
        return;

    auto *group = dialog.findChild<QGroupBox *>(QStringLiteral("gBx_changeType"));
    auto *person = dialog.findChild<QRadioButton *>(QStringLiteral("rdBt_addPerson"));
    auto *firm = dialog.findChild<QRadioButton *>(QStringLiteral("rdBt_addCompany"));
    QVERIFY(person->isVisible() && firm->isVisible());
    // geometry() is relative to the parent. Both buttons are taken to be direct children of the
    // group, so their rectangles can be compared with each other and with the group's
    // contentsRect() without mapping.
    QVERIFY2(!person->geometry().intersects(firm->geometry()),
             qPrintable(describe(person) + QStringLiteral(" over ") + describe(firm)));
    for (QRadioButton *button : { person, firm }) {
        QVERIFY2(group->contentsRect().contains(button->geometry()), qPrintable(describe(button)));
        // The full size hint is asked for here, not the least size, so that the button's text is
        // not cut.
        QVERIFY2(button->width() >= button->sizeHint().width()
                     && button->height() >= button->sizeHint().height(),
                 qPrintable(describe(button)));
    }
}

// Typed and expected texts both stand in the order company, name, type. A result of Rejected goes
// with three empty texts, whatever was typed.
void TstSmallDialogs::companyResults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("firm, company only")
        << 1 << QStringList { "Hoch & Tief", "", "" } << "OK" << int(QDialog::Accepted)
        << QStringList { "Hoch & Tief", "", "" };
    // OK with three empty fields does not accept the dialog, so a caller never gets a company
    // without any text.
    QTest::newRow("all empty is refused") << 2 << QStringList { "", "", "" } << "OK"
                                          << int(QDialog::Rejected) << QStringList { "", "", "" };
    // A single blank is enough to pass that check and comes back untrimmed.
    QTest::newRow("blanks count as filled")
        << 1 << QStringList { "", " ", "" } << "OK" << int(QDialog::Accepted)
        << QStringList { "", " ", "" };
    // Cancel must hide what was typed: the getters return empty texts and not the contents of the
    // fields.
    QTest::newRow("cancel after typing")
        << 3 << QStringList { "Firma", "Meier", "Maler" } << "Abbrechen" << int(QDialog::Rejected)
        << QStringList { "", "", "" };
}

void TstSmallDialogs::companyResults()
{
    QFETCH(int, mode);
    QFETCH(QStringList, typed);
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(QStringList, texts);

    KVXCompanyDialog dialog(mode);
    const int got = runModal(dialog, [&]() {
        dialog.findChild<QLineEdit *>(QStringLiteral("le_company"))->setText(typed.at(0));
        dialog.findChild<QLineEdit *>(QStringLiteral("le_name"))->setText(typed.at(1));
        dialog.findChild<QLineEdit *>(QStringLiteral("le_type"))->setText(typed.at(2));
        buttonWithText(&dialog, button)->click();
    });
    QCOMPARE(got, result);
    // QCOMPARE takes a null QString and an empty one as equal, so this line cannot tell them
    // apart; that is why isNull() is asked separately for each text below.
    QCOMPARE(QStringList({ dialog.company(), dialog.name(), dialog.type() }), texts);
    // The texts go into NOT NULL columns: never null.
    QVERIFY(!dialog.company().isNull());
    QVERIFY(!dialog.name().isNull());
    QVERIFY(!dialog.type().isNull());
}

// The field is a spin box over 0 to 26 that shows letters: 0 is the empty text for no letter, 1 is
// "a" and 26 is "z". Both directions of the conversion are checked, then stepping at the two ends.
void TstSmallDialogs::letterField()
{
    LetterField field;
    field.setRange(0, 26);
    QCOMPARE(field.textFromValue(0), QString());
    QCOMPARE(field.textFromValue(1), QStringLiteral("a"));
    QCOMPARE(field.textFromValue(26), QStringLiteral("z"));
    QCOMPARE(field.valueFromText(QString()), 0);
    QCOMPARE(field.valueFromText(QStringLiteral("c")), 3);

    field.setValue(1);
    QCOMPARE(field.text(), QStringLiteral("a"));
    // One step below "a" leads to the empty text, which is how a user takes a letter away again.
    field.stepDown();
    QCOMPARE(field.value(), 0);
    QCOMPARE(field.text(), QString());
    field.setValue(26);
    // At 26 a further step stays on "z" and does not wrap to the empty text.
    field.stepUp();
    QCOMPARE(field.text(), QStringLiteral("z"));
}

// A null document is allowed: the dialog then falls back to three digits and a maximum of 999.
void TstSmallDialogs::numberDialogsWithoutDocument()
{
    KVXEntryInsertDialog dialog(nullptr);
    auto *number = dialog.findChild<QSpinBox *>(QStringLiteral("spinBoxNumber"));
    QCOMPARE(number->maximum(), 999);
    // Without a document the number is not taken, but still padded to 3.
    dialog.setNumber(QStringLiteral("42"));
    QCOMPARE(number->value(), 1);
    // Set in the spin box itself, as a user would type it; number() pads it to three digits, so 7
    // becomes "007".
    number->setValue(7);
    QCOMPARE(dialog.number(), QStringLiteral("007"));
}

// The digits at the start of the first report's number set the width for the whole document, and
// the maximum is the largest number of that width: "0001" gives 9999. given goes into setNumber(),
// shown is what the spin box makes of it, typed is then entered, and number is the padded text
// that comes back.
void TstSmallDialogs::numberDialogsFollowNumberWidth_data()
{
    QTest::addColumn<QString>("firstNumber");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("typed");
    QTest::addColumn<QString>("number");

    // Text after the digits counts neither in the report's number, "001 (Entwurf)" being three
    // digits wide, nor in the given one, where "012a" gives 12.
    QTest::newRow("3 digits, letter dropped")
        << "001 (Entwurf)" << 999 << "012a" << 12 << 12 << "012";
    QTest::newRow("3 digits, plain") << "001" << 999 << "012" << 12 << 5 << "005";
    // A text without a number leaves the spin box at its minimum of 1, here and in the next row.
    QTest::newRow("3 digits, empty text") << "001" << 999 << "" << 1 << 1 << "001";
    QTest::newRow("3 digits, no number") << "001" << 999 << "abc" << 1 << 1 << "001";
    // 1000 needs the fourth digit; the 999 typed afterwards is padded to the document's width and
    // not to its own, giving "0999".
    QTest::newRow("4 digits") << "0001" << 9999 << "1000b" << 1000 << 999 << "0999";
    QTest::newRow("5 digits") << "00001" << 99999 << "10000" << 10000 << 12 << "00012";
    // A document without reports has no width to follow: the maximum stays 999 and 5 comes back as
    // "5", unpadded. With a null document the same dialog would pad it.
    QTest::newRow("no report") << "" << 999 << "5" << 5 << 5 << "5";
}

void TstSmallDialogs::numberDialogsFollowNumberWidth()
{
    QFETCH(QString, firstNumber);
    QFETCH(int, maximum);
    QFETCH(QString, given);
    QFETCH(int, shown);
    QFETCH(int, typed);
    QFETCH(QString, number);

    QTemporaryDir dir;
    KVXDocument document;
    KVX_VERIFY_OK(document.newDocument());
    KVXAllEntryTableModel *reports = document.modelEntryAll();
    // A new document holds one report. An empty firstNumber stands for a document with none, so
    // that report is deleted instead of renumbered.
    if (firstNumber.isEmpty()) {
        QVERIFY(document.deleteEntry(0));
        QCOMPARE(reports->rowCount(QModelIndex(), true), 0);
    } else {
        // The number must be set and submitted before the dialogs are made, as they take their
        // width from the document.
        QVERIFY(reports->setFieldData(0, QStringLiteral("number"), firstNumber));
        QVERIFY(reports->submitAll());
    }
    // Another document object made later must not become the one whose
    // numbers the dialogs follow.
    KVXDocument bystander;

    KVXEntryInsertDialog insert(&document);
    KVXEntryNumberDialog renumber(&document);
    // The two dialogs have to behave alike, so one loop checks both. setNumber() and number() are
    // called on the concrete objects, which is why the loop asks which dialog it holds.
    const QList<QDialog *> dialogs { &insert, &renumber };
    for (QDialog *dialog : dialogs) {
        auto *spin = dialog->findChild<QSpinBox *>(QStringLiteral("spinBoxNumber"));
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), maximum);
        if (dialog == &insert)
            insert.setNumber(given);
        else
            renumber.setNumber(given);
        QCOMPARE(spin->value(), shown);
        spin->setValue(typed);
        const QString got = dialog == &insert ? insert.number() : renumber.number();
        QCOMPARE(got, number);
    }

    // The letter travels as a char: 'a' shows as "a" in the letter field, and 0 stands for no
    // letter, as the value 0 does in the field itself.
    insert.setLetter('a');
    QCOMPARE(insert.findChild<QSpinBox *>(QStringLiteral("spinBoxLetter"))->text(),
             QStringLiteral("a"));
    QCOMPARE(insert.letter(), 'a');
    renumber.setLetter('z');
    QCOMPARE(renumber.letter(), 'z');
    renumber.setLetter(0);
    QCOMPARE(renumber.letter(), char(0));
    KvxTest::shown(document.close());
    // A dialog made after the document was closed falls back to 999, also in the rows where the
    // open document allowed 9999 or 99999.
    QCOMPARE(KVXEntryInsertDialog(&document)
                 .findChild<QSpinBox *>(QStringLiteral("spinBoxNumber"))
                 ->maximum(),
             999);
}

// Title, prompt and object names of both dialogs are fixed here. The button checks are shared out:
// OK is tried on one dialog and cancel on the other.
void TstSmallDialogs::numberDialogTexts()
{
    KVXEntryInsertDialog insert(nullptr);
    KVXEntryNumberDialog renumber(nullptr);
    QCOMPARE(insert.windowTitle(), QStringLiteral("Nummer vergeben"));
    QCOMPARE(renumber.windowTitle(), QStringLiteral("Nummer vergeben"));
    QCOMPARE(insert.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Geben Sie die neue Bauberichtsnummer ein"));
    QCOMPARE(renumber.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Vergeben Sie hier eine neue Bauberichtsnummer, sofern gewünscht."));

    const int accepted = runModal(insert, [&insert]() {
        insert.findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
    });
    QCOMPARE(accepted, int(QDialog::Accepted));
    const int rejected = runModal(renumber, [&renumber]() {
        renumber.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    });
    QCOMPARE(rejected, int(QDialog::Rejected));
}

// The prompt wraps in the dialog as it opens; every line of it shows whole.
void TstSmallDialogs::numberDialogPromptsShowWhole()
{
    KVXEntryInsertDialog insert(nullptr);
    KVXEntryNumberDialog renumber(nullptr);
    const QList<QDialog *> dialogs { &insert, &renumber };
    for (QDialog *dialog : dialogs) {
        int needed = -1;
        int shown = -1;
        // The sizes are carried out of the lambda and compared after the run. A check that fails
        // inside it would leave the lambda before reject() and the dialog would stay open.
        runModal(*dialog, [dialog, &needed, &shown]() {
            // Lets pending layout events run first, so that the label has its final width and
            // height when measured.
            QApplication::processEvents();
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("label"));
            // The height the wrapped text needs at the width the label really has; the label must
            // be at least that high.
            needed = label->heightForWidth(label->width());
            shown = label->height();
            dialog->reject();
        });
        QVERIFY2(shown >= needed,
                 qPrintable(QStringLiteral("%1: %2 < %3")
                                .arg(dialog->metaObject()->className())
                                .arg(shown)
                                .arg(needed)));
        // The number of lines depends on the width, so the height check means something only at
        // the width the dialog opens with.
        QCOMPARE(dialog->width(), 399);
    }
}

// The selection is a number from 1 to 5, with 0 for nothing chosen yet. Once something is chosen,
// a number outside that range is ignored: after 2, both 0 and 6 leave it at 2.
void TstSmallDialogs::selectorSelection()
{
    KVXEntrySelectorWidget dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Bautagesberichte auswählen"));
    QCOMPARE(dialog.selection(), 0);
    for (int n = 1; n <= 5; ++n) {
        dialog.setSelection(n);
        QCOMPARE(dialog.selection(), n);
    }
    dialog.setSelection(2);
    dialog.setSelection(0);
    QCOMPARE(dialog.selection(), 2);
    dialog.setSelection(6);
    QCOMPARE(dialog.selection(), 2);

    dialog.setLabelText(QStringLiteral("Welche Berichte drucken?"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(),
             QStringLiteral("Welche Berichte drucken?"));
}

// A text that is not a whole decimal number reads as 0, the empty one included. Leading zeros are
// dropped and do not make the number octal: "007" is 7.
void TstSmallDialogs::selectorNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "12" << 12;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("letters") << "abc" << 0;
    QTest::newRow("decimal") << "1.5" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
}

// The same text goes into both ends of the range, so that each getter is seen to read its own
// field by the same rule.
void TstSmallDialogs::selectorNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    KVXEntrySelectorWidget dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditEntry5From"))->setText(text);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEditEntry5To"))->setText(text);
    QCOMPARE(dialog.numberFrom(), value);
    QCOMPARE(dialog.numberTo(), value);
}

void TstSmallDialogs::selectorResults()
{
    KVXEntrySelectorWidget dialog;
    dialog.setNumberFrom(1);
    dialog.setNumberTo(12);
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("lineEditEntry5From"))->text(),
             QStringLiteral("1"));
    QCOMPARE(dialog.numberTo(), 12);
    dialog.setSelection(4);
    const int accepted = runModal(dialog, [&dialog]() {
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(accepted, int(QDialog::Accepted));
    // The same dialog is opened again. Closing the window counts as a refusal, and the Accepted of
    // the first run does not linger.
    const int rejected = runModal(dialog, [&dialog]() { dialog.close(); });
    QCOMPARE(rejected, int(QDialog::Rejected));
}

// The test class is declared in this .cpp file, so its moc output has to be included at the end;
// without it the slots would have no meta object to be found through.
KVX_TEST_MAIN(TstSmallDialogs, KvxTest::DocumentApp)

#include "tst_smalldialogs.moc"
