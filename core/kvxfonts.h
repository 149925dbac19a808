#ifndef KVXFONTS_H
#define KVXFONTS_H

// The printouts and forms name Windows fonts; on Linux they map to metric
// compatible free fonts (Arial -> Liberation Sans, MS Shell Dlg 2 and
// Lucida Sans Unicode -> DejaVu Sans). Call once after the application object
// exists.
class QFont;
class QString;

namespace KVXFonts {
void installSubstitutions();

// The family the font is actually drawn with: the substitute of a Windows
// name, the name itself for a real family.
QString usedFamily(const QFont &font);

// Same family, size, weight and style: what a user picks in a font dialog.
bool sameChoice(const QFont &a, const QFont &b);
} // namespace KVXFonts

#endif // KVXFONTS_H
