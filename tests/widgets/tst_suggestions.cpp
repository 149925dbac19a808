// Stored suggestion lists and the fields that offer them: the settings
// layout every reader relies on, the built-in lists, how typed texts become
// suggestions, and what the popup offers while typing.
#include "core/completerstore.h"
#include "core/kvxchangedflag.h"
#include "core/kvxdocumentmodified.h"
#include "core/kvxglobals.h"
#include "tests/common/testmain.h"
#include "widgets/kvxcompleter.h"
#include "widgets/kvxcompleterlineedit.h"
#include "widgets/kvxcompletertextedit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// The group that goes with the value 42 which init() stores under "language". Tests that read or
// write the settings directly put it before the table and field names.
const QString Language = QStringLiteral("completer_42");

// Reads the array through a QSettings of its own, so a test sees what has been stored and not what
// a completer still holds in memory. The group is a full path from the root, such as
// completer_42/Witterung Wind/simple. A group without the array gives an empty list.
QStringList storedValues(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    QStringList values;
    // The count comes from the array's "size" key. Entries beyond it would not show up here,
    // though storedEntryCount() would count them.
    const int count = settings.beginReadArray(QStringLiteral("values"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        values << settings.value(QStringLiteral("centry")).toString();
    }
    settings.endArray();
    return values;
}

// Goes through the completion model and not the source model, so it gives only the rows that match
// the current prefix, in popup order. The popup need not be visible.
QStringList popupTexts(QCompleter *completer)
{
    QStringList texts;
    QAbstractItemModel *model = completer->completionModel();
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data().toString();
    return texts;
}

// Counts the "centry" keys of every list in every language. Each array entry has a key of its own,
// such as values/1/centry, so one key stands for one text, whatever the "size" of its array says.
int storedEntryCount()
{
    int count = 0;
    const QStringList keys = QSettings().allKeys();
    for (const QString &key : keys)
        count += key.endsWith(QLatin1String("/centry")) ? 1 : 0;
    return count;
}

} // namespace

// QtTest runs the private slots in the order of their declaration and pairs a slot ending in
// "_data" with the one of the same name. The tests do not build on each other, because init()
// empties the settings before each function and before each data row.
class TstSuggestions : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void groupNamesEscaped_data();
    void groupNamesEscaped();
    void slashInNamesKeepsOneList();
    void freshStoreHoldsBuiltInLists();
    void builtInListsWrittenOncePerLanguage();
    void builtInListsGoInBesideStoredOnes_data();
    void builtInListsGoInBesideStoredOnes();
    void resetLeavesExactlyBuiltIns();

    void displayText_data();
    void displayText();
    void appendEntry_data();
    void appendEntry();
    void saveWritesWholeRecord();
    void loadSkipsBlankTexts();
    void sameDisplayTextChoosesFirst();
    void deleteInPopupRemovesAndStoresLater();

    void weatherFieldOffersBuiltInWord();
    void controlEListsAllOnEmptyField();
    void endOfWordAndKeypadClosePopup();
    void exactOnlyMatchClosesPopup();
    void lineEditChoosesFullTextAndStoresOnLeaving();
    void switchedOffListGivesNoCompleter();
    void textEditInsertsIntoParagraph();
    void textEditStoresTextOnFocusLoss();
    void textEditLeavesOldListWhenGivenNew();
    void popupKeys_data();
    void popupKeys();
    void textEditOffersAgainAfterLongText();
};

void TstSuggestions::init()
{
    // The language has to be set after clear(), which would remove it again.
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("language"), 42);
    // Both marks are reached through free functions and not through this object. One left set by
    // an earlier test would let a later check for "is set" pass although nothing had happened.
    completerTextsChanged()->clear();
    clearDocumentModified();
}

void TstSuggestions::groupNamesEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Baustoffe";
    QTest::newRow("slash") << "Wände/Decken";
    QTest::newRow("backslash") << "Höhe\\Breite";
    // A name that already contains "%2F" has to come back as it was and not with a slash in its
    // place.
    QTest::newRow("percent") << "Anteil %2F";
    QTest::newRow("all three") << "a/b\\c%d";
}

void TstSuggestions::groupNamesEscaped()
{
    QFETCH(QString, name);
    const QString group = completerGroupName(name);
    // QSettings takes a slash as the step into a subgroup and does not keep a backslash apart from
    // it on every platform, so neither may appear in a group name.
    QVERIFY(!group.contains(QLatin1Char('/')));
    QVERIFY(!group.contains(QLatin1Char('\\')));
    QCOMPARE(completerGroupTitle(group), name);
    // Only the row "plain" gets as far as this comparison. Tests that spell out a path such as
    // Baustoffe/Einheit rely on such names being stored unchanged.
    if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char('%')))
        QCOMPARE(group, name);
}

