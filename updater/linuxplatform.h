// The checker's platform on Linux: the program folder from the running
// binary, "language" from the main program's settings file, the download over
// a POSIX socket, the update page through xdg-open and the dialogs through the
// text form or, where a display is present, the graphical form module.
#pragma once

#include "verprobe.h"

#include <string>
#include <vector>

namespace verprobe {

class LinuxPlatform : public Platform
{
public:
    std::string programFolder() override;
    std::optional<std::int32_t> storedLanguage() override;
    int download(const std::string &address, int timeoutMs,
                 std::optional<std::string> &reply) override;
    void openPage(const std::string &url) override;
    int showDialog(int dialog, const DialogProc &proc) override;
};

// The text after the program name, as the system hands it to a program that
// reads its command line whole: the arguments joined by blanks.
std::string commandLineText(int argc, char *argv[]);

// The settings file QSettings("Tarnholm - Software", "Werkjournal") writes.
std::string mainProgramSettingsPath();

// The files that settings class reads from, in the order it looks a key up:
// the user's file and the organisation's, then those of every folder of
// XDG_CONFIG_DIRS (the program's of each, then the organisation's of each).
// Folders are taken as the variables give them, relative ones included.
std::vector<std::string> mainProgramSettingsFiles();

// The integer value of key in [section] of an INI text, read as the main
// program reads it (settingsini.h).
std::optional<std::int32_t> iniIntValue(const std::string &iniText, const std::string &section,
                                        const std::string &key);

} // namespace verprobe
