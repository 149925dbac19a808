#ifndef KVXSPELLCHECKERFIELDSUPPORT_H
#define KVXSPELLCHECKERFIELDSUPPORT_H

#include <QPoint>
#include <QPointer>
#include <QTextCursor>

class KVXSpellCheckerHighlighter;
class QContextMenuEvent;
class QMenu;
class QObject;
class QTextEdit;

// What the two spell-checking text fields share, whatever their base class:
// the highlighter on the field's document, the context menu with the
// dictionary's suggestions, and the walk through the whole text with the
// spell-check dialog. The field owns it and outlives it; the menu entries
// call the field's slots by name, which forward here.
class KVXSpellCheckerFieldSupport
{
public:
    explicit KVXSpellCheckerFieldSupport(QTextEdit *field);
    ~KVXSpellCheckerFieldSupport();
    KVXSpellCheckerFieldSupport(const KVXSpellCheckerFieldSupport &) = delete;
    KVXSpellCheckerFieldSupport &operator=(const KVXSpellCheckerFieldSupport &) = delete;

    // Shows the suggestion menu over a rejected word, otherwise the field's
    // standard menu, with "Rechtschreibung prüfen" when offerCheck is set.
    void contextMenu(QContextMenuEvent *event, bool offerCheck);

    void replaceWordBySuggestion(const QString &suggestion);
    void add2Dictionary();
    void checkSpelling();
    void rehighlight();

    KVXSpellCheckerHighlighter *highlighter() const;

private:
    QTextCursor wordAtRequest() const;
    QMenu *suggestionMenu(const QString &word);

    QTextEdit *m_field;
    // A child of the document, which a new document for the field takes
    // with it.
    QPointer<KVXSpellCheckerHighlighter> m_highlighter;
    QPoint m_requestPosition;
};

#endif // KVXSPELLCHECKERFIELDSUPPORT_H
