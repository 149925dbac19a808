/*
 * Passes menu, correction and walk requests to one support object built on this field, and
 * refreshes the marks whenever the mouse enters.
 */
#include "widgets/kvxspellcheckertextedit.h"

#include "widgets/kvxspellcheckerfieldsupport.h"
#include "widgets/kvxtextentry.h"

#include <QAction>
#include <QContextMenuEvent>

KVXSpellCheckerTextEdit::KVXSpellCheckerTextEdit(QWidget *parent)
    : QTextEdit(parent)
    , m_spell(new KVXSpellCheckerFieldSupport(this))
{
}

// Defined here because unique_ptr needs the complete support class to delete it. The support goes
// before the QTextEdit base, so the field still exists while the highlighter is removed.
KVXSpellCheckerTextEdit::~KVXSpellCheckerTextEdit() = default;

KVXSpellCheckerHighlighter *KVXSpellCheckerTextEdit::highlighter() const
{
    return m_spell->highlighter();
}

void KVXSpellCheckerTextEdit::slot_replaceWordBySuggestion()
{
    // The word comes from the data of the action that sent the signal, so a direct call, which has
    // no sender, changes nothing.
    if (auto *action = qobject_cast<QAction *>(sender()))
        m_spell->replaceWordBySuggestion(action->data().toString());
}

void KVXSpellCheckerTextEdit::slot_add2Dictionary()
{
    m_spell->add2Dictionary();
}

void KVXSpellCheckerTextEdit::slot_checkSpelling()
{
    m_spell->checkSpelling();
}

void KVXSpellCheckerTextEdit::slot_rehighlight()
{
    m_spell->rehighlight();
}

void KVXSpellCheckerTextEdit::enterEvent(QEvent *event)
{
    // Words may have been added in another field or in the dialog.
    m_spell->rehighlight();
    QTextEdit::enterEvent(event);
}

void KVXSpellCheckerTextEdit::focusInEvent(QFocusEvent *event)
{
    KVXTextEntry::continueAfterTab(this, event);
    QTextEdit::focusInEvent(event);
}

void KVXSpellCheckerTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_spell->contextMenu(event, [this] { slot_checkSpelling(); });
}
