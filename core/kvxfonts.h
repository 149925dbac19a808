#ifndef KVXFONTS_H
#define KVXFONTS_H

// The printouts and forms name Windows fonts; on Linux they map to metric
// compatible free fonts (Arial -> Liberation Sans, MS Shell Dlg 2 and
// Lucida Sans Unicode -> DejaVu Sans). Call once after the application object
// exists.
namespace KVXFonts {
void installSubstitutions();
}

#endif // KVXFONTS_H
