// The graphical form of the dialogs, a loadable module beside verprobe so that
// the checker itself needs no Qt: it loads this only where a display is
// present and falls back to the text form when the module is missing.
#pragma once

#include "verprobe.h"

#define VERPROBE_GRAPHICAL_FORM_SYMBOL "verprobeShowGraphicalDialog"

// How long the keyboard must be still, with a notice in front, before the
// notice takes a key: keys typed for another window as it comes up never
// answer it.
constexpr int verprobeNoticeQuietMs = 1000;

extern "C" {
// shown, where given, is called once the dialog is on the screen.
using VerprobeShowDialog
    = int (*)(const verprobe::DialogTemplate *, const verprobe::DialogProc *, void (*shown)());

int verprobeShowGraphicalDialog(const verprobe::DialogTemplate *dialog,
                                const verprobe::DialogProc *proc, void (*shown)());
}
