#include "widgets/kvxspellcheckerfieldsupport.h"

#include "core/kvxglobals.h"
#include "core/kvxmessage.h"
#include "widgets/kvxeditordialogscope.h"
#include "widgets/kvxspellchecker.h"
#include "widgets/kvxspellcheckerdialog.h"
#include "widgets/kvxspellcheckerhighlighter.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The menu entries that bring up a window of their own.
const QString AddToDictionary = QStringLiteral("addToDictionary");
const QString CheckSpelling = QStringLiteral("checkSpelling");

QString fieldTr(const char *text)
{
    return QCoreApplication::translate("KVXSpellCheckerTextEdit", text);
}

void letEventsRun()
{
    QCoreApplication::processEvents();
}

} // namespace

KVXSpellCheckerFieldSupport::KVXSpellCheckerFieldSupport(QTextEdit *field)
    : m_field(field)
    , m_highlighter(new KVXSpellCheckerHighlighter(field->document()))
{
}

KVXSpellCheckerFieldSupport::~KVXSpellCheckerFieldSupport()
{
    delete m_highlighter;
}

KVXSpellCheckerHighlighter *KVXSpellCheckerFieldSupport::highlighter() const
{
    return m_highlighter;
}

QTextCursor KVXSpellCheckerFieldSupport::wordAtRequest() const
{
    // The word the marks know, not the text layout's idea of a word, which
    // keeps dots and apostrophes inside it.
    QTextCursor cursor = m_field->cursorForPosition(m_requestPosition);
    const QTextBlock block = cursor.block();
    const int inBlock = cursor.position() - block.position();
    for (const QPair<int, int> &word : KVXSpellCheckerHighlighter::checkedWords(block.text())) {
        if (inBlock >= word.first && inBlock <= word.first + word.second) {
            cursor.setPosition(block.position() + word.first);
            cursor.setPosition(block.position() + word.first + word.second,
                               QTextCursor::KeepAnchor);
            return cursor;
        }
    }
    cursor.clearSelection();
    return cursor;
}

