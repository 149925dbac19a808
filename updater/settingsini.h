// The main program's settings file as its settings class reads it: lines,
// comments, sections, escapes, quotes, lists and "@" values by the same
// rules, so that the checker and the program take one stored value for the
// same file, however it was edited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace verprobe {

// The text of key in [section] as the settings class hands it out, the last
// of several; nothing where the key is missing, or where its value is no
// text (a list, "@Invalid()", a stored rectangle or the like). Characters
// beyond Latin-1 (from escapes) are kept as UTF-16 units.
// present, where given, tells whether the key is in the section at all,
// whatever its value: the settings class takes a key from the first file
// that has it.
std::optional<std::u16string> iniText(const std::string &iniText, const std::string &section,
                                      const std::string &key, bool *present = nullptr);

// The text as a number the way the program reads it: blanks at either end
// dropped, then an optional sign and decimal digits only, within 32 bits.
std::optional<std::int32_t> iniNumber(const std::u16string &text);

} // namespace verprobe