void TstSuggestions::slashInNamesKeepsOneList()
{
    writeDefaultCompleterValues(true);
    writeCompleterValues(3, QStringLiteral("Wände/Decken"), QStringLiteral("Höhe\\Breite"),
                         { QStringLiteral("2,50 m") });
    QVERIFY(completerTextsChanged()->isSet());

    QSettings settings;
    settings.beginGroup(Language);
    // An unescaped name would have made a group "Wände" with a subgroup "Decken", and a reader
    // going by child groups would find the wrong table.
    QVERIFY(settings.childGroups().contains(completerGroupName(QStringLiteral("Wände/Decken"))));
    QVERIFY(!settings.childGroups().contains(QStringLiteral("Wände")));

    KVXCompleter completer(0, QStringLiteral("Wände/Decken"), 10, QStringLiteral("Höhe\\Breite"), 2,
                           nullptr);
    QCOMPARE(completer.fullTexts(), QStringList { QStringLiteral("2,50 m") });
    // The list was written with 3, the completer was made with 0 in the same place. The stored
    // number wins.
    QCOMPARE(completer.regIdx(), 3);
}

void TstSuggestions::freshStoreHoldsBuiltInLists()
{
    // Nothing has been written before this line, so the lists checked below are there because a
    // completer was constructed on empty settings.
    KVXCompleter completer(0, QStringLiteral("Witterung Bewölkung"), 14, QString(), 3, nullptr);
    QCOMPARE(storedEntryCount(), 48);
    QCOMPARE(QSettings().value(QStringLiteral("init")).toInt(), 1);
    // An empty field name stands for the field "simple", which is also the group name in the
    // settings.
    QCOMPARE(completer.field(), QStringLiteral("simple"));
    QCOMPARE(completer.fullTexts(),
             QStringList({ "wolkenlos", "heiter", "wolkig", "stark bewölkt", "bedeckt" }));
    QVERIFY(completer.isEnabled());

    QSettings settings;
    settings.beginGroup(Language);
    QCOMPARE(settings.childGroups().size(), 6);
    // storedValues() opens its own QSettings at the root, so it needs the full path even though a
    // group is open on the object above.
    QCOMPARE(storedValues(Language + QStringLiteral("/Baustoffe/Baustoff")).first(),
             QStringLiteral("Beispiel \"Beton\":"));
    QCOMPARE(storedValues(Language + QStringLiteral("/Baustoffe/Einheit")),
             QStringList({ "m", "m²", "m³", "kg", "t" }));
    // The blank after the comma is part of the stored text, so built-in texts must be written
    // without trimming.
    QCOMPARE(storedValues(Language + QStringLiteral("/Baumaßnahmen/Beschreibung")).at(5),
             QStringLiteral("Frischbetonuntersuchung..., "));
    QCOMPARE(settings.value(QStringLiteral("Zeiterfassung/Personen/regIdx")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("Baumaßnahmen/Beschreibung/regIdx")).toInt(), 4);
    QCOMPARE(settings.value(QStringLiteral("Witterung Wind/simple/regIdx")).toInt(), 0);
}

void TstSuggestions::builtInListsWrittenOncePerLanguage()
{
    writeDefaultCompleterValues(true);
    // Replaces the four built-in wind texts by one. If constructing the completer wrote the
    // built-in lists again, "Orkan" would be lost.
    writeCompleterValues(0, QStringLiteral("Witterung Wind"), QString(),
                         { QStringLiteral("Orkan") });
    KVXCompleter wind(0, QStringLiteral("Witterung Wind"), 14, QString(), 5, nullptr);
    QCOMPARE(wind.fullTexts(), QStringList { QStringLiteral("Orkan") });

    // Another language gets its own built-in lists; the first stays.
    QSettings().setValue(QStringLiteral("language"), 31);
    KVXCompleter english(0, QStringLiteral("Witterung Wind"), 14, QString(), 5, nullptr);
    // Four texts and not one show that this completer reads the list of language 31 and not the
    // changed one of language 42.
    QCOMPARE(english.fullTexts().size(), 4);
    QCOMPARE(storedValues(Language + QStringLiteral("/Witterung Wind/simple")),
             QStringList { QStringLiteral("Orkan") });
}

void TstSuggestions::builtInListsGoInBesideStoredOnes_data()
{
    QTest::addColumn<QString>("stored"); // table/field of the list stored first
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("builtInEntries"); // of the 48, those not replaced
    // The third column is 48 less the built-in texts of the list that was stored first. The units
    // have five, so 48 - 5 = 43. A list with no built-in counterpart takes nothing away, and the
    // wind list has four, so 48 - 4 = 44.
    QTest::newRow("the units alone (a new document's harness run)")
        << "Baustoffe/Einheit" << QStringList { "Stk" } << 43;
    QTest::newRow("a list of the user's own")
        << "Mängel/Beschreibung" << QStringList { "Riss in der Wand" } << 48;
    QTest::newRow("a built-in weather list, emptied")
        << "Witterung Wind/simple" << QStringList {} << 44;
}

