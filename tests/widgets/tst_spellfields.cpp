// Spell checking in the text fields: which words the highlighter underlines,
// what the right click offers and does, the walk through a whole text with
// the spell-check dialog, and the dialog's own answers.
#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "tests/common/testmain.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckercompletertextedit.h"
#include "widgets/kvxspellcheckerdialog.h"
#include "widgets/kvxspellcheckerhighlighter.h"
#include "widgets/kvxspellcheckertextedit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using Action = KVXSpellCheckerDialog::SpellCheckAction;
using Ranges = QList<QPair<int, int>>;

namespace {

// A small UTF-8 dictionary with umlaut words, so that suggestions are few and
// known.
const QByteArray Affix = "# Prüfwörterbuch\n\nSET UTF-8\nTRY esianrtolcdugmphbyfvkwzäöüß\n";
// Hunspell reads the first line of a .dic file as the number of entries, here 18, and each further
// line as one word. Whatever the list lacks counts as wrong in the tests below, even real German
// words such as "da" or "Abnahme". A new word here can therefore change the expected marks and
// walks.
const QByteArray Words = "18\nHaus\nBaustelle\nGerüst\nMängel\nder\ndie\ndas\nist\nund\nPolier\n"
                         "prüft\nsteht\nauch\nsauber\nFehler\nfehlerhaft\nWand\nzwei\n";

// QVERIFY leaves only this helper when the file cannot be opened: the failure is recorded, but the
// calling test goes on. The file is closed on return, so a checker loaded next finds all the bytes
// on disk.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened gives a text of its own, so a comparison with an empty array passes
// only if the file exists and is empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Reads the formats a syntax highlighter lays over each block's layout, which are no part of the
// document's own character formats. They count from the start of their block, so the block's
// position is added: in "Haus\nzwei Wandd" the second block starts at 5 and the word at 5 within
// it, which gives 10.
Ranges markedRanges(QTextEdit *field)
{
    Ranges ranges;
    for (QTextBlock block = field->document()->begin(); block.isValid(); block = block.next()) {
        const QVector<QTextLayout::FormatRange> formats = block.layout()->formats();
        for (const QTextLayout::FormatRange &range : formats) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline
                && range.format.underlineColor() == QColor(Qt::red))
                ranges << qMakePair(block.position() + range.start, range.length);
        }
    }
    return ranges;
}

// Answers whatever popup or modal window turns up while the code under test
// runs its own event loop.
class Answerer : public QObject
{
public:
    // The timer keeps firing inside the event loop of a dialog or menu, which is how the test gets
    // its turn while the call that opened the window is still blocked. The result of the answer is
    // not used: it is asked again every 5 ms until this object is destroyed, so each answer must
    // itself recognise when there is nothing to do.
    explicit Answerer(std::function<bool()> answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { m_answer(); });
        m_timer.start(5);
    }

private:
    std::function<bool()> m_answer;
    QTimer m_timer;
};

struct Step
{
    QString word; // expected in the dialog
    Action action;
    QString replacement; // null: keep the dialog's own text
};

// Plays the walk's dialog: checks the word shown, notes whether the field
// could be typed into, and presses the step's button.
class DialogScript
{
public:
    // The steps are used up in order, one for each dialog shown. The object must live as long as
    // the walk it answers, since without it the first dialog would wait for ever.
    DialogScript(QTextEdit *field, QList<Step> steps)
        : m_field(field)
        , m_steps(std::move(steps))
        , m_answerer([this] { return answer(); })
    {
    }

    QStringList shown;
    QStringList replacementsOffered;
    bool fieldEditableDuringWalk = false;

private:
    bool answer()
    {
        // A turn that finds no visible spell-check dialog uses up no step. Other modal windows
        // fail the cast and are left alone.
        auto *dialog = qobject_cast<KVXSpellCheckerDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return false;
        // The label shows the word in bold markup, which is taken off so that the tests can
        // compare plain words.
        QString word = dialog->findChild<QLabel *>(QStringLiteral("lblUnknownWord"))->text();
        word.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
        // Only noted here, together with the replacement the dialog offers before the step changes
        // it. The test compares the lists once the walk is over.
        shown << word;
        replacementsOffered << dialog->replacement();
        // Gathered over all dialogs of the walk: one moment in which the field could be edited is
        // enough to make it true.
        fieldEditableDuringWalk |= !m_field->isReadOnly();
        // With no step left the dialog is cancelled, so a walk that stops more often than planned
        // ends instead of hanging, and the extra word still stands in the list of words shown.
        if (m_steps.isEmpty()) {
            dialog->reject();
            return true;
        }
        const Step step = m_steps.takeFirst();
        // Asks for null, not for empty: an empty but non-null replacement would be typed and would
        // clear the dialog's field.
        if (!step.replacement.isNull())
            dialog->findChild<QLineEdit *>(QStringLiteral("ledtReplaceWith"))
                ->setText(step.replacement);
        const char *button = "btnCancel";
        switch (step.action) {
        case KVXSpellCheckerDialog::AbortCheck:
            button = "btnCancel";
            break;
        case KVXSpellCheckerDialog::IgnoreOnce:
            button = "btnIgnoreOnce";
            break;
        case KVXSpellCheckerDialog::IgnoreAll:
            button = "btnIgnoreAll";
            break;
        case KVXSpellCheckerDialog::ReplaceOnce:
            button = "btnReplaceOnce";
            break;
        case KVXSpellCheckerDialog::ReplaceAll:
            button = "btnReplaceAll";
            break;
        case KVXSpellCheckerDialog::AddToDict:
            button = "btnAdd2Dictionary";
            break;
        }
        dialog->findChild<QPushButton *>(QLatin1String(button))->click();
        return true;
    }

