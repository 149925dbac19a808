// The suggestion editor dialog driven like a user: which lists it shows and
// in what order, what OK writes (and what it leaves alone), the reset, and
// the question on cancelling.
#include "core/completerstore.h"
#include "core/kvxchangedflag.h"
#include "core/kvxglobals.h"
#include "core/kvxhooks.h"
#include "core/kvxmessage.h"
#include "editor/completereditor.h"
#include "editor/completermodel.h"
#include "tests/common/testmain.h"
#include "tests/common/whenmodal.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Settings group that the expected keys begin with. init() stores 42 under "language", so the
// number here and the one there have to change together.
const QString Language = QStringLiteral("completer_42");

using Snapshot = QMap<QString, QVariant>;

// Every stored key of the suggestion lists with its value.
Snapshot listKeys()
{
    // A fresh QSettings sees what other QSettings objects in this process have written, even if
    // they have not synced yet, so a snapshot can be taken right after the dialog closes.
    QSettings settings;
    Snapshot snapshot;
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        // The prefix keeps "language" and the "Geometries/..." keys out, so a dialog that saves
        // its window geometry does not count as having changed a list.
        if (key.startsWith(QLatin1String("completer_")))
            snapshot.insert(key, settings.value(key));
    }
    return snapshot;
}

// Keys added or changed from `before` to `after`, and keys gone.
QStringList changedKeys(const Snapshot &before, const Snapshot &after)
{
    // Works in two passes, since a walk over `after` finds new and changed keys but cannot meet a
    // key that has disappeared.
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed << it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key();
    }
    // Both maps iterate in key order, but the keys that are gone come behind the others. Sorting
    // lets the tests compare with a plain alphabetical list.
    changed.sort();
    return changed;
}

