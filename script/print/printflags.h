#ifndef PRINTFLAGS_H
#define PRINTFLAGS_H

// The numbers of these enumerations are also the constants that print scripts
// pass in (print.flags), so they must never be renumbered.
namespace print {

enum Unit {
    UNIT_PIXEL = 0,
    UNIT_POINT = 1,
    UNIT_CENTIMETRE = 2,
    UNIT_MILLIMETRE = 3,
    UNIT_LOMETRIC = 4,
    UNIT_HIMETRIC = 5,
    UNIT_PERCENT = 6,
    UNIT_UNDEFINED = 7
};

enum Align { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

enum VAlign { VALIGN_TOP = 0, VALIGN_MIDDLE = 1, VALIGN_BOTTOM = 2 };

enum Fitting { FITTING_AUTO = 0, FITTING_MANUAL = 1 };

enum FlowPosition { POSITION_LEFT = 0, POSITION_CENTER = 1, POSITION_RIGHT = 2 };

} // namespace print

#endif // PRINTFLAGS_H
