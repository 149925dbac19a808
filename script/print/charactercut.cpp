#include "script/print/charactercut.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace print {
namespace helper {

namespace {

// A cut far into a long text looks only at the text around it: the finder
// works out every boundary of what it is given. A character cluster longer
// than this (a letter under dozens of accents) may then be cut inside.
constexpr int Reach = 256;

bool isRegionalIndicatorAt(const QString &text, int i)
{
    // U+1F1E6 to U+1F1FF, the letters two of which make a flag.
    return i >= 1 && text.at(i).isLowSurrogate() && text.at(i - 1).unicode() == 0xD83C
        && text.at(i).unicode() >= 0xDDE6 && text.at(i).unicode() <= 0xDDFF;
}

} // namespace

int characterBoundaryBefore(const QString &text, int position)
{
    const int n = int(text.size());
    if (position >= n)
        return n;
    if (position <= 0)
        return 0;
    int from = std::max(0, position - Reach);
    // Flags pair their letters counted from the first of a run: the window
    // begins before the run, and never inside a surrogate pair.
    while (from > 0 && (text.at(from).isLowSurrogate() || isRegionalIndicatorAt(text, from - 1)))
        --from;
    const int to = std::min(n, position + Reach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(position - from);
    if (finder.isAtBoundary())
        return position;
    const int before = finder.toPreviousBoundary();
    return before < 0 ? from : from + before;
}

QString leftCharacters(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    return text.left(characterBoundaryBefore(text, std::max(0, maxLength)));
}

void chopLastCharacter(QString &text)
{
    if (text.isEmpty())
        return;
    text.truncate(characterBoundaryBefore(text, int(text.size()) - 1));
}

} // namespace helper
} // namespace print