// A language's group that holds some lists already gets each built-in list
// it lacks, and every stored list stays as it was.
void TstSuggestions::builtInListsGoInBesideStoredOnes()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, texts);
    QFETCH(int, builtInEntries);
    // Splits at the first slash: "Baustoffe/Einheit" gives the table "Baustoffe" and the field
    // "Einheit".
    const QString table = stored.section(QLatin1Char('/'), 0, 0);
    const QString field = stored.section(QLatin1Char('/'), 1);
    // The group name "simple" is turned back into the empty field name that callers pass for it.
    writeCompleterValues(5, table, field == QLatin1String("simple") ? QString() : field, texts);
    // QSettings knows a group only by the keys in it. This key makes sure that the emptied list
    // exists as a stored one, so that it must not be filled again.
    if (texts.isEmpty()) {
        QSettings settings;
        settings.setValue(Language + QLatin1Char('/') + stored + QStringLiteral("/enabled"), true);
    }
    // The completer is for a list other than the stored one. Constructing it has to add all the
    // missing lists, not just its own.
    KVXCompleter weather(0, QStringLiteral("Witterung Bewölkung"), 14, QString(), 3, nullptr);
    QCOMPARE(weather.fullTexts(),
             QStringList({ "wolkenlos", "heiter", "wolkig", "stark bewölkt", "bedeckt" }));
    QCOMPARE(storedValues(Language + QLatin1Char('/') + stored), texts);
    QCOMPARE(storedValues(Language + QStringLiteral("/Zeiterfassung/Personen")).size(), 6);
    // For the units this is 43 + 1 = 44 texts, for the user's own list 48 + 1 = 49, and for the
    // emptied list 44 + 0.
    QCOMPARE(storedEntryCount(), builtInEntries + texts.size());
    QCOMPARE(QSettings().value(QStringLiteral("init")).toInt(), 1);
}

void TstSuggestions::resetLeavesExactlyBuiltIns()
{
    writeDefaultCompleterValues(true);
    QSettings settings;
    // The group is closed again inside the lambda, because the same object opens it once more
    // below and groups nest. Sorting makes the two key lists comparable.
    const QStringList builtIn = [&settings]() {
        settings.beginGroup(Language);
        QStringList keys = settings.allKeys();
        settings.endGroup();
        keys.sort();
        return keys;
    }();
    {
        // The inner block destroys both completers before the reset. A completer can store its
        // list when it is destroyed, as saveWritesWholeRecord() shows, and that must not come
        // after the reset.
        KVXCompleter extra(2, QStringLiteral("Mängel"), 3, QStringLiteral("Beschreibung"), 4,
                           nullptr);
        extra.appendEntry(QStringLiteral("Riss in der Wand"));
        KVXCompleter wind(0, QStringLiteral("Witterung Wind"), 14, QString(), 5, nullptr);
        wind.appendEntry(QStringLiteral("Orkan"));
    }
    // With false the call goes back to the built-in state: the added list "Mängel" has to
    // disappear, and so does the fifth wind text.
    writeDefaultCompleterValues(false);
    settings.beginGroup(Language);
    QStringList after = settings.allKeys();
    after.sort();
    // Compares key names, not values. A leftover list or a fifth entry would show up as additional
    // keys.
    QCOMPARE(after, builtIn);
    QCOMPARE(storedEntryCount(), 48);
}

void TstSuggestions::displayText_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("display");
    QTest::newRow("plain") << "heiter"
                           << "heiter";
    // Either kind of line break becomes " | ", so three lines give one line with two separators.
    QTest::newRow("line breaks") << "Zeile 1\nZeile 2\r\nZeile 3"
                                 << "Zeile 1 | Zeile 2 | Zeile 3";
    QTest::newRow("white space folded") << "  a \t  b  "
                                        << "a b";
    // A text of 59 characters stays whole, while one of 75 loses its last 15 with no mark in their
    // place.
    QTest::newRow("59 kept") << QString(59, QLatin1Char('x')) << QString(59, QLatin1Char('x'));
    QTest::newRow("75 cut to 60") << QString(75, QLatin1Char('y')) << QString(60, QLatin1Char('y'));
}

void TstSuggestions::displayText()
{
    QFETCH(QString, full);
    QFETCH(QString, display);
    QCOMPARE(KVXCompleter::displayText(full), display);
}