    QTextEdit *m_field;
    QList<Step> m_steps;
    // Declared last so that it is built after the field pointer and the steps its answer uses, and
    // destroyed before them. Its timer can then never reach a member that is already gone.
    Answerer m_answerer;
};

// What a context menu offered; "-" stands for a separator. Triggers the entry
// whose data or text is `choose`, if any.
struct MenuRecord
{
    QStringList entries;
    QStringList boldEntries;
};

// Sends the event a mouse click would bring and reads the menu from a timer while the field is
// still busy showing it. The record is complete when sendEvent returns, because the menu has been
// closed by then.
MenuRecord rightClick(QTextEdit *field, int position, const QString &choose = QString())
{
    MenuRecord record;
    bool done = false;
    Answerer answerer([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The timer may fire again before sendEvent returns; the flag keeps a second turn from
        // recording the entries twice or triggering the chosen one again.
        if (!menu || done)
            return false;
        done = true;
        QAction *chosen = nullptr;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            if (action->isSeparator()) {
                record.entries << QStringLiteral("-");
                continue;
            }
            // Drops the mnemonic mark and the shortcut behind the tab, so "&Copy\tCtrl+C" is
            // recorded as "Copy".
            const QString text = action->text().remove(QLatin1Char('&')).split('\t').first();
            record.entries << text;
            if (action->font().bold())
                record.boldEntries << text;
            // The null test is needed because an action without data gives an empty string, which
            // Qt takes as equal to a null one: without it a call that chooses nothing would
            // trigger such an entry. If several entries match, the last one is taken.
            if (!choose.isNull() && (action->data().toString() == choose || text == choose))
                chosen = action;
        }
        // The popup is closed before the action runs, so whatever the action does happens without
        // a menu on the screen.
        menu->close();
        if (chosen)
            chosen->trigger();
        return true;
    });
    // A cursor of its own finds the place to click, so the field's caret stays where the test put
    // it. cursorRect answers in viewport coordinates, which is why the event goes to the viewport
    // and not to the field.
    QTextCursor cursor(field->document());
    cursor.setPosition(position);
    const QPoint pos = field->cursorRect(cursor).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, field->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(field->viewport(), &event);
    return record;
}

} // namespace

// Lets a list of steps be a test data column. The macro has to stand outside any namespace and
// before the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(Step)

class TstSpellFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void highlighterMarks_data();
    void highlighterMarks();
    void highlighterFollowsCheckerState();
    void punctuationAroundAWord_data();
    void punctuationAroundAWord();

    void contextMenu_data();
    void contextMenu();
    void replaceBySuggestion_data();
    void replaceBySuggestion();
    void addFromMenu();

    void walkOverSeveralMistakes();
    void caretStaysInTheText_data();
    void caretStaysInTheText();
    void walkEnds_data();
    void walkEnds();

    void dialogFillsSuggestions();
    void dialogRemembersPosition();
    void dialogButtons_data();
    void dialogButtons();
    void failedAddStaysOnTheWord();

private:
    // The fixture for a single run: init fills these and cleanup empties them. The checker works
    // on files in the folder, so it is the first of the two to go.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<KVXSpellChecker> m_checker;
    QString m_userDictionary;
};

// Qt Test calls this before every test function and again before every data row. Each row
// therefore starts with an empty user dictionary, no ignored words and no settings, and may change
// all of them without touching the next row.
void TstSpellFields::init()
{
    m_dir.reset(new QTemporaryDir);
    const QString base = m_dir->filePath(QStringLiteral("kvx_XX"));
    writeFile(base + QStringLiteral(".aff"), Affix);
    writeFile(base + QStringLiteral(".dic"), Words);
    m_userDictionary = m_dir->filePath(QStringLiteral("kvx_userDict_XX.txt"));
    m_checker.reset(new KVXSpellChecker(m_userDictionary));
    QVERIFY(m_checker->load(base));
    // An inactive checker marks nothing, so the tests of the marks depend on this switch; rows
    // that need it off turn it off themselves.
    m_checker->setActive(true);
    // The fields find their checker through this global pointer, which owns nothing. It is set
    // only after loading has succeeded, because a failed QVERIFY returns from here and leaves it
    // as it was.
    g_spellChecker = m_checker.get();
    QSettings().clear();
}

// The global pointer is cleared before the checker is destroyed, so it never points at a dead
// object. This also holds for tests that set it to null themselves.
void TstSpellFields::cleanup()
{
    g_spellChecker = nullptr;
    m_checker.reset();
    // After a failure the folder stays on disk, so the dictionary files and the user's words can
    // still be looked at.
    m_dir->setAutoRemove(!QTest::currentTestFailed());
    m_dir.reset();
}

