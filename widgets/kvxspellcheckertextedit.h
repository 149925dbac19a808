#ifndef KVXSPELLCHECKERTEXTEDIT_H
#define KVXSPELLCHECKERTEXTEDIT_H

#include <QTextEdit>

#include <memory>

class KVXSpellCheckerFieldSupport;
class KVXSpellCheckerHighlighter;

// A rich-text field that underlines the words the dictionary rejects, offers
// corrections on a right click over one, and walks the whole text with the
// spell-check dialog. It works without a checker: no marks, no walk.
class KVXSpellCheckerTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit KVXSpellCheckerTextEdit(QWidget *parent = nullptr);
    ~KVXSpellCheckerTextEdit() override;

    KVXSpellCheckerHighlighter *highlighter() const;

public slots:
    void slot_replaceWordBySuggestion();
    void slot_add2Dictionary();
    void slot_checkSpelling();
    void slot_rehighlight();

protected:
    void enterEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::unique_ptr<KVXSpellCheckerFieldSupport> m_spell;
};

#endif // KVXSPELLCHECKERTEXTEDIT_H