// Reads a list back straight from the store, without going through the dialog or its model.
// beginReadArray() takes the count from "values/size", and index 0 stands for the key
// "values/1/centry". Records left behind beyond that size do not show up here and need a check of
// their own.
QStringList storedValues(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    QStringList values;
    const int count = settings.beginReadArray(QStringLiteral("values"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        values << settings.value(QStringLiteral("centry")).toString();
    }
    settings.endArray();
    return values;
}

// The helpers find widgets by object name, so renaming one in the dialog means renaming it here
// too. The dialog keeps ownership of what they return.
QTableView *listTable(CompleterEditor &dialog)
{
    return dialog.findChild<QTableView *>(QStringLiteral("tvFields"));
}

QListView *valuesView(CompleterEditor &dialog)
{
    return dialog.findChild<QListView *>(QStringLiteral("lvValues"));
}

QToolButton *tool(CompleterEditor &dialog, const char *name)
{
    return dialog.findChild<QToolButton *>(QString::fromLatin1(name));
}

// Reads the titles from the model the view is showing, top to bottom, so the result also proves
// the order.
QStringList rowTitles(CompleterEditor &dialog)
{
    QStringList titles;
    QAbstractItemModel *model = listTable(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data().toString();
    return titles;
}

// Gives -1 when no row has the title, and the first match if several have it. The callers that go
// on to use the row check for -1 first.
int rowOf(CompleterEditor &dialog, const QString &title)
{
    return rowTitles(dialog).indexOf(title);
}

// Makes the row current as a click would, which is what puts the list's texts into the values
// view. A failed check leaves this helper but not the test that called it.
void chooseRow(CompleterEditor &dialog, const QString &title)
{
    const int row = rowOf(dialog, title);
    QVERIFY2(row >= 0, qPrintable(title));
    listTable(dialog)->setCurrentIndex(listTable(dialog)->model()->index(row, 0));
}

// Sets the check state in column 1 through the model, the way the view's delegate does on a click.
// The model has to accept the change by returning true.
void setListEnabled(CompleterEditor &dialog, const QString &title, bool on)
{
    const int row = rowOf(dialog, title);
    QVERIFY2(row >= 0, qPrintable(title));
    QAbstractItemModel *model = listTable(dialog)->model();
    QVERIFY(
        model->setData(model->index(row, 1), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

// Empty both when no list is chosen and when the chosen list has no texts. Tests that need to tell
// the two apart look at the view's model() as well.
QStringList shownValues(CompleterEditor &dialog)
{
    QStringList values;
    QAbstractItemModel *model = valuesView(dialog)->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        values << model->index(row, 0).data().toString();
    return values;
}

// Runs `act` while the dialog is open and returns the dialog's result code. Each `act` in these
// tests ends with a click on OK or Cancel, which closes the dialog and lets the call return.
int runModal(CompleterEditor &dialog, const std::function<void()> &act)
{
    return KvxTest::execModal(dialog, act, -1);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test slot, so every test starts from the
// same freshly written lists and none depends on what another one stored.
class TstCompleterEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsOrderedByRegisterWithTitles();
    void switchingOneListOffWritesOnlyItsKeys();
    void allOnMarksOnlyListsThatWereOff();
    void editedTextsWrittenOnOk();
    void reorderedTextsKeepTheirOrder();
    void entryButtonsFollowTheList();
    void resetLeavesExactlyBuiltInLists();
    void firstOpeningKeepsCollectedLists();
    void unsavedPopupRemovalIsSeen();
    void cancelAsksFirst();
    void updaterRunsBeforeReadingAndAfterOk();
    void editorTakesLineBreaks();
};

void TstCompleterEditor::initTestCase()
{
    // The position in this list is the register number passed to writeCompleterValues(), counted
    // from 0: 2 is "Störungen", 3 "Bauablauf" and 7 "Geräte und Maschinen". Moving an entry
    // changes the titles and the order the tests expect.
    WjGlobals::entryTabTitles()
        = QStringList { "Bautenstand", "Anwesende", "Störungen",           "Bauablauf",
                        "Vermerke",    "Baustoffe", "Pläne und Dokumente", "Geräte und Maschinen" };
}

// The order matters: the store is emptied, then the language is set, then the built-in lists are
// written under that language. The flag is cleared last, so a flag found set later cannot come
// from this setup.
void TstCompleterEditor::init()
{
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("language"), 42);
    writeDefaultCompleterValues(true);
    completerTextsChanged()->clear();
}

void TstCompleterEditor::cleanup()
{
    // The hooks set by the tests capture local variables by reference. Left in place, a hook would
    // be called in a later test with references to objects that no longer exist. cleanup() also
    // runs after a failed test.
    kvxHooks().updateCompletersInUse = nullptr;
}

void TstCompleterEditor::listsOrderedByRegisterWithTitles()
{
    // The field name contains a slash, which QSettings treats as a group separator. The title
    // expected below shows that the name still has to come back whole.
    writeCompleterValues(2, QStringLiteral("Mängel"), QStringLiteral("Beschreibung/Ort"),
                         { QStringLiteral("Riss") });
    // Register 9 lies past the eight titles, so the row is expected with an empty register title
    // and behind all the others.
    writeCompleterValues(9, QStringLiteral("Fremd"), QStringLiteral("Feld"), {});
    CompleterEditor dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Autovervollständigen bearbeiten"));
    // Nine built-in lists plus the two written above, sorted by register number and not by title:
    // "Störungen" (2) comes before "Vermerke" (4). A list without a field name, such as "Witterung
    // Wind", has no third part in its title.
    QCOMPARE(
        rowTitles(dialog),
        QStringList({ "Bautenstand - Witterung Bewölkung", "Bautenstand - Witterung Niederschlag",
                      "Bautenstand - Witterung Wind", "Anwesende - Zeiterfassung - Personen",
                      "Störungen - Mängel - Beschreibung/Ort",
                      "Vermerke - Baumaßnahmen - Beschreibung", "Baustoffe - Baustoffe - Baustoff",
                      "Baustoffe - Baustoffe - Einheit", "Baustoffe - Baustoffe - Memo",
                      "Baustoffe - Baustoffe - Vorgang", " - Fremd - Feld" }));
    QAbstractItemModel *model = listTable(dialog)->model();
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Feld"));
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Aktiv"));
    QCOMPARE(model->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    // No list has been chosen yet, so there are no texts to show.
    QVERIFY(!valuesView(dialog)->model());
    // The tester runs its consistency checks on the model as soon as it is constructed and reports
    // violations as failures of this test.
    QAbstractItemModelTester tester(dialog.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TstCompleterEditor::switchingOneListOffWritesOnlyItsKeys()
{
    const Snapshot before = listKeys();
    CompleterEditor dialog;
    const int result = runModal(dialog, [&dialog]() {
        // A list only looked at is not written.
        chooseRow(dialog, QStringLiteral("Baustoffe - Baustoffe - Memo"));
        // The one real change. Its title has no field part, and such a list is stored under
        // "simple", as the expected keys show.
        setListEnabled(dialog, QStringLiteral("Bautenstand - Witterung Wind"), false);
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    const Snapshot after = listKeys();
    // Exactly two keys may differ: the switch and the time of the change. The texts of this list
    // and everything belonging to the other lists stay untouched.
    QCOMPARE(changedKeys(before, after),
             QStringList({ Language + "/Witterung Wind/simple/enabled",
                           Language + "/Witterung Wind/simple/updateTime" }));
    QCOMPARE(after.value(Language + "/Witterung Wind/simple/enabled").toBool(), false);
    // A missing value or one in another format parses to an invalid date, so this covers both the
    // presence and the format of the time.
    QVERIFY(
        QDateTime::fromString(
            after.value(Language + "/Witterung Wind/simple/updateTime").toString(), Qt::TextDate)
            .isValid());
    QVERIFY(completerTextsChanged()->isSet());
}

// Two lists are off beforehand. Switching all on must write these two and give no new update time
// to lists that were already on.
void TstCompleterEditor::allOnMarksOnlyListsThatWereOff()
{
    QSettings().setValue(Language + "/Baustoffe/Memo/enabled", false);
    QSettings().setValue(Language + "/Zeiterfassung/Personen/enabled", false);
    const Snapshot before = listKeys();
    CompleterEditor dialog;
    runModal(dialog, [&dialog]() {
        tool(dialog, "tb_allCompletersOn")->click();
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(
        changedKeys(before, listKeys()),
        QStringList({ Language + "/Baustoffe/Memo/enabled", Language + "/Baustoffe/Memo/updateTime",
                      Language + "/Zeiterfassung/Personen/enabled",
                      Language + "/Zeiterfassung/Personen/updateTime" }));

    // A second dialog reads the state just stored and switches everything off, so the loop below
    // must find no enabled key that is still true.
    CompleterEditor off;
    runModal(off, [&off]() {
        tool(off, "tb_allCompletersOff")->click();
        off.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QSettings settings;
    settings.beginGroup(Language);
    for (const QString &key : settings.allKeys()) {
        if (key.endsWith(QLatin1String("/enabled")))
            QVERIFY2(!settings.value(key).toBool(), qPrintable(key));
    }
}

void TstCompleterEditor::editedTextsWrittenOnOk()
{
    const QString group = Language + "/Baustoffe/Einheit";
    CompleterEditor dialog;
    runModal(dialog, [&dialog]() {
        chooseRow(dialog, QStringLiteral("Baustoffe - Baustoffe - Einheit"));
        QCOMPARE(shownValues(dialog), QStringList({ "m", "m²", "m³", "kg", "t" }));
        QAbstractItemModel *values = valuesView(dialog)->model();
        // Starting from m, m², m³, kg, t, row 3 turns "kg" into "Stück". Deleting row 0 then
        // removes "m", which leaves m², m³, Stück, t.
        QVERIFY(values->setData(values->index(3, 0), QStringLiteral("Stück")));
        valuesView(dialog)->setCurrentIndex(values->index(0, 0));
        tool(dialog, "tb_deleteItem")->click();
        // Switching lists and back keeps the edits made so far.
        chooseRow(dialog, QStringLiteral("Baustoffe - Baustoffe - Memo"));
        chooseRow(dialog, QStringLiteral("Baustoffe - Baustoffe - Einheit"));
        QCOMPARE(shownValues(dialog), QStringList({ "m²", "m³", "Stück", "t" }));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(storedValues(group), QStringList({ "m²", "m³", "Stück", "t" }));
    // The list shrank from five to four texts. Array keys count from 1, so record 5 is the old
    // last one and has to be removed, not just hidden by the smaller size.
    QCOMPARE(QSettings().value(group + "/values/size").toInt(), 4);
    QVERIFY(!QSettings().contains(group + "/values/5/centry"));
    // Editing texts must not write the switch. A list without this key counts as enabled.
    QVERIFY(!QSettings().contains(group + "/enabled"));
}

void TstCompleterEditor::reorderedTextsKeepTheirOrder()
{
    const QString group = Language + "/Baustoffe/Vorgang";
    CompleterEditor dialog;
    runModal(dialog, [&dialog]() {
        chooseRow(dialog, QStringLiteral("Baustoffe - Baustoffe - Vorgang"));
        QAbstractItemModel *values = valuesView(dialog)->model();
        // What a drag of the first entry below the last does to the model.
        std::unique_ptr<QMimeData> data(values->mimeData({ values->index(0, 0) }));
        // Dropping at row 3, behind the last of three entries, first gives geliefert, gelagert,
        // eingebaut, geliefert. Removing row 0 afterwards takes away the original. mimeData()
        // hands its object to the caller, hence the unique_ptr.
        QVERIFY(values->dropMimeData(data.get(), Qt::MoveAction, 3, 0, QModelIndex()));
        QVERIFY(values->removeRows(0, 1));
        QCOMPARE(shownValues(dialog), QStringList({ "gelagert", "eingebaut", "geliefert" }));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    QCOMPARE(storedValues(group), QStringList({ "gelagert", "eingebaut", "geliefert" }));
}

// Follows the three tool buttons through the states no list, empty list, one entry, two entries
// and emptied again. Adding needs a chosen list, deleting needs something to delete.
void TstCompleterEditor::entryButtonsFollowTheList()
{
    writeCompleterValues(3, QStringLiteral("Weisungen"), QStringLiteral("Beschreibung"), {});
    CompleterEditor dialog;
    dialog.show();
    QVERIFY(!tool(dialog, "tb_addItem")->isEnabled());
    QVERIFY(!tool(dialog, "tb_deleteItem")->isEnabled());
    QVERIFY(!tool(dialog, "tb_deleteAllItems")->isEnabled());

    chooseRow(dialog, QStringLiteral("Bauablauf - Weisungen - Beschreibung"));
    QVERIFY(tool(dialog, "tb_addItem")->isEnabled());
    QVERIFY(!tool(dialog, "tb_deleteItem")->isEnabled());
    QVERIFY(!tool(dialog, "tb_deleteAllItems")->isEnabled());

    tool(dialog, "tb_addItem")->click();
    // Adding inserts a placeholder text, makes it the current entry and opens its editor at once,
    // which is why a QTextEdit must exist inside the view.
    QCOMPARE(shownValues(dialog), QStringList { QStringLiteral("<Neuer Eintrag>") });
    QCOMPARE(valuesView(dialog)->currentIndex().row(), 0);
    QVERIFY(valuesView(dialog)->findChild<QTextEdit *>());
    QVERIFY(tool(dialog, "tb_deleteItem")->isEnabled());
    QVERIFY(tool(dialog, "tb_deleteAllItems")->isEnabled());

    // A second entry goes right behind the current one.
    valuesView(dialog)->setFocus();
    tool(dialog, "tb_addItem")->click();
    QCOMPARE(shownValues(dialog).size(), 2);
    QCOMPARE(valuesView(dialog)->currentIndex().row(), 1);

    tool(dialog, "tb_deleteAllItems")->click();
    QVERIFY(shownValues(dialog).isEmpty());
    QVERIFY(!tool(dialog, "tb_deleteAllItems")->isEnabled());
}

// Compares the key names after a reset with those init() wrote. The values themselves are not
// compared.
void TstCompleterEditor::resetLeavesExactlyBuiltInLists()
{
    QSettings settings;
    settings.beginGroup(Language);
    QStringList builtIn = settings.allKeys();
    builtIn.sort();
    // The group has to be closed here, because the writes below use full keys that start with
    // Language and would otherwise land in a nested group.
    settings.endGroup();

    // Three kinds of change for the reset to undo: an additional list, a list switched off and a
    // list with other texts.
    writeCompleterValues(2, QStringLiteral("Mängel"), QStringLiteral("Beschreibung"),
                         { QStringLiteral("Riss") });
    settings.setValue(Language + "/Witterung Wind/simple/enabled", false);
    writeCompleterValues(0, QStringLiteral("Witterung Wind"), QString(),
                         { QStringLiteral("Orkan") });

    // Answers the dialog's messages with OK, so no real message box waits for a user.
    KVXMessage::Recorder recorder(QMessageBox::Ok);
    CompleterEditor dialog;
    const int result = runModal(dialog, [&dialog]() {
        chooseRow(dialog, QStringLiteral("Bautenstand - Witterung Wind"));
        tool(dialog, "tb_resetDefaults")->click();
        // The added list is gone and the nine built-in ones remain. The list chosen before the
        // reset is no longer chosen, so the values view has no model and adding is disabled.
        QCOMPARE(rowTitles(dialog).size(), 9);
        QVERIFY(!valuesView(dialog)->model());
        QVERIFY(!tool(dialog, "tb_addItem")->isEnabled());
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(recorder.requests().size(), 2);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Alle Completer zurücksetzen"));
    QCOMPARE(recorder.requests().first().text,
             QStringLiteral("Alle Completer werden auf den Auslieferungszustand zurückgesetzt.\n"
                            "Alle eingegebenen Textvorschläge werden dabei gelöscht!"));

    // Cancelling afterwards does not undo the reset.
    settings.beginGroup(Language);
    QStringList after = settings.allKeys();
    after.sort();
    QCOMPARE(after, builtIn);
}

void TstCompleterEditor::firstOpeningKeepsCollectedLists()
{
    writeCompleterValues(2, QStringLiteral("Mängel"), QStringLiteral("Beschreibung"),
                         { QStringLiteral("Riss") });
    // A missing version key is what makes this a first opening. init() empties the store, so the
    // check guards the precondition of the test.
    QVERIFY(!QSettings().contains(QStringLiteral("Geometries/CompleterEditor/Version")));
    const Snapshot before = listKeys();
    {
        // The block destroys the dialog before the store is read below, so whatever it writes up
        // to its destruction is part of the comparison.
        KVXMessage::Recorder recorder(QMessageBox::Ok);
        CompleterEditor dialog;
        QVERIFY(rowTitles(dialog).contains(QStringLiteral("Störungen - Mängel - Beschreibung")));
        runModal(dialog, [&dialog]() {
            dialog.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
        });
    }
    QCOMPARE(listKeys(), before);
    // The opening does leave its version and geometry behind. Both lie outside the "completer_"
    // keys, so the comparison above does not see them.
    QCOMPARE(QSettings().value(QStringLiteral("Geometries/CompleterEditor/Version")).toInt(), 3);
    QVERIFY(!QSettings()
                 .value(QStringLiteral("Geometries/CompleterEditor/Geometry"))
                 .toByteArray()
                 .isEmpty());
}

void TstCompleterEditor::unsavedPopupRemovalIsSeen()
{
    // A completer in use with a removal not yet stored; the main window's
    // updater reloads every completer from the store, as it does.
    auto field = std::make_unique<KVXCompleterLineEdit>();
    field->setCompleterInfo(0, QStringLiteral("Witterung Wind"), 14, QString(), 5);
    field->initCompleter();
    field->show();
    KVXCompleter *completer = field->completer();
    // An empty prefix matches every text, so the popup offers the whole list and its row 0 is the
    // first stored text.
    completer->setCompletionPrefix(QString());
    completer->complete();
    completer->popup()->setCurrentIndex(completer->completionModel()->index(0, 0));
    QTest::keyClick(completer->popup(), Qt::Key_Delete);
    completer->popup()->hide();
    // The store still holds all four texts: the removal exists in the completer alone, which is
    // the state this test needs.
    QCOMPARE(storedValues(Language + "/Witterung Wind/simple").size(), 4);

    // The removal has to be stored before the reload reads the list, otherwise the fourth text
    // would come back. `field` is declared before the dialog and therefore outlives it.
    kvxHooks().updateCompletersInUse = [&field]() { field->completer()->reload(); };
    CompleterEditor dialog;
    chooseRow(dialog, QStringLiteral("Bautenstand - Witterung Wind"));
    QCOMPARE(shownValues(dialog), QStringList({ "windig", "böig", "stürmisch" }));
    QCOMPARE(field->completer()->fullTexts(), QStringList({ "windig", "böig", "stürmisch" }));
}

void TstCompleterEditor::cancelAsksFirst()
{
    KVXMessage::Recorder recorder;
    // The first two questions are answered with Abort, and once the queue is used up the set
    // answer OK applies. That makes three attempts to leave: Cancel, closing the window, then
    // Cancel again, which succeeds.
    recorder.queueAnswer(QMessageBox::Abort);
    recorder.queueAnswer(QMessageBox::Abort);
    recorder.setAnswer(QMessageBox::Ok);
    const Snapshot before = listKeys();
    CompleterEditor dialog;
    const int result = runModal(dialog, [&dialog]() {
        setListEnabled(dialog, QStringLiteral("Bautenstand - Witterung Wind"), false);
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
        QVERIFY(dialog.isVisible());
        // Closing the window must ask the same question as the Cancel button, and Abort must keep
        // the dialog open.
        dialog.close();
        QVERIFY(dialog.isVisible());
        // The changes are still there.
        QCOMPARE(listTable(dialog)
                     ->model()
                     ->index(rowOf(dialog, "Bautenstand - Witterung Wind"), 1)
                     .data(Qt::CheckStateRole)
                     .toInt(),
                 int(Qt::Unchecked));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(recorder.requests().size(), 3);
    QCOMPARE(recorder.requests().first().title, QStringLiteral("Änderungen verwerfen"));
    QCOMPARE(recorder.requests().first().text,
             QStringLiteral("Sollen die Änderungen verworfen werden?"));
    QCOMPARE(recorder.requests().first().buttons,
             QMessageBox::StandardButtons(QMessageBox::Ok | QMessageBox::Abort));
    QCOMPARE(listKeys(), before);
}

void TstCompleterEditor::updaterRunsBeforeReadingAndAfterOk()
{
    QStringList calls;
    kvxHooks().updateCompletersInUse = [&calls]() {
        // Stands for a list in use whose record the main window completes.
        calls << QStringLiteral("update");
        writeCompleterValues(7, QStringLiteral("Geräte und Maschinen"), QStringLiteral("Gerät"),
                             { QStringLiteral("Bagger") });
    };
    CompleterEditor dialog;
    // Constructing the dialog has already called the hook once. The list the hook writes appears
    // among the titles, so the call must come before the lists are read.
    QCOMPARE(calls.size(), 1);
    QVERIFY(rowTitles(dialog).contains(
        QStringLiteral("Geräte und Maschinen - Geräte und Maschinen - Gerät")));
    runModal(dialog, [&dialog]() {
        dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOk"))->click();
    });
    // OK brings the second call, through which completers in use can take over what was just
    // stored.
    QCOMPARE(calls.size(), 2);
}

void TstCompleterEditor::editorTakesLineBreaks()
{
    CompleterEditor dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    chooseRow(dialog, QStringLiteral("Baustoffe - Baustoffe - Memo"));
    QListView *view = valuesView(dialog);
    const QModelIndex first = view->model()->index(0, 0);
    view->setCurrentIndex(first);
    view->edit(first);
    auto *editor = view->findChild<QTextEdit *>();
    QVERIFY(editor);
    // The editor opens with the whole text selected, so typing right away would replace it.
    QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("Lieferschein-Nr.:"));
    QVERIFY(editor->height() >= 24);
    // End drops the selection and puts the cursor behind the text. Without it, Return would
    // overwrite the selected text.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("4711"));
    // Return has to insert a line break here and not finish the edit, so the editor must still be
    // open after the typing.
    QVERIFY(editor->isVisible());
    // Calls the delegate directly, which writes the text to the model without depending on a focus
    // change or a key to end the edit.
    view->itemDelegate()->setModelData(editor, view->model(), first);
    QCOMPARE(first.data().toString(), QStringLiteral("Lieferschein-Nr.:\n4711"));
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
KVX_TEST_MAIN(TstCompleterEditor, KvxTest::Names)

#include "tst_completereditor.moc"
