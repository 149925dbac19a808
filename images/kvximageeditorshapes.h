#ifndef KVXIMAGEEDITORSHAPES_H
#define KVXIMAGEEDITORSHAPES_H

#include <QPolygonF>

// Outlines of the arrow, triangle and diamond symbols of the image editor, in
// local units before scaling. The icon generator draws its arrow icons from the
// same table, so buttons and placed symbols cannot drift apart.
namespace KVXImageEditorShapes {

// The polygon of a symbol tool code (1-4, 9-22, 27-30, 34); empty for any
// other code.
QPolygonF polygon(int toolCode);

} // namespace KVXImageEditorShapes

#endif // KVXIMAGEEDITORSHAPES_H
