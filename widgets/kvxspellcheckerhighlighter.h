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

    // The marks cost a dictionary look-up per word, some 1.5 ms for 1,000
    // characters: for the whole paragraph at every key typed into it and
    // for the whole text at every showing. A paragraph or a text longer than
    // these gets no marks, so that a key stays under 20 ms and a showing
    // near a tenth of a second. The walk through the text still checks all.
    static constexpr int CheckedBlockLength = 20000;
    static constexpr int CheckedTextLength = 100000;

protected:
    void highlightBlock(const QString &text) override;
};

#endif // KVXSPELLCHECKERHIGHLIGHTER_H