// Each pair is the start and the length in characters of the whole text. In "die Mängl und
// Gerüsst" the words start at 4 and 14; counted in UTF-8 bytes the second would start one later,
// as the umlaut before it takes two bytes.
void TstSpellFields::highlighterMarks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ranges>("marked");

    QTest::newRow("both wrong tokens") << "Hauss Haus Hauss" << Ranges { { 0, 5 }, { 11, 5 } };
    QTest::newRow("inside a longer word only that word")
        << "Haussmann Hauss" << Ranges { { 0, 9 }, { 10, 5 } };
    QTest::newRow("umlauts are letters")
        << "die Mängl und Gerüsst" << Ranges { { 4, 5 }, { 14, 7 } };
    // The letter is not in the dictionary either; a single letter is simply not marked.
    QTest::newRow("one letter") << "x" << Ranges {};
    QTest::newRow("backslash word") << "\\Hauss" << Ranges {};
    QTest::newRow("comma and blank behind") << "Hauss, der" << Ranges { { 0, 5 } };
    QTest::newRow("blank behind") << "Hauss der" << Ranges { { 0, 5 } };
    QTest::newRow("decimal number is one token") << "3,5 Hauss" << Ranges { { 4, 5 } };
    // The mark parts the word into "Ha" at 4 and "us" at 7. Neither piece is in the dictionary, so
    // both are marked, each with a length of 2.
    QTest::newRow("caret splits like any other mark")
        << "die Ha^us Hauss" << Ranges { { 4, 2 }, { 7, 2 }, { 10, 5 } };
    QTest::newRow("second paragraph") << "Haus\nzwei Wandd" << Ranges { { 10, 5 } };

    // A wrong word at the start of a text of right ones, length characters
    // long, in paragraphs of at most paragraph characters.
    const auto longText = [](int length, int paragraph) {
        // Each pass adds exactly five characters, a separator and "Haus", so the loop ends at most
        // four short of the length and blanks fill the rest. For a length of 12 it goes from 5 to
        // 10, stops because 15 would be too long, and adds two blanks. A line break counts as one
        // character of the text but not of a paragraph, hence the restart at 4.
        QString text = QStringLiteral("Hauss");
        int inParagraph = text.size();
        while (text.size() + 5 <= length) {
            const bool next = inParagraph + 5 > paragraph;
            text += next ? QStringLiteral("\nHaus") : QStringLiteral(" Haus");
            inParagraph = next ? 4 : inParagraph + 5;
        }
        return text.leftJustified(length, QLatin1Char(' '));
    };
    const int block = KVXSpellCheckerHighlighter::CheckedBlockLength;
    const int whole = KVXSpellCheckerHighlighter::CheckedTextLength;
    // The same number for both arguments means that no line break is ever added, so the text is
    // one paragraph of exactly that length. The limit itself is still checked; one character more
    // and the wrong word at the start loses its mark.
    QTest::newRow("paragraph as long as checked") << longText(block, block) << Ranges { { 0, 5 } };
    QTest::newRow("paragraph one longer") << longText(block + 1, block + 1) << Ranges {};
    // Breaking the text into paragraphs of about 100 characters lets the length of the whole text
    // decide, not that of a paragraph. As above, the limit is included.
    QTest::newRow("text as long as checked") << longText(whole, 100) << Ranges { { 0, 5 } };
    QTest::newRow("text one longer") << longText(whole + 1, 100) << Ranges {};
}

void TstSpellFields::highlighterMarks()
{
    QFETCH(QString, text);
    QFETCH(Ranges, marked);

    // Both kinds of field must mark alike. No event loop runs between setting the text and reading
    // the marks, so the marks have to be there as soon as setPlainText returns.
    KVXSpellCheckerTextEdit plain;
    plain.setPlainText(text);
    QCOMPARE(markedRanges(&plain), marked);

    KVXSpellCheckerCompleterTextEdit withSuggestions;
    withSuggestions.setPlainText(text);
    QCOMPARE(markedRanges(&withSuggestions), marked);
}

// Switched off or without a checker nothing is marked, and the marks come
// back with a re-highlight; a word added elsewhere loses its mark then.
void TstSpellFields::highlighterFollowsCheckerState()
{
    KVXSpellCheckerCompleterTextEdit field;
    field.setPlainText(QStringLiteral("Hauss Haus"));
    const Ranges marked { { 0, 5 } };
    QCOMPARE(markedRanges(&field), marked);

    m_checker->setActive(false);
    field.slot_rehighlight();
    QCOMPARE(markedRanges(&field), Ranges {});
    m_checker->setActive(true);
    field.slot_rehighlight();
    QCOMPARE(markedRanges(&field), marked);

    // Having no checker at all is a state the fields must bear, and a field that outlives it must
    // pick up marking again once the pointer is set.
    g_spellChecker = nullptr;
    field.slot_rehighlight();
    QCOMPARE(markedRanges(&field), Ranges {});
    g_spellChecker = m_checker.get();
    field.slot_rehighlight();
    QCOMPARE(markedRanges(&field), marked);

    // Ignoring a word changes the checker only: fields already on the screen keep their old mark
    // until they are highlighted again.
    m_checker->ignoreWord(QStringLiteral("Hauss"));
    QCOMPARE(markedRanges(&field), marked);
    // Stands for the mouse moving into the field. The mark must go without a call of the slot,
    // which is how a field catches up with words accepted elsewhere.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&field, &enter);
    QCOMPARE(markedRanges(&field), Ranges {});
}

