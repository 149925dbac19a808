/*
 * Splits text into the words worth checking and underlines the rejected ones, one block at a time
 * as QSyntaxHighlighter asks for it. The splitting is static, so other code can use the same rule
 * without a highlighter.
 */
#include "widgets/kvxspellcheckerhighlighter.h"

#include "core/kvxglobals.h"
#include "widgets/kvxspellchecker.h"

#include <QTextCharFormat>
#include <QTextDocument>

KVXSpellCheckerHighlighter::KVXSpellCheckerHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

QVector<QPair<int, int>> KVXSpellCheckerHighlighter::checkedWords(const QString &text)
{
    const auto inWord = [](QChar c) { return c.isLetterOrNumber() || c.isMark(); };
    QVector<QPair<int, int>> words;
    const int size = text.size();
    int i = 0;
    while (i < size) {
        if (!inWord(text.at(i))) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < size && inWord(text.at(i)))
            ++i;
        const bool escaped = start > 0 && text.at(start - 1) == QLatin1Char('\\');
        // In "\tab an I" the run "tab" is dropped for its backslash and "I" for its length, which
        // leaves only (5, 2) for "an".
        if (i - start >= 2 && !escaped)
            words.append(qMakePair(start, i - start));
    }
    return words;
}

void KVXSpellCheckerHighlighter::highlightBlock(const QString &text)
{
    // characterCount also counts the document's closing paragraph separator, hence the minus one:
    // a text of exactly CheckedTextLength is still marked.
    if (!g_spellChecker || !g_spellChecker->isActive() || text.size() > CheckedBlockLength
        || document()->characterCount() - 1 > CheckedTextLength)
        return;
    QTextCharFormat mark;
    mark.setUnderlineColor(Qt::red);
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    for (const QPair<int, int> &word : checkedWords(text)) {
        if (!g_spellChecker->spell(text.mid(word.first, word.second)))
            setFormat(word.first, word.second, mark);
    }
}
