#ifndef KVXSPELLCHECKERHIGHLIGHTER_H
#define KVXSPELLCHECKERHIGHLIGHTER_H

#include <QSyntaxHighlighter>

// Underlines the words of a text document that g_spellChecker rejects, with
// the platform's wavy error line. It keeps nothing between blocks: every
// block is checked afresh, so words added elsewhere count at the next run.
class KVXSpellCheckerHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit KVXSpellCheckerHighlighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;
};

#endif // KVXSPELLCHECKERHIGHLIGHTER_H