void TstSpellFields::punctuationAroundAWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ranges>("marked");

    // Each character gives two rows. With the mark before the word, "die " and the mark fill
    // places 0 to 4 and the word starts at 5; with the mark behind, it starts at 4. The loop goes
    // over single UTF-16 units, so a mark outside the basic plane could not be added to this
    // string.
    const QString marks = QStringLiteral(",;:.!?)]\"„“'");
    for (const QChar mark : marks) {
        const QString before = QStringLiteral("die ") + mark + QStringLiteral("Hauss der");
        const QString after = QStringLiteral("die Hauss") + mark + QStringLiteral(" der");
        QTest::newRow(qPrintable(QStringLiteral("%1 before").arg(mark)))
            << before << Ranges { { 5, 5 } };
        QTest::newRow(qPrintable(QStringLiteral("%1 after").arg(mark)))
            << after << Ranges { { 4, 5 } };
    }
    QTest::newRow("between two wrong words") << "Hauss,Wandd;Haus" << Ranges { { 0, 5 }, { 6, 5 } };
    QTest::newRow("wrapped in low and high quotes")
        << "„Hauss“ und 'Wandd'" << Ranges { { 1, 5 }, { 13, 5 } };
    // An apostrophe parts words like any other mark: the first half covers 0 to 4, the mark stands
    // at 5 and the second half starts at 6.
    QTest::newRow("apostrophe inside") << "Hauss'Wandd" << Ranges { { 0, 5 }, { 6, 5 } };
}

// A word is marked whatever punctuation stands beside it, and the walk with
// the dialog stops at exactly the marked words.
void TstSpellFields::punctuationAroundAWord()
{
    QFETCH(QString, text);
    QFETCH(Ranges, marked);

    KVXSpellCheckerCompleterTextEdit field;
    field.resize(300, 100);
    field.show();
    field.setPlainText(text);
    QCOMPARE(markedRanges(&field), marked);

    QStringList markedWords;
    // Cuts the expected words out of the text by the marked ranges, so the walk is measured
    // against the highlighter and not against a second list.
    for (const auto &range : marked)
        markedWords << text.mid(range.first, range.second);
    KVXMessage::Recorder boxes(QMessageBox::Ok);
    // Three steps are more than the two marks any row has. A stop at an unmarked word would thus
    // be answered and show up as a surplus entry in the comparison below.
    DialogScript script(&field,
                        { { QString(), KVXSpellCheckerDialog::IgnoreOnce, QString() },
                          { QString(), KVXSpellCheckerDialog::IgnoreOnce, QString() },
                          { QString(), KVXSpellCheckerDialog::IgnoreOnce, QString() } });
    field.slot_checkSpelling();
    QCOMPARE(script.shown, markedWords);
    QCOMPARE(field.toPlainText(), text);
}

// A filled suggestion list stands for the checker's own short menu, which takes the place of the
// standard one. It appears only for a rejected word with the checker on and no selection. In the
// other rows the standard menu comes up, and the last column tells whether it ends with the check
// entry.
void TstSpellFields::contextMenu_data()
{
    QTest::addColumn<bool>("completerVariant");
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("suggestionMenu"); // empty: the standard menu
    QTest::addColumn<bool>("checkEntry");

    const QString add = QStringLiteral("Zum Wörterbuch hinzufügen");
    QTest::newRow("rejected word")
        << false << 42 << true << false << "das Hauss" << QStringList { "Haus", "-", add } << false;
    QTest::newRow("rejected word, suggestion field")
        << true << 42 << true << false << "das Hauss" << QStringList { "Haus", "-", add } << false;
    // The separator only parts suggestions from the add entry, so it is missing when there is
    // nothing to suggest.
    QTest::newRow("no suggestions: no separator")
        << false << 42 << true << false << "das Qxqxqxqx" << QStringList { add } << false;
    QTest::newRow("accepted word")
        << false << 42 << true << false << "das Haus" << QStringList {} << true;
    QTest::newRow("selection over a rejected word")
        << false << 42 << true << true << "das Hauss" << QStringList {} << true;
    QTest::newRow("checker off") << false << 42 << false << false << "das Hauss" << QStringList {}
                                 << true;
    // Under this language setting the field with suggestions leaves the check entry out, while the
    // plain field in the next row keeps it.
    QTest::newRow("language 36, suggestion field")
        << true << 36 << true << false << "das Haus" << QStringList {} << false;
    QTest::newRow("language 36, plain field")
        << false << 36 << true << false << "das Haus" << QStringList {} << true;
}

void TstSpellFields::contextMenu()
{
    QFETCH(bool, completerVariant);
    QFETCH(int, language);
    QFETCH(bool, active);
    QFETCH(bool, selectAll);
    QFETCH(QString, text);
    QFETCH(QStringList, suggestionMenu);
    QFETCH(bool, checkEntry);

    // The setting and the switch are in place before the field is built, so the row holds whether
    // the field looks at them when it is made or when it is clicked.
    QSettings().setValue(QStringLiteral("language"), language);
    m_checker->setActive(active);
    std::unique_ptr<QTextEdit> field;
    if (completerVariant)
        field.reset(new KVXSpellCheckerCompleterTextEdit);
    else
        field.reset(new KVXSpellCheckerTextEdit);
    field->resize(300, 100);
    field->show();
    field->setPlainText(text);
    if (selectAll)
        field->selectAll();

    // Two places before the end lies inside the last word: in "das Hauss" that is position 7 of a
    // word that covers 4 to 8.
    const MenuRecord menu = rightClick(field.get(), text.size() - 2);
    if (!suggestionMenu.isEmpty()) {
        QCOMPARE(menu.entries.join('|'), suggestionMenu.join('|'));
        // The entries before the separator are the suggestions, and exactly those are bold.
        // Without a separator there are none, so no entry may be bold.
        const int separator = suggestionMenu.indexOf(QStringLiteral("-"));
        QCOMPARE(menu.boldEntries,
                 separator < 0 ? QStringList() : suggestionMenu.mid(0, separator));
        return;
    }
    // The field's own entries come first, then the check entry.
    QVERIFY2(menu.entries.size() > 3, qPrintable(menu.entries.join('|')));
    QVERIFY(!menu.entries.contains(QStringLiteral("Zum Wörterbuch hinzufügen")));
    // Checked twice on purpose: an expected check entry must stand last, and an unwanted one must
    // not stand anywhere else in the menu.
    QCOMPARE(menu.entries.last() == QStringLiteral("Rechtschreibung prüfen"), checkEntry);
    QCOMPARE(menu.entries.contains(QStringLiteral("Rechtschreibung prüfen")), checkEntry);
}

