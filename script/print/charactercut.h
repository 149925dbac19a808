#ifndef PRINT_CHARACTERCUT_H
#define PRINT_CHARACTERCUT_H

#include <QString>

namespace print {
namespace helper {

// Where a text may be cut so that no character a reader sees is split: an
// accent stays on its letter, the two halves of a flag and the parts of a
// joined emoji (a family, a skin tone) stay together, and a character
// outside the basic plane is never halved. Every cut of a text the user
// wrote, on paper or into a file, goes through these.

// The last such boundary at or before position (a code-unit index); 0 when
// the first character already reaches past it.
int characterBoundaryBefore(const QString &text, int position);

// The longest start of text of at most maxLength code units that ends on a
// character boundary.
QString leftCharacters(const QString &text, int maxLength);

// text without its last character as a reader sees it.
void chopLastCharacter(QString &text);

} // namespace helper
} // namespace print

#endif // PRINT_CHARACTERCUT_H
