#include "widgets/kvxspellcheckerhighlighter.h"

#include "core/kvxglobals.h"
#include "widgets/kvxspellchecker.h"

#include <QRegularExpression>
#include <QTextCharFormat>

KVXSpellCheckerHighlighter::KVXSpellCheckerHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
}

void KVXSpellCheckerHighlighter::highlightBlock(const QString &text)
{
    if (!g_spellChecker || !g_spellChecker->isActive())
        return;
    const QString simplified = text.simplified();
    if (simplified.isEmpty())
        return;

    // Unicode properties make umlauts and other letters word characters, both
    // in the split and in the word boundaries below.
    static const QRegularExpression separators(QStringLiteral("([^\\w,^\\\\]|(?=\\\\))+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QTextCharFormat mark;
    mark.setUnderlineColor(Qt::red);
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);

    const QStringList tokens = simplified.split(separators, Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        if (token.size() < 2 || token.startsWith(QLatin1Char('\\')) || g_spellChecker->spell(token))
            continue;
        // The token is the user's text: a caret or another special character
        // in it must not change what the expression looks for.
        const QRegularExpression occurrence(
            QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(token)),
            QRegularExpression::UseUnicodePropertiesOption);
        int from = 0;
        QRegularExpressionMatch match;
        while ((match = occurrence.match(text, from)).hasMatch()) {
            setFormat(match.capturedStart(), token.size(), mark);
            from = match.capturedStart() + 1;
        }
    }
}