// The caret follows the text around it. Behind the word it moves by the change in length: from 13
// to 15 when four letters become six. Before the word it stays. Inside the word its old place no
// longer exists, so it goes to the end of the replacement: the word starts at 4, "Haus" has four
// letters, which gives 8.
void TstSpellFields::replaceBySuggestion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("clickAt");
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caretAfter");

    QTest::newRow("shorter word, caret at the end") << "das Hauss" << 9 << 6 << "Haus"
                                                    << "das Haus" << 8;
    QTest::newRow("four letters to six, caret stays at the end")
        << "die Wand Mngl" << 13 << 11 << "Mängel"
        << "die Wand Mängel" << 15;
    QTest::newRow("caret before the word stays") << "das Hauss" << 1 << 6 << "Haus"
                                                 << "das Haus" << 1;
    QTest::newRow("caret inside the word goes behind the suggestion")
        << "das Hauss ist" << 6 << 6 << "Haus"
        << "das Haus ist" << 8;
}

// The word under the click is replaced; the caret moves by the difference in
// length, wherever it stood.
void TstSpellFields::replaceBySuggestion()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, clickAt);
    QFETCH(QString, suggestion);
    QFETCH(QString, result);
    QFETCH(int, caretAfter);

    KVXSpellCheckerCompleterTextEdit field;
    field.resize(300, 100);
    field.show();
    field.setPlainText(text);
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(caret);
    field.setTextCursor(cursor);

    const MenuRecord menu = rightClick(&field, clickAt, suggestion);
    QVERIFY2(menu.entries.contains(suggestion), qPrintable(menu.entries.join('|')));
    QCOMPARE(field.toPlainText(), result);
    QCOMPARE(field.textCursor().position(), caretAfter);
    QVERIFY(!field.textCursor().hasSelection());
}

// The text holds two words the dictionary lacks, at 4 and 16. Adding the first must write it to
// the file and take away its mark at once, without a call of the slot, while the second keeps its
// mark and the caret does not move.
void TstSpellFields::addFromMenu()
{
    KVXSpellCheckerTextEdit field;
    field.resize(300, 100);
    field.show();
    field.setPlainText(QStringLiteral("das Kvxwort ist da"));
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(2);
    field.setTextCursor(cursor);
    QCOMPARE(markedRanges(&field), (Ranges { { 4, 7 }, { 16, 2 } }));

    rightClick(&field, 6, QStringLiteral("Zum Wörterbuch hinzufügen"));
    QCOMPARE(readFile(m_userDictionary), QByteArray("Kvxwort\n"));
    QCOMPARE(markedRanges(&field), (Ranges { { 16, 2 } }));
    QCOMPARE(field.textCursor().position(), 2);
    QCOMPARE(field.toPlainText(), QStringLiteral("das Kvxwort ist da"));
}

// One walk over a text of several mistakes, with every kind of answer.
void TstSpellFields::walkOverSeveralMistakes()
{
    KVXSpellCheckerCompleterTextEdit field;
    field.resize(400, 200);
    field.show();
    const QString original = QStringLiteral("Der Polier prüft das Gerüsst. Hauss und Mängl, das "
                                            "Gerüsst steht, das GERÜSST auch. Fehlr Baustele ist "
                                            "Kvxwort und Mängl sauber.");
    field.setPlainText(original);
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(4);
    field.setTextCursor(cursor);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    DialogScript script(&field,
                        {
                            { "Gerüsst", KVXSpellCheckerDialog::ReplaceAll, "Gerüst" },
                            { "Hauss", KVXSpellCheckerDialog::ReplaceOnce, QString() },
                            { "Mängl", KVXSpellCheckerDialog::IgnoreAll, QString() },
                            // Longer by five: the next word must still be shown.
                            { "Fehlr", KVXSpellCheckerDialog::ReplaceAll, "fehlerhaft" },
                            { "Baustele", KVXSpellCheckerDialog::ReplaceOnce, QString() },
                            { "Kvxwort", KVXSpellCheckerDialog::AddToDict, QString() },
                        });
    field.slot_checkSpelling();

    // Words dealt with for good do not come up again: the later spellings of "Gerüsst" are already
    // replaced when the walk gets there, and the second "Mängl" is ignored. "Der" is not shown at
    // all, because Hunspell accepts a capital first letter for a word listed in lower case.
    QCOMPARE(script.shown,
             (QStringList { "Gerüsst", "Hauss", "Mängl", "Fehlr", "Baustele", "Kvxwort" }));
    QCOMPARE(script.replacementsOffered.at(1), QStringLiteral("Haus"));
    QCOMPARE(script.replacementsOffered.at(4), QStringLiteral("Baustelle"));
    // Replacing all disregards case when it looks for the word and writes the replacement exactly
    // as given, so "GERÜSST" becomes "Gerüst" as well.
    QCOMPARE(field.toPlainText(),
             QStringLiteral("Der Polier prüft das Gerüst. Haus und Mängl, das Gerüst steht, das "
                            "Gerüst auch. fehlerhaft Baustelle ist Kvxwort und Mängl sauber."));
    QCOMPARE(readFile(m_userDictionary), QByteArray("Kvxwort\n"));
    // The field is locked while a dialog is up, since typing would shift the places the walk works
    // with. After the walk it must be editable again and free of extra selections.
    QVERIFY(!script.fieldEditableDuringWalk);
    QVERIFY(!field.isReadOnly());
    QCOMPARE(field.extraSelections().size(), 0);
    // The closing message is the only box: adding the word to the dictionary succeeded and
    // therefore said nothing.
    QCOMPARE(boxes.requests().size(), 1);
    QCOMPARE(boxes.requests().first().icon, QMessageBox::Information);
    QCOMPARE(boxes.requests().first().title, QStringLiteral("Rechtschreibprüfung"));
    QCOMPARE(boxes.lastText(), QStringLiteral("Die Rechtschreibprüfung ist beendet."));
    QCOMPARE(field.textCursor().position(), 4);
    // Nothing wrong is left: the words ignored and added count from now on.
    field.slot_rehighlight();
    QCOMPARE(markedRanges(&field), Ranges {});

    // Four changes, four undo steps: each replace-all is one.
    for (int i = 0; i < 4; ++i)
        field.undo();
    // The four changes are "Gerüsst" in its three places, "Hauss", "Fehlr" and "Baustele".
    // Ignoring and adding leave the text alone, so they must not put a step of their own on the
    // undo stack.
    QCOMPARE(field.toPlainText(), original);
}

