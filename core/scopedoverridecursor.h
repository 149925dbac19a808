#ifndef SCOPEDOVERRIDECURSOR_H
#define SCOPEDOVERRIDECURSOR_H

#include <Qt>

// Pushes an override cursor for the lifetime of the object, whatever cursor
// is already set, and removes exactly that level again.
class ScopedOverrideCursor
{
public:
    explicit ScopedOverrideCursor(Qt::CursorShape shape);
    ~ScopedOverrideCursor();
    ScopedOverrideCursor(const ScopedOverrideCursor &) = delete;
    ScopedOverrideCursor &operator=(const ScopedOverrideCursor &) = delete;
};

#endif // SCOPEDOVERRIDECURSOR_H
