#ifndef KVXSPELLCHECKERHIGHLIGHTER_H
#define KVXSPELLCHECKERHIGHLIGHTER_H

#include <QPair>
#include <QSyntaxHighlighter>
#include <QVector>

// Underlines the words of a text document that g_spellChecker rejects, with
// the platform's wavy error line. It keeps nothing between blocks: every
// block is checked afresh, so words added elsewhere count at the next run.
class KVXSpellCheckerHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit KVXSpellCheckerHighlighter(QTextDocument *document);

    // The words of a text that the spell check looks at, as start and length:
    // the runs of letters and digits, split at every other character, so
    // that a word is judged alike before a blank, a comma, a quote or a
    // bracket. One-letter words and words right behind a backslash are left
    // alone. The marks, the menu and the walk through a text all take their
    // words from here, so that they never disagree on what a word is.
    static QVector<QPair<int, int>> checkedWords(const QString &text);

protected:
    void highlightBlock(const QString &text) override;
};

#endif // KVXSPELLCHECKERHIGHLIGHTER_H