// A walk cancelled after it changed words in front of the caret puts the
// caret back where it stood in the text: the keys typed next go there, not
// into the word that now stands at the old number.
void TstSpellFields::caretStaysInTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    // Of these words the dictionary knows only "und", so the walk stops at "Abnahme" (0 to 6),
    // "Fenstr" (8 to 13) and "Tuer" (19 to 22). The text is 23 long, so a caret at 23 stands at
    // its end.
    const QString site = QStringLiteral("Abnahme Fenstr und Tuer");
    QTest::newRow("longer word before the caret at the end")
        << site << 23
        << QList<Step> { { "Abnahme", KVXSpellCheckerDialog::IgnoreOnce, QString() },
                         { "Fenstr", KVXSpellCheckerDialog::ReplaceOnce, "Fenster" },
                         { "Tuer", KVXSpellCheckerDialog::AbortCheck, QString() } }
        << " spaetr"
        << "Abnahme Fenster und Tuer spaetr";
    // Seven letters become two, so the caret behind "und" goes from 18 to 13. Kept at 18, it would
    // stand at the end of the shortened text.
    QTest::newRow("shorter word before the caret")
        << site << 18
        << QList<Step> { { "Abnahme", KVXSpellCheckerDialog::ReplaceOnce, "Ab" },
                         { "Fenstr", KVXSpellCheckerDialog::AbortCheck, QString() } }
        << " alle"
        << "Ab Fenstr und alle Tuer";
    QTest::newRow("replacement behind the caret leaves it")
        << site << 7
        << QList<Step> { { "Abnahme", KVXSpellCheckerDialog::IgnoreOnce, QString() },
                         { "Fenstr", KVXSpellCheckerDialog::ReplaceOnce, "Fenster" },
                         { "Tuer", KVXSpellCheckerDialog::AbortCheck, QString() } }
        << "n"
        << "Abnahmen Fenster und Tuer";
    // The caret at 10 is inside "Fenstr", which starts at 8. The replacement has seven letters, so
    // the caret ends at 15, directly behind it.
    QTest::newRow("caret inside the word goes behind the replacement")
        << site << 10
        << QList<Step> { { "Abnahme", KVXSpellCheckerDialog::IgnoreOnce, QString() },
                         { "Fenstr", KVXSpellCheckerDialog::ReplaceOnce, "Fenster" },
                         { "Tuer", KVXSpellCheckerDialog::AbortCheck, QString() } }
        << "!"
        << "Abnahme Fenster! und Tuer";
    // Two replacements of one letter each move the caret from 22 to 24. If the replace-all counted
    // once, it would stand at 23 and the typed text would split "Tuer".
    QTest::newRow("every occurrence of a replace-all counts")
        << QStringLiteral("Fenstr Fenstr und Tuer") << 22
        << QList<Step> { { "Fenstr", KVXSpellCheckerDialog::ReplaceAll, "Fenster" },
                         { "Tuer", KVXSpellCheckerDialog::AbortCheck, QString() } }
        << " spaetr"
        << "Fenster Fenster und Tuer spaetr";
    // One word grows by a letter and the last shrinks by one, so the caret is at 23 again, which
    // is still the end of the text.
    QTest::newRow("walk to its end")
        << site << 23
        << QList<Step> { { "Abnahme", KVXSpellCheckerDialog::IgnoreOnce, QString() },
                         { "Fenstr", KVXSpellCheckerDialog::ReplaceOnce, "Fenster" },
                         { "Tuer", KVXSpellCheckerDialog::ReplaceOnce, "T\u00fcr" } }
        << " spaetr"
        << "Abnahme Fenster und T\u00fcr spaetr";
}

void TstSpellFields::caretStaysInTheText()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    KVXSpellCheckerCompleterTextEdit field;
    field.resize(400, 200);
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    field.setPlainText(text);
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(caret);
    field.setTextCursor(cursor);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    {
        // The script lives only as long as the walk, so its timer is gone before the typing
        // starts.
        DialogScript script(&field, steps);
        field.slot_checkSpelling();
    }
    // Typing tests more than the number of the caret: a selection left over would be overwritten
    // by the first key, and a field still locked would take no text at all.
    QTest::keyClicks(&field, typed);
    QCOMPARE(field.toPlainText(), expected);
}