void TstSuggestions::appendEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored");

    // The built-in list that the completer in appendEntry() starts with. It has to keep the same
    // texts in the same order.
    const QStringList start { QStringLiteral("wolkenlos"), QStringLiteral("heiter"),
                              QStringLiteral("wolkig"), QStringLiteral("stark bewölkt"),
                              QStringLiteral("bedeckt") };
    // Texts are compared with their case, so "Heiter" is new beside "heiter", although the popup
    // ignores case when matching. White space around the text is removed before storing, line
    // breaks inside it are kept.
    QTest::newRow("same text not added") << "heiter" << start;
    QTest::newRow("other case added") << "Heiter" << (start + QStringList { "Heiter" });
    QTest::newRow("trimmed") << "  diesig \n" << (start + QStringList { "diesig" });
    QTest::newRow("blank not stored") << " \n \t" << start;
    QTest::newRow("line breaks kept")
        << "erst Sonne,\ndann Regen" << (start + QStringList { "erst Sonne,\ndann Regen" });
}

void TstSuggestions::appendEntry()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    const QString group = Language + QStringLiteral("/Witterung Bewölkung/simple");

    KVXCompleter completer(0, QStringLiteral("Witterung Bewölkung"), 14, QString(), 3, nullptr);
    // The constructor has just written the built-in lists to empty settings, so the mark is
    // cleared after it. The spy comes last and therefore counts only what appendEntry() reports.
    completerTextsChanged()->clear();
    QSignalSpy told(completerTextsChanged(), &KVXChangedFlag::changed);
    completer.appendEntry(typed);
    QCOMPARE(completer.fullTexts(), stored);
    // A new text is stored at once, with the list's whole record.
    QCOMPARE(storedValues(group), stored);
    // The list starts with five texts, so a longer expected list means that this row adds one.
    const bool added = stored.size() > 5;
    QCOMPARE(completerTextsChanged()->isSet(), added);
    // Whoever follows the texts hears of a new one once, of an unchanged list never.
    QCOMPARE(told.size(), added ? 1 : 0);
    QCOMPARE(completer.isModified(), added);
    if (added) {
        QSettings settings;
        settings.beginGroup(group);
        QCOMPARE(settings.value(QStringLiteral("columnID")).toInt(), 3);
        QCOMPARE(settings.value(QStringLiteral("enabled")).toBool(), true);
        // The table's number lies one level above the list, beside its fields, while columnID
        // belongs to the list itself.
        QCOMPARE(
            QSettings().value(Language + QStringLiteral("/Witterung Bewölkung/tableID")).toInt(),
            14);
        // No prefix is set, so the popup model has all texts and the new one is its last row. It
        // shows the display form: "erst Sonne,\ndann Regen" appears as "erst Sonne, | dann Regen".
        QCOMPARE(popupTexts(&completer).last(), KVXCompleter::displayText(stored.last()));
    }
}

void TstSuggestions::saveWritesWholeRecord()
{
    const QString group = Language + QStringLiteral("/Mängel/Beschreibung");
    writeDefaultCompleterValues(true);
    // This call writes the texts but no table or column number, which is why both hasStored checks
    // below start out false.
    writeCompleterValues(2, QStringLiteral("Mängel"), QStringLiteral("Beschreibung"),
                         { "1", "2", "3", "4", "5", "6", "7", "8" });
    {
        QLineEdit host;
        KVXCompleter completer(2, QStringLiteral("Mängel"), 3, QStringLiteral("Beschreibung"), 4,
                               &host);
        completer.setWidget(&host);
        QVERIFY(!completer.hasStoredTable());
        QVERIFY(!completer.hasStoredColumn());
        QCOMPARE(completer.fullTexts().size(), 8);
        for (int i = 0; i < 3; ++i) {
            // Each deletion moves the remaining rows up, so taking row 0 three times removes "1",
            // "2" and "3".
            completer.popup()->setCurrentIndex(completer.completionModel()->index(0, 0));
            QTest::keyClick(completer.popup(), Qt::Key_Delete);
        }
        // Deleting changes only the completer's own list. The settings keep all eight texts until
        // the completer is destroyed at the end of this block.
        QCOMPARE(storedValues(group).size(), 8);
    }
    QCOMPARE(storedValues(group), QStringList({ "4", "5", "6", "7", "8" }));
    // Readers take the number of texts from this key. Left at 8, it would send them past the five
    // that remain.
    QCOMPARE(QSettings().value(group + QStringLiteral("/values/size")).toInt(), 5);

    KVXCompleter again(2, QStringLiteral("Mängel"), 3, QStringLiteral("Beschreibung"), 4, nullptr);
    // Storing the shortened list also wrote the two numbers that were absent before, so a
    // completer made afterwards finds them.
    QVERIFY(again.hasStoredTable());
    QVERIFY(again.hasStoredColumn());
}

