#include "widgets/kvxspellcheckercompletertextedit.h"

#include "core/kvxlanguage.h"
#include "core/kvxmessage.h"
#include "widgets/kvxeditordialogscope.h"
#include "widgets/kvxspellcheckerfieldsupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QSettings>

namespace {
// The language without a dictionary: its fields offer no walk.
constexpr int LanguageWithoutCheck = 36;
} // namespace

KVXSpellCheckerCompleterTextEdit::KVXSpellCheckerCompleterTextEdit(QWidget *parent)
    : KVXCompleterTextEdit(parent)
    , m_spell(new KVXSpellCheckerFieldSupport(this))
{
}

KVXSpellCheckerCompleterTextEdit::~KVXSpellCheckerCompleterTextEdit() = default;

KVXSpellCheckerHighlighter *KVXSpellCheckerCompleterTextEdit::highlighter() const
{
    return m_spell->highlighter();
}

void KVXSpellCheckerCompleterTextEdit::slot_replaceWordBySuggestion()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        m_spell->replaceWordBySuggestion(action->data().toString());
}

void KVXSpellCheckerCompleterTextEdit::slot_add2Dictionary()
{
    m_spell->add2Dictionary();
}

void KVXSpellCheckerCompleterTextEdit::slot_checkSpelling()
{
    // A correction in the start shown would be lost with it.
    if (showsTextHead()) {
        // Nothing of the field is touched after the box.
        const bool stillOpen = KVXEditorDialogScope::show(this, [this] {
            KVXMessage::information(this, tr("Rechtschreibprüfung"),
                                    tr("Dieser Text ist zu lang, um ihn hier zu prüfen: "
                                       "angezeigt wird nur sein Anfang."));
        });
        Q_UNUSED(stillOpen)
        return;
    }
    m_spell->checkSpelling();
}

void KVXSpellCheckerCompleterTextEdit::slot_rehighlight()
{
    m_spell->rehighlight();
}

void KVXSpellCheckerCompleterTextEdit::enterEvent(QEvent *event)
{
    // Words may have been added in another field or in the dialog.
    m_spell->rehighlight();
    KVXCompleterTextEdit::enterEvent(event);
}

void KVXSpellCheckerCompleterTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // A correction would change a text that is not stored from this field.
    if (showsTextHead()) {
        KVXCompleterTextEdit::contextMenuEvent(event);
        return;
    }
    const QSettings settings;
    if (KVXLanguage::storedLanguage(settings) != LanguageWithoutCheck)
        m_spell->contextMenu(event, [this] { slot_checkSpelling(); });
    else
        m_spell->contextMenu(event, nullptr);
}
