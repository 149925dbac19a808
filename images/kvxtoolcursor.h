#ifndef KVXTOOLCURSOR_H
#define KVXTOOLCURSOR_H

#include <Qt>

// The cursor of the image editor's chosen tool: where the tool can click and
// where it cannot. It lives from the choice of the tool to its use or reset,
// across events of the view and the scene, so it is no scope of its own; it
// holds at most one override level and gives back only that one.
namespace KVXToolCursor {
void show(Qt::CursorShape shape);
void clear();
} // namespace KVXToolCursor

#endif // KVXTOOLCURSOR_H