void TstSuggestions::loadSkipsBlankTexts()
{
    writeDefaultCompleterValues(true);
    writeCompleterValues(
        6, QStringLiteral("Übergaben"), QString(),
        { QStringLiteral("Plan A"), QStringLiteral("  "), QString(), QStringLiteral(" Plan B ") });
    KVXCompleter completer(6, QStringLiteral("Übergaben"), 12, QString(), 1, nullptr);
    // Texts that are empty or only white space are dropped on loading. The blanks around "Plan B"
    // stay, because loading does not trim as appendEntry() does.
    QCOMPARE(completer.fullTexts(), QStringList({ "Plan A", " Plan B " }));
}

void TstSuggestions::sameDisplayTextChoosesFirst()
{
    writeDefaultCompleterValues(true);
    // Two different texts with one display form: the line break of the first is shown as the " | "
    // that the second really contains.
    writeCompleterValues(2, QStringLiteral("Mängel"), QString(),
                         { QStringLiteral("Riss\nWand"), QStringLiteral("Riss | Wand") });
    KVXCompleter completer(2, QStringLiteral("Mängel"), 3, QString(), 1, nullptr);
    QCOMPARE(completer.displayTexts(), QStringList({ "Riss | Wand", "Riss | Wand" }));
    // The popup hands over only the display text, so the full text is looked up by it and the
    // first match counts. A text that is not in the list comes back unchanged.
    QCOMPARE(completer.fullText(QStringLiteral("Riss | Wand")), QStringLiteral("Riss\nWand"));
    QCOMPARE(completer.fullText(QStringLiteral("unbekannt")), QStringLiteral("unbekannt"));
}

void TstSuggestions::deleteInPopupRemovesAndStoresLater()
{
    const QString group = Language + QStringLiteral("/Witterung Wind/simple");
    // Held by a pointer so that the field can be destroyed in the middle of the test, before the
    // settings are read for the last time.
    auto field = std::make_unique<KVXCompleterLineEdit>();
    field->setCompleterInfo(0, QStringLiteral("Witterung Wind"), 14, QString(), 5);
    field->initCompleter();
    field->show();
    KVXCompleter *completer = field->completer();
    QVERIFY(completer);

    // An empty prefix matches every text, so row 3 of the completion model is the fourth and last
    // text of the list.
    completer->setCompletionPrefix(QString());
    completer->complete();
    QAbstractItemView *popup = completer->popup();
    popup->setCurrentIndex(completer->completionModel()->index(3, 0));
    QTest::keyClick(popup, Qt::Key_Delete);
    QCOMPARE(completer->fullTexts(), QStringList({ "windstill", "windig", "böig" }));
    QCOMPARE(popupTexts(completer), QStringList({ "windstill", "windig", "böig" }));
    // The last entry went; the highlight moves to the one before it.
    QCOMPARE(popup->currentIndex().row(), 2);
    // The settings still hold four texts. The shortened list is written when the field goes,
    // below.
    QCOMPARE(storedValues(group).size(), 4);

    field.reset();
    QCOMPARE(storedValues(group), QStringList({ "windstill", "windig", "böig" }));
}

void TstSuggestions::weatherFieldOffersBuiltInWord()
{
    KVXCompleterLineEdit field;
    field.setCompleterInfo(0, QStringLiteral("Witterung Bewölkung"), 14, QString(), 3);
    field.initCompleter();
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setFocus();
    QTest::keyClicks(&field, QStringLiteral("hei"));
    QVERIFY(field.completer()->popup()->isVisible());
    QCOMPARE(popupTexts(field.completer()), QStringList { QStringLiteral("heiter") });

    // Matching ignores case: "W" offers both "w" words.
    field.clear();
    field.completer()->popup()->hide();
    QTest::keyClicks(&field, QStringLiteral("W"));
    // "stark bewölkt" has a "w" too, but not at its beginning, so it is not offered.
    QCOMPARE(popupTexts(field.completer()), QStringList({ "wolkenlos", "wolkig" }));
}