// The closing message depends on whether the walk stopped anywhere, not on whether it was
// finished: one cancelled at its first word is reported as ended. Switching the checker off
// silences the marks but not a walk the user asks for, whereas without a checker there is neither
// dialog nor message.
void TstSpellFields::walkEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withChecker");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("message"); // empty: none

    QTest::newRow("no mistakes") << "Der Polier prüft das Gerüst." << true << true << QStringList {}
                                 << "Die Rechtschreibprüfung konnte keinen Fehler finden.";
    QTest::newRow("cancelled at the first word")
        << "das Hauss und Fehlr" << true << true << QStringList { "Hauss" }
        << "Die Rechtschreibprüfung ist beendet.";
    QTest::newRow("checker switched off still walks")
        << "das Hauss" << true << false << QStringList { "Hauss" }
        << "Die Rechtschreibprüfung ist beendet.";
    QTest::newRow("no checker: nothing happens")
        << "das Hauss" << false << true << QStringList {} << "";
}

void TstSpellFields::walkEnds()
{
    QFETCH(QString, text);
    QFETCH(bool, withChecker);
    QFETCH(bool, active);
    QFETCH(QStringList, shown);
    QFETCH(QString, message);

    m_checker->setActive(active);
    if (!withChecker)
        g_spellChecker = nullptr;
    KVXSpellCheckerTextEdit field;
    field.show();
    field.setPlainText(text);
    QTextCursor cursor = field.textCursor();
    cursor.setPosition(5);
    field.setTextCursor(cursor);

    KVXMessage::Recorder boxes(QMessageBox::Ok);
    DialogScript script(&field, {}); // every dialog is cancelled
    field.slot_checkSpelling();

    QCOMPARE(script.shown, shown);
    QCOMPARE(field.toPlainText(), text);
    QCOMPARE(boxes.lastText(), message);
    QCOMPARE(field.textCursor().position(), 5);
    QVERIFY(!field.isReadOnly());
}

void TstSpellFields::dialogFillsSuggestions()
{
    // Uses the built German dictionary because the small one offers too few suggestions. At least
    // three are needed, as the third row of the list is chosen below.
    KVXSpellChecker german { QString() };
    QVERIFY(german.load(qEnvironmentVariable("KVX_BUILD_DIR")
                        + QStringLiteral("/Dictionaries/kvx_DE")));
    const QStringList suggestions = german.suggest(QStringLiteral("Baustelel"));
    QVERIFY2(suggestions.size() >= 3, qPrintable(suggestions.join(',')));

    KVXSpellCheckerDialog dialog(&german);
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("listWidget"));
    {
        // The answer only notes what it sees and the checks follow after checkWord. Qt Test's
        // macros leave a function by a plain return, which a lambda that returns bool cannot do.
        QString firstOffered;
        int countShown = -1;
        int currentShown = -1;
        bool firstSelected = false;
        Answerer answerer([&] {
            if (QApplication::activeModalWidget() != &dialog)
                return false;
            firstOffered = dialog.replacement();
            countShown = list->count();
            currentShown = list->currentRow();
            firstSelected = list->item(0) && list->item(0)->isSelected();
            // Moving the current row must carry that suggestion into the replacement field, since
            // the text read after the dialog has closed is compared with the third suggestion.
            list->setCurrentRow(2);
            dialog.findChild<QPushButton *>(QStringLiteral("btnReplaceOnce"))->click();
            return true;
        });
        QCOMPARE(dialog.checkWord(QStringLiteral("Baustelel")), KVXSpellCheckerDialog::ReplaceOnce);
        QCOMPARE(countShown, suggestions.size());
        QCOMPARE(currentShown, 0);
        QVERIFY(firstSelected);
        QCOMPARE(firstOffered, suggestions.at(0));
        QCOMPARE(dialog.replacement(), suggestions.at(2));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("lblUnknownWord"))->text(),
                 QStringLiteral("<b>Baustelel</b>"));
    }

    // A word without suggestions leaves the list and the field empty.
    Answerer again([&] {
        if (QApplication::activeModalWidget() != &dialog)
            return false;
        dialog.findChild<QPushButton *>(QStringLiteral("btnReplaceAll"))->click();
        return true;
    });
    // The same dialog is used again, so this also shows that the suggestions and the text of the
    // word before are cleared out. The first answerer ended with its block; otherwise two timers
    // would compete for this dialog.
    QCOMPARE(dialog.checkWord(QStringLiteral("Qxqxqxqxqxqx")), KVXSpellCheckerDialog::ReplaceAll);
    QCOMPARE(list->count(), 0);
    QCOMPARE(dialog.replacement(), QString());
}

// Escape aborts and still stores where the dialog stood; the next word is
// shown there.
void TstSpellFields::dialogRemembersPosition()
{
    QSettings settings;
    // A stored place must win over the default one, so the first showing is expected at exactly
    // these coordinates.
    settings.setValue(QStringLiteral("spellCheckerDialogX"), 200);
    settings.setValue(QStringLiteral("spellCheckerDialogY"), 0);

    KVXSpellCheckerDialog dialog(m_checker.get());
    QList<QPoint> shownAt;
    Answerer answerer([&] {
        if (QApplication::activeModalWidget() != &dialog)
            return false;
        shownAt << dialog.pos();
        // Only the first showing is moved. The second has to come up at 321, 45 by itself, where
        // the first one was left.
        if (shownAt.size() == 1)
            dialog.move(321, 45);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return true;
    });
    QCOMPARE(dialog.checkWord(QStringLiteral("Hauss")), KVXSpellCheckerDialog::AbortCheck);
    QCOMPARE(QSettings().value(QStringLiteral("spellCheckerDialogX")).toInt(), 321);
    QCOMPARE(QSettings().value(QStringLiteral("spellCheckerDialogY")).toInt(), 45);
    QCOMPARE(dialog.checkWord(QStringLiteral("Fehlr")), KVXSpellCheckerDialog::AbortCheck);
    QCOMPARE(shownAt, (QList<QPoint> { QPoint(200, 0), QPoint(321, 45) }));
}

