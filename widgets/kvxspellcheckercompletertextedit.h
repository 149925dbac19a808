#ifndef KVXSPELLCHECKERCOMPLETERTEXTEDIT_H
#define KVXSPELLCHECKERCOMPLETERTEXTEDIT_H

#include "widgets/kvxcompletertextedit.h"

#include <memory>

class KVXSpellCheckerFieldSupport;
class KVXSpellCheckerHighlighter;

// The suggestion text field with spell checking: it keeps every behaviour of
// the field with suggestions and adds the marks, the correction menu and the
// walk of the plain spell-checking field.
class KVXSpellCheckerCompleterTextEdit : public KVXCompleterTextEdit
{
    Q_OBJECT

public:
    explicit KVXSpellCheckerCompleterTextEdit(QWidget *parent = nullptr);
    ~KVXSpellCheckerCompleterTextEdit() override;

    KVXSpellCheckerHighlighter *highlighter() const;

public slots:
    void slot_replaceWordBySuggestion();
    void slot_add2Dictionary();
    void slot_checkSpelling();
    void slot_rehighlight();

protected:
    void enterEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::unique_ptr<KVXSpellCheckerFieldSupport> m_spell;
};

#endif // KVXSPELLCHECKERCOMPLETERTEXTEDIT_H