void TstSuggestions::controlEListsAllOnEmptyField()
{
    KVXCompleterLineEdit field;
    field.setCompleterInfo(0, QStringLiteral("Witterung Niederschlag"), 14, QString(), 4);
    field.initCompleter();
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // The shortcut has to work with nothing typed: the empty prefix lists all eight texts, and the
    // key itself leaves no character in the field.
    QTest::keyClick(&field, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(field.text(), QString());
    QVERIFY(field.completer()->popup()->isVisible());
    QCOMPARE(popupTexts(field.completer()).size(), 8);

    // The same in a multi-line field.
    writeDefaultCompleterValues(true);
    KVXCompleterTextEdit text;
    // The multi-line field is handed a finished completer, while the line field builds its own
    // from setCompleterInfo() and initCompleter(). The field is the completer's parent and so
    // destroys it.
    text.setCompleter(
        new KVXCompleter(5, QStringLiteral("Baustoffe"), 11, QStringLiteral("Vorgang"), 3, &text));
    text.show();
    QVERIFY(QTest::qWaitForWindowExposed(&text));
    QTest::keyClick(&text, Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(text.toPlainText(), QString());
    QVERIFY(text.completer()->popup()->isVisible());
    QCOMPARE(popupTexts(text.completer()), QStringList({ "geliefert", "gelagert", "eingebaut" }));
}

void TstSuggestions::endOfWordAndKeypadClosePopup()
{
    KVXCompleterLineEdit field;
    field.setCompleterInfo(0, QStringLiteral("Witterung Wind"), 14, QString(), 5);
    field.initCompleter();
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QTest::keyClicks(&field, QStringLiteral("wi"));
    QVERIFY(field.completer()->popup()->isVisible());
    QTest::keyClick(&field, Qt::Key_Comma, Qt::NoModifier);
    QVERIFY(!field.completer()->popup()->isVisible());

    // Takes the comma away again. The text is "wi", and the "n" that follows makes it "win", which
    // still begins two of the wind texts.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClicks(&field, QStringLiteral("n"));
    QVERIFY(field.completer()->popup()->isVisible());
    // A digit from the keypad closes the popup but is still typed, which gives "win1".
    QTest::keyClick(&field, Qt::Key_1, Qt::KeypadModifier);
    QVERIFY(!field.completer()->popup()->isVisible());
    QCOMPARE(field.text(), QStringLiteral("win1"));
}

void TstSuggestions::exactOnlyMatchClosesPopup()
{
    KVXCompleterLineEdit field;
    field.setCompleterInfo(0, QStringLiteral("Witterung Bewölkung"), 14, QString(), 3);
    field.initCompleter();
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    // "heite" has one match, the longer "heiter", so there is still something to offer. With the
    // "r" the text equals its only match and the popup closes.
    QTest::keyClicks(&field, QStringLiteral("heite"));
    QVERIFY(field.completer()->popup()->isVisible());
    QTest::keyClicks(&field, QStringLiteral("r"));
    QVERIFY(!field.completer()->popup()->isVisible());
}

void TstSuggestions::lineEditChoosesFullTextAndStoresOnLeaving()
{
    writeDefaultCompleterValues(true);
    const QString full = QStringLiteral("Lieferung\nzweite Zeile");
    writeCompleterValues(6, QStringLiteral("Übergaben"), QStringLiteral("Bemerkung"), { full });

    QWidget window;
    auto *field = new KVXCompleterLineEdit(&window);
    // A second widget gives the Tab key somewhere to move the focus to. Without it the field would
    // not be left.
    auto *next = new QLineEdit(&window);
    next->move(0, 40);
    field->setCompleterInfo(6, QStringLiteral("Übergaben"), 12, QStringLiteral("Bemerkung"), 2);
    field->initCompleter();
    window.show();
    // Widgets get the keyboard focus only in an active window, and both the tool button and the
    // storing below depend on focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QVERIFY(field->toolButton()->isVisible());

    // The one-line field takes the first line of a text of two.
    field->setText(QStringLiteral("Lie"));
    // Takes the display text, as the popup gives it, and finds the full text with its line break
    // from it.
    field->insertCompletion(QStringLiteral("Lieferung | zweite Zeile"));
    QCOMPARE(field->text(), QStringLiteral("Lieferung"));
    // init() cleared this mark, so it was set within this test.
    QVERIFY(KVXDocumentModified::isMarked());

    field->setText(QStringLiteral("Plan B übergeben"));
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(!field->hasFocus());
    QVERIFY(!field->toolButton()->isVisible());
    // The text is stored when the field is left, and only as it stands then. The "Lieferung" that
    // was in the field for a while is therefore not in the list.
    QCOMPARE(storedValues(Language + QStringLiteral("/Übergaben/Bemerkung")),
             QStringList({ full, QStringLiteral("Plan B übergeben") }));
}

void TstSuggestions::switchedOffListGivesNoCompleter()
{
    writeDefaultCompleterValues(true);
    // Has to come before initCompleter(), which looks at this key to decide whether the field gets
    // a completer.
    QSettings().setValue(Language + QStringLiteral("/Witterung Wind/simple/enabled"), false);
    KVXCompleterLineEdit field;
    field.setCompleterInfo(0, QStringLiteral("Witterung Wind"), 14, QString(), 5);
    field.initCompleter();
    QVERIFY(!field.completer());
    field.show();
    // Without a completer the shortcut and the typing have to pass through the field's key
    // handling, leaving just "wi" in the text.
    QTest::keyClick(&field, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClicks(&field, QStringLiteral("wi"));
    QCOMPARE(field.text(), QStringLiteral("wi"));
    // Nothing is compared afterwards. The call only has to return although there is no completer
    // to open.
    field.on_toolButtonCompleter_clicked();

    // Switched on again, the next initCompleter gives it back.
    QSettings().setValue(Language + QStringLiteral("/Witterung Wind/simple/enabled"), true);
    field.initCompleter();
    QVERIFY(field.completer());

    // A field without list information never gets one.
    KVXCompleterLineEdit plain;
    plain.initCompleter();
    QVERIFY(!plain.completer());
}

void TstSuggestions::textEditInsertsIntoParagraph()
{
    writeDefaultCompleterValues(true);
    writeCompleterValues(4, QStringLiteral("Baumaßnahmen"), QStringLiteral("Beschreibung"),
                         { QStringLiteral("Beton einbringen\nTemperatur 12 °C") });
    KVXCompleterTextEdit field;
    field.setCompleter(new KVXCompleter(4, QStringLiteral("Baumaßnahmen"), 10,
                                        QStringLiteral("Beschreibung"), 3, &field));
    field.setPlainText(QStringLiteral("Erste Zeile\nBet rest"));
    QTextCursor cursor = field.textCursor();
    cursor.movePosition(QTextCursor::End);
    // " rest" has five characters, so five steps back from the end put the cursor right behind
    // "Bet", the word to be completed.
    cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 5);
    field.setTextCursor(cursor);

    // Replaces the "Bet" before the cursor and leaves the paragraph above and the " rest" behind
    // it alone. The line break in the full text starts a new paragraph, which makes three blocks
    // out of two.
    field.insertCompletion(QStringLiteral("Beton einbringen | Temperatur 12 °C"));
    QCOMPARE(field.toPlainText(),
             QStringLiteral("Erste Zeile\nBeton einbringen\nTemperatur 12 °C rest"));
    QCOMPARE(field.document()->blockCount(), 3);
    QVERIFY(KVXDocumentModified::isMarked());
}

void TstSuggestions::textEditStoresTextOnFocusLoss()
{
    writeDefaultCompleterValues(true);
    QWidget window;
    auto *field = new KVXCompleterTextEdit(&window);
    auto *next = new QLineEdit(&window);
    next->move(0, 120);
    field->setCompleter(
        new KVXCompleter(2, QStringLiteral("Mängel"), 3, QStringLiteral("Beschreibung"), 4, field));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Putz lose"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("im Flur"));
    // Moving the focus is what stores the text. Both lines go into the list as one entry with a
    // line break, not as two.
    next->setFocus();
    QCOMPARE(storedValues(Language + QStringLiteral("/Mängel/Beschreibung")),
             QStringList { QStringLiteral("Putz lose\nim Flur") });
}

void TstSuggestions::textEditLeavesOldListWhenGivenNew()
{
    writeDefaultCompleterValues(true);
    KVXCompleterTextEdit field;
    // This completer is still read at the end of the test, so setCompleter() must not delete the
    // one it replaces.
    auto *first = new KVXCompleter(2, QStringLiteral("Mängel"), 3, QStringLiteral("A"), 4, &field);
    field.setCompleter(first);
    field.setCompleter(
        new KVXCompleter(2, QStringLiteral("Mängel"), 3, QStringLiteral("B"), 4, &field));
    field.setPlainText(QStringLiteral("nur für B"));
    // Sent directly instead of taking the focus away. If the field were still connected to the
    // first completer, the text would end up in both lists.
    emit field.updateCompleter(field.toPlainText());
    QCOMPARE(first->fullTexts(), QStringList());
    QCOMPARE(field.completer()->fullTexts(), QStringList { QStringLiteral("nur für B") });
}

void TstSuggestions::popupKeys_data()
{
    QTest::addColumn<bool>("multiLine");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("keyText");
    // popupOpen is the state before the key and popupAfter the one expected after it. In each row
    // the field contains "ge" when the key arrives.
    QTest::addColumn<bool>("popupOpen");
    QTest::addColumn<bool>("popupAfter");
    QTest::addColumn<QString>("textAfter");

    // The texts are those the X11 keyboard gives with each key.
    for (const bool multiLine : { false, true }) {
        const char *field = multiLine ? "text" : "line";
        QTest::addRow("%s: Shift+Left keeps the popup", field)
            << multiLine << int(Qt::Key_Left) << int(Qt::ShiftModifier) << QString() << true << true
            << "ge";
        // The key comes with a control character as its text, which must not end up in the field.
        // The same goes for Ctrl+E below.
        QTest::addRow("%s: Escape closes the popup", field)
            << multiLine << int(Qt::Key_Escape) << int(Qt::NoModifier) << "\x1b" << true << false
            << "ge";
        // "gel" still begins both "geliefert" and "gelagert", so there are matches left and the
        // popup stays open.
        QTest::addRow("%s: a letter narrows the popup", field)
            << multiLine << int(Qt::Key_L) << int(Qt::NoModifier) << "l" << true << true << "gel";
        QTest::addRow("%s: a comma closes the popup", field)
            << multiLine << int(Qt::Key_Comma) << int(Qt::NoModifier) << "," << true << false
            << "ge,";
        QTest::addRow("%s: Escape leaves a closed popup closed", field)
            << multiLine << int(Qt::Key_Escape) << int(Qt::NoModifier) << "\x1b" << false << false
            << "ge";
        QTest::addRow("%s: Ctrl+E opens it on the text", field)
            << multiLine << int(Qt::Key_E) << int(Qt::ControlModifier) << "\x05" << false << true
            << "ge";
    }
}

// The line and the multi-line field answer the same keys the same way, with
// the popup open or closed.
void TstSuggestions::popupKeys()
{
    QFETCH(bool, multiLine);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, keyText);
    QFETCH(bool, popupOpen);
    QFETCH(bool, popupAfter);
    QFETCH(QString, textAfter);

    writeDefaultCompleterValues(true);
    // Both fields are made for every row, but only the one chosen by multiLine gets a completer
    // and is shown.
    KVXCompleterLineEdit line;
    KVXCompleterTextEdit text;
    QWidget *field = &line;
    if (multiLine) {
        text.setCompleter(new KVXCompleter(5, QStringLiteral("Baustoffe"), 11,
                                           QStringLiteral("Vorgang"), 3, &text));
        field = &text;
    } else {
        line.setCompleterInfo(5, QStringLiteral("Baustoffe"), 11, QStringLiteral("Vorgang"), 3);
        line.initCompleter();
    }
    KVXCompleter *completer = multiLine ? text.completer() : line.completer();
    QVERIFY(completer);
    auto fieldText = [&] { return multiLine ? text.toPlainText() : line.text(); };

    field->show();
    QVERIFY(QTest::qWaitForWindowActive(field));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("ge"));
    QVERIFY(completer->popup()->isVisible());
    // The list has a third text, "eingebaut", which does not begin with "ge".
    QCOMPARE(popupTexts(completer), QStringList({ "geliefert", "gelagert" }));
    if (!popupOpen) {
        // Closes the popup without a key and without touching the text, so "ge" is still there for
        // Ctrl+E to open the list on.
        completer->popup()->hide();
        QTRY_VERIFY(!completer->popup()->isVisible());
    }

    // An open popup holds the keyboard and hands each key to its field
    // through the completer's filter. One event, as the keyboard sends it
    // (QTest would press the modifiers first, each a key of its own).
    QWidget *target
        = completer->popup()->isVisible() ? static_cast<QWidget *>(completer->popup()) : field;
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), keyText);
    // The event is handled before sendEvent() returns, so popup and text can be compared straight
    // away.
    QApplication::sendEvent(target, &press);
    QCOMPARE(completer->popup()->isVisible(), popupAfter);
    QCOMPARE(fieldText(), textAfter);
}

// A long text once in a multi-line field must not stop its suggestions when
// the field holds a short text again.
void TstSuggestions::textEditOffersAgainAfterLongText()
{
    writeDefaultCompleterValues(true);
    KVXCompleterTextEdit field;
    field.setCompleter(
        new KVXCompleter(5, QStringLiteral("Baustoffe"), 11, QStringLiteral("Vorgang"), 3, &field));
    field.show();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    // Setting the text is not typing. The single key below makes the field go through its key
    // handling with more than 1200 characters in it.
    field.setPlainText(QString(1200, QLatin1Char('x')));
    field.moveCursor(QTextCursor::End);
    QTest::keyClick(&field, Qt::Key_X);
    QVERIFY(!field.completer()->popup()->isVisible());

    // The field keeps the same completer, so any state left over from the long text would still be
    // in effect when "ge" is typed.
    field.clear();
    QTest::keyClicks(&field, QStringLiteral("ge"));
    QVERIFY(field.completer()->popup()->isVisible());
    QCOMPARE(popupTexts(field.completer()), QStringList({ "geliefert", "gelagert" }));
}

KVX_TEST_MAIN(TstSuggestions, KvxTest::Names)

#include "tst_suggestions.moc"