// An empty last column means that the user dictionary exists and holds nothing. Ignoring once
// changes nothing lasting, ignoring all makes the word count without writing it, and adding does
// both. The two replace buttons only report the choice, as the dialog knows no text: replacing is
// left to the caller.
void TstSpellFields::dialogButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("acceptedAfterwards");
    QTest::addColumn<QByteArray>("userDictionary");

    QTest::newRow("Ignorieren") << "btnIgnoreOnce" << int(KVXSpellCheckerDialog::IgnoreOnce)
                                << false << QByteArray();
    QTest::newRow("Alle ignorieren")
        << "btnIgnoreAll" << int(KVXSpellCheckerDialog::IgnoreAll) << true << QByteArray();
    QTest::newRow("Zum Wörterbuch hinzufügen")
        << "btnAdd2Dictionary" << int(KVXSpellCheckerDialog::AddToDict) << true
        << QByteArray("Hauss\n");
    QTest::newRow("Ändern") << "btnReplaceOnce" << int(KVXSpellCheckerDialog::ReplaceOnce) << false
                            << QByteArray();
    QTest::newRow("Alle ändern") << "btnReplaceAll" << int(KVXSpellCheckerDialog::ReplaceAll)
                                 << false << QByteArray();
    QTest::newRow("Abbrechen") << "btnCancel" << int(KVXSpellCheckerDialog::AbortCheck) << false
                               << QByteArray();
}

void TstSpellFields::dialogButtons()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    QFETCH(bool, acceptedAfterwards);
    QFETCH(QByteArray, userDictionary);

    KVXSpellCheckerDialog dialog(m_checker.get());
    Answerer answerer([&] {
        if (QApplication::activeModalWidget() != &dialog)
            return false;
        dialog.findChild<QPushButton *>(button)->click();
        return true;
    });
    QCOMPARE(int(dialog.checkWord(QStringLiteral("Hauss"))), result);
    QCOMPARE(m_checker->spell(QStringLiteral("Hauss")), acceptedAfterwards);
    QCOMPARE(readFile(m_userDictionary), userDictionary);
}

// A user dictionary that cannot be written: the box says so over the dialog,
// and the dialog stays on the word, which can then still be ignored.
void TstSpellFields::failedAddStaysOnTheWord()
{
    // A plain file where the dictionary's folder should be.
    const QString blocker = m_dir->filePath(QStringLiteral("keinordner"));
    // No folder can be made or opened below a plain file, whatever rights the user has. Taking
    // away write rights would not stop a test run as root.
    writeFile(blocker, "x");
    KVXSpellChecker broken(blocker + QStringLiteral("/kvx_userDict_XX.txt"));
    {
        // Loading already reports the missing user dictionary, though it succeeds. The recorder
        // takes that message and ends with this block, so the box brought up by the failed adding
        // is a real window that the answerer can find.
        KVXMessage::Recorder loadBox(QMessageBox::Ok);
        QVERIFY(broken.load(m_dir->filePath(QStringLiteral("kvx_XX"))));
    }

    KVXSpellCheckerDialog dialog(&broken);
    QStringList steps;
    Answerer answerer([&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // A box that waits to be read takes its click once it does.
            if (!box->button(QMessageBox::Ok)->isEnabled())
                return false;
            steps << QStringLiteral("box over %1")
                         .arg(box->parentWidget() ? box->parentWidget()->objectName()
                                                  : QStringLiteral("nothing"));
            box->button(QMessageBox::Ok)->click();
            return true;
        }
        if (modal != &dialog)
            return false;
        // The log of steps also decides what comes next: adding is tried first, and once anything
        // has been logged the only button left to press is ignoring.
        const char *button = steps.isEmpty() ? "btnAdd2Dictionary" : "btnIgnoreOnce";
        // Keeps the ignore button from being pressed a second time by a turn that comes before the
        // dialog has closed.
        if (steps.contains(QLatin1String(button)))
            return false;
        steps << QLatin1String(button);
        // Clicked outside this answer: the box it brings up is answered by
        // the next turn of the same timer.
        QTimer::singleShot(0, dialog.findChild<QPushButton *>(QLatin1String(button)),
                           &QPushButton::click);
        return true;
    });
    // The failed adding must not end the dialog, so the result comes from the second button and
    // not from the first. The log then proves the order, and that the box has the dialog as its
    // parent.
    QCOMPARE(int(dialog.checkWord(QStringLiteral("Hauss"))),
             int(KVXSpellCheckerDialog::IgnoreOnce));
    QCOMPARE(steps,
             (QStringList { QStringLiteral("btnAdd2Dictionary"),
                            QStringLiteral("box over ") + dialog.objectName(),
                            QStringLiteral("btnIgnoreOnce") }));
    QVERIFY(!QFileInfo::exists(blocker + QStringLiteral("/kvx_userDict_XX.txt")));
}

KVX_TEST_MAIN(TstSpellFields, KvxTest::Names)

#include "tst_spellfields.moc"