QMenu *KVXSpellCheckerFieldSupport::suggestionMenu(const QString &word)
{
    auto *menu = new QMenu(m_field);
    QFont bold = menu->font();
    bold.setBold(true);
    const QStringList suggestions = g_spellChecker->suggest(word);
    for (const QString &suggestion : suggestions) {
        // An '&' in a menu text marks a shortcut letter; the data keeps the
        // word as the dictionary gave it.
        QAction *action
            = menu->addAction(QString(suggestion).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setData(suggestion);
        action->setFont(bold);
        QObject::connect(action, &QAction::triggered, m_field,
                         [this, suggestion] { replaceWordBySuggestion(suggestion); });
    }
    if (!suggestions.isEmpty())
        menu->addSeparator();
    // Run by contextMenu once the menu is done: it may bring up a box.
    menu->addAction(fieldTr("Zum Wörterbuch hinzufügen"))->setObjectName(AddToDictionary);
    return menu;
}

void KVXSpellCheckerFieldSupport::contextMenu(QContextMenuEvent *event,
                                              const std::function<void()> &check)
{
    m_requestPosition = event->pos();
    event->accept();
    // The menu, and a box or the dialog that one of its entries shows, take
    // the focus from the field. A cell editor stays open under them; should
    // it go all the same, the menu (its child) goes with it, and so does
    // this object: nothing of either is touched after that.
    QTextEdit *const field = m_field;
    // The entries that bring up a box or a dialog run once the menu is
    // closed and done with the key or click that chose them: should the
    // field go under that window, the menu would go too while its own
    // event is still under way.
    const std::optional<QString> entry = KVXEditorDialogScope::ask(field, [this, &check] {
        QPointer<QMenu> menu;
        const bool hasSelection = m_field->textCursor().hasSelection();
        if (!hasSelection && g_spellChecker && g_spellChecker->isActive()) {
            const QString word = wordAtRequest().selectedText();
            if (!word.isEmpty() && !g_spellChecker->spell(word))
                menu = suggestionMenu(word);
        }
        if (!menu) {
            menu = m_field->createStandardContextMenu();
            if (check) {
                menu->addSeparator();
                menu->addAction(fieldTr("Rechtschreibung prüfen"))->setObjectName(CheckSpelling);
            }
        }
        QString chosen;
        for (QAction *action : menu->actions()) {
            const QString name = action->objectName();
            if (name == AddToDictionary || name == CheckSpelling)
                QObject::connect(action, &QAction::triggered, menu,
                                 [&chosen, name] { chosen = name; });
        }
        menu->exec(QCursor::pos());
        delete menu;
        return chosen;
    });
    if (!entry)
        return;
    if (*entry == AddToDictionary)
        add2Dictionary();
    else if (*entry == CheckSpelling && check)
        check();
}

void KVXSpellCheckerFieldSupport::replaceWordBySuggestion(const QString &suggestion)
{
    int caret = m_field->textCursor().position();
    QTextCursor word = wordAtRequest();
    const int start = word.selectionStart();
    const int end = word.selectionEnd();
    word.insertText(suggestion);
    // The caret keeps its place in the text around the word: behind it, it
    // moves by the change in length; before it, it stays.
    if (caret >= end)
        caret += suggestion.size() - (end - start);
    else if (caret > start)
        caret = start + suggestion.size();
    QTextCursor after = m_field->textCursor();
    after.setPosition(caret);
    m_field->setTextCursor(after);
}

void KVXSpellCheckerFieldSupport::add2Dictionary()
{
    if (!g_spellChecker || !g_spellChecker->isActive())
        return;
    // A user dictionary that cannot be written is said in a box; this object
    // belongs to the field, and goes if the field goes meanwhile.
    const int caret = m_field->textCursor().position();
    const QString word = wordAtRequest().selectedText();
    QTextEdit *const field = m_field;
    if (!KVXEditorDialogScope::ask(field, [word, field] {
             return g_spellChecker->addToUserDictionary(word, field);
         }).has_value())
        return;
    QTextCursor back = m_field->textCursor();
    back.setPosition(caret);
    m_field->setTextCursor(back);
    rehighlight();
}

void KVXSpellCheckerFieldSupport::rehighlight()
{
    if (m_highlighter)
        m_highlighter->rehighlight();
}

namespace {

// The word as the walk found it, in the field's current text. While the dialog
// has the focus the field may be stored and filled anew; its text is then the
// same but every cursor into it was moved, so the walk keeps plain positions
// and finds its word again before it changes anything.
QTextCursor wordInCurrentText(QTextDocument *document, int start, const QString &word)
{
    const int length = word.size();
    const auto at = [&](int position) {
        QTextCursor cursor(document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        return cursor;
    };
    if (start >= 0 && start + length < document->characterCount()
        && at(start).selectedText() == word)
        return at(start);
    // The text did change: the nearest occurrence is the one the user saw.
    QTextCursor best;
    QTextCursor next = document->find(
        word, 0, QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
    while (!next.isNull()) {
        if (best.isNull()
            || qAbs(next.selectionStart() - start) < qAbs(best.selectionStart() - start))
            best = next;
        next = document->find(word, next.selectionEnd(),
                              QTextDocument::FindWholeWords | QTextDocument::FindCaseSensitively);
    }
    return best;
}

// The first word at or behind position that the marks would look at,
// selected; a null cursor when there is none.
QTextCursor nextCheckedWord(QTextDocument *document, int position)
{
    for (QTextBlock block = document->findBlock(qMax(0, position)); block.isValid();
         block = block.next()) {
        const int from = position - block.position();
        for (const QPair<int, int> &word : KVXSpellCheckerHighlighter::checkedWords(block.text())) {
            if (word.first < from)
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(block.position() + word.first);
            cursor.setPosition(block.position() + word.first + word.second,
                               QTextCursor::KeepAnchor);
            return cursor;
        }
    }
    return QTextCursor();
}

} // namespace

void KVXSpellCheckerFieldSupport::checkSpelling()
{
    if (!g_spellChecker)
        return;
    // The walk lets events run between words; the field may go away with its
    // window meanwhile, and the user must not change the text under it.
    QPointer<QTextEdit> field = m_field;
    struct ReadOnlyDuringWalk
    {
        QPointer<QTextEdit> field;
        bool before;
        ~ReadOnlyDuringWalk()
        {
            if (field)
                field->setReadOnly(before);
        }
    } readOnly { field, field->isReadOnly() };
    field->setReadOnly(true);
    QPointer<KVXSpellCheckerDialog> dialog = new KVXSpellCheckerDialog(g_spellChecker, field);
    const auto gone = [&] { return !field || !dialog; };

    // Where the caret stood in the text, moved along with every replacement
    // in front of it: the number it had would now point into another word.
    // Kept as a number, not as a cursor, for a field filled anew while the
    // dialog is up moves every cursor into it.
    int caret = field->textCursor().position();
    const auto followEdit = [&caret](int at, int removed, int added) {
        if (caret >= at + removed)
            caret += added - removed;
        else if (caret > at)
            caret = at + added;
    };
    int position = 0;
    bool found = false;
    bool aborted = false;

    // The dialog takes the focus: a cell editor stays open under the walk,
    // which ends as soon as the field or its dialog went.
    const bool walked = KVXEditorDialogScope::show(field, [&] {
        while (!aborted) {
            letEventsRun();
            if (gone())
                return;
            QTextDocument *document = field->document();
            QTextCursor walk = nextCheckedWord(document, position);
            if (walk.isNull())
                break;
            const int start = walk.selectionStart();
            const QString word = walk.selectedText();
            position = walk.selectionEnd();

            if (!g_spellChecker->spell(word)) {
                found = true;
                QTextCursor caretAtWord = walk;
                caretAtWord.setPosition(start);
                field->setTextCursor(caretAtWord);
                field->ensureCursorVisible();
                QTextEdit::ExtraSelection mark;
                mark.cursor = walk;
                mark.format.setBackground(QColor(QStringLiteral("#ff6060")));
                mark.format.setForeground(QColor(QStringLiteral("#000000")));
                field->setExtraSelections({ mark });
                letEventsRun();
                if (gone())
                    return;

                const auto asked
                    = KVXEditorDialogScope::ask(field, [&] { return dialog->checkWord(word); });
                if (!asked || gone())
                    return;
                const KVXSpellCheckerDialog::SpellCheckAction action = *asked;
                field->setExtraSelections({});
                letEventsRun();
                if (gone())
                    return;
                document = field->document();
                walk = wordInCurrentText(document, start, word);
                if (walk.isNull()) {
                    // The word went away meanwhile: go on behind where it stood.
                    walk = QTextCursor(document);
                    walk.setPosition(qBound(0, start, document->characterCount() - 1));
                } else {
                    field->setTextCursor(walk);
                }

                const bool wordThere = walk.hasSelection();
                switch (wordThere || action == KVXSpellCheckerDialog::AbortCheck
                            ? action
                            : KVXSpellCheckerDialog::IgnoreOnce) {
                case KVXSpellCheckerDialog::AbortCheck:
                    aborted = true;
                    break;
                case KVXSpellCheckerDialog::ReplaceOnce: {
                    const QString replacement = dialog->replacement();
                    followEdit(walk.selectionStart(), walk.selectionEnd() - walk.selectionStart(),
                               replacement.size());
                    walk.insertText(replacement);
                    break;
                }
                case KVXSpellCheckerDialog::ReplaceAll: {
                    const QString replacement = dialog->replacement();
                    walk.beginEditBlock();
                    followEdit(walk.selectionStart(), walk.selectionEnd() - walk.selectionStart(),
                               replacement.size());
                    walk.insertText(replacement);
                    // Later occurrences only, in any case; the walk goes on right
                    // behind the first replacement so that no word is skipped,
                    // however long the replacement is.
                    const int resume = walk.position();
                    QTextCursor next = document->find(word, resume, QTextDocument::FindWholeWords);
                    while (!next.isNull()) {
                        followEdit(next.selectionStart(),
                                   next.selectionEnd() - next.selectionStart(), replacement.size());
                        next.insertText(replacement);
                        next = document->find(word, next.position(), QTextDocument::FindWholeWords);
                    }
                    walk.endEditBlock();
                    walk.setPosition(resume);
                    field->setTextCursor(walk);
                    break;
                }
                case KVXSpellCheckerDialog::IgnoreOnce:
                case KVXSpellCheckerDialog::IgnoreAll:
                case KVXSpellCheckerDialog::AddToDict:
                    break;
                }
                if (aborted)
                    break;
                // Never stand still: a word that came back where it stood would
                // be walked forever. Behind a word there is never a letter, so
                // one step on never skips the next word.
                position = qMax(walk.position(), start + 1);
            }
        }
    });
    if (!walked || gone())
        return;

    delete dialog;
    if (!KVXEditorDialogScope::show(field, [&] {
            KVXMessage::information(
                field, fieldTr("Rechtschreibprüfung"),
                found ? fieldTr("Die Rechtschreibprüfung ist beendet.")
                      : fieldTr("Die Rechtschreibprüfung konnte keinen Fehler finden."));
        }))
        return;
    QTextDocument *document = field->document();
    QTextCursor back(document);
    back.setPosition(qBound(0, caret, document->characterCount() - 1));
    field->setTextCursor(back);
}
