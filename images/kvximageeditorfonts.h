#ifndef KVXIMAGEEDITORFONTS_H
#define KVXIMAGEEDITORFONTS_H

#include <QStringList>

#include <functional>

// Fonts of the image editor. Its symbols sit at the positions of a classic
// symbol font named "Wingdings"; the program brings its own small font of that
// name and loads it here, together with the editor's icons.
namespace KVXImageEditorFonts {

// Registers the symbol font and the editor's resources once per process;
// false when the font could not be loaded.
bool ensureLoaded();

// The families the editor needs ("Arial", "Wingdings", "Lucida Sans Unicode",
// in this order) that are neither installed under exactly that name nor
// replaced by an installed substitute.
QStringList missingFonts();

} // namespace KVXImageEditorFonts

#endif // KVXIMAGEEDITORFONTS_H
