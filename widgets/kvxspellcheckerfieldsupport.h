#ifndef KVXSPELLCHECKERFIELDSUPPORT_H
#define KVXSPELLCHECKERFIELDSUPPORT_H

#include <QPoint>
#include <QPointer>
#include <QTextCursor>

#include <functional>

class KVXSpellCheckerHighlighter;
class QContextMenuEvent;
class QMenu;
class QObject;
class QTextEdit;

// What the two spell-checking text fields share, whatever their base class:
// the highlighter on the field's document, the context menu with the
// dictionary's suggestions, and the walk through the whole text with the
// spell-check dialog. The field owns it and outlives it; the menu entries
// are connected with the field as their context, so they end with it.
class KVXSpellCheckerFieldSupport
{
public:
    explicit KVXSpellCheckerFieldSupport(QTextEdit *field);
    ~KVXSpellCheckerFieldSupport();
    KVXSpellCheckerFieldSupport(const KVXSpellCheckerFieldSupport &) = delete;
    KVXSpellCheckerFieldSupport &operator=(const KVXSpellCheckerFieldSupport &) = delete;

    // Shows the suggestion menu over a rejected word, otherwise the field's
    // standard menu, with "Rechtschreibung prüfen" running check when the
    // field offers one.
    void contextMenu(QContextMenuEvent *event, const std::function<void()> &check);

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
