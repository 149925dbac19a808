#ifndef KVXSKETCHCANVAS_H
#define KVXSKETCHCANVAS_H

#include <QPixmap>

class KVXError;

// The white canvas a new sketch starts on, at the size the user set for
// sketches. The report editor's sketch buttons and the sketch editor itself
// take it from here, so every sketch starts on a canvas that the store and
// the printouts accept.
namespace KVXSketchCanvas {
// A stored size under 1 pixel or over 100 megapixels, or none that reads as
// a number, gives the default size and a warning in *notice for the caller
// to show (no error otherwise).
QPixmap make(KVXError *notice);
} // namespace KVXSketchCanvas

#endif // KVXSKETCHCANVAS_H
