#include "linuxplatform.h"

#include "qtdialogform.h"
#include "settingsini.h"
#include "textdialog.h"
#include "versionfetch.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char **environ;

namespace verprobe {

namespace {

bool displayPresent()
{
    // A platform that shows nothing would leave the dialog waiting for a
    // click that never comes; kvxdesk may run that way and we inherit it.
    if (const char *platform = std::getenv("QT_QPA_PLATFORM")) {
        std::string name(platform);
        name = name.substr(0, name.find(':')); // options follow a colon
        if (name == "offscreen" || name == "minimal")
            return false;
    }
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// The graphical form from the module beside the program, or none.
VerprobeShowDialog graphicalForm(const std::string &folder)
{
    const std::string path = folder + "/verprobe_qtdialogs.so";
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    return reinterpret_cast<VerprobeShowDialog>(::dlsym(module, VERPROBE_GRAPHICAL_FORM_SYMBOL));
}

} // namespace

std::string commandLineText(int argc, char *argv[])
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return commandLine;
}

namespace {

const char *const organisationFolder = "/Tarnholm - Software";
const char *const programFile = "/Werkjournal.conf";

std::string userConfigFolder()
{
    // As the settings class takes it: a relative folder from the working
    // directory, no folder the home's ".config" (no home: the root's).
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] != '\0')
        return config;
    const char *home = std::getenv("HOME");
    return std::string(home && home[0] != '\0' ? home : "/") + "/.config";
}

} // namespace

std::string mainProgramSettingsPath()
{
    return userConfigFolder() + organisationFolder + programFile;
}

std::vector<std::string> mainProgramSettingsFiles()
{
    const std::string user = userConfigFolder();
    std::vector<std::string> files { user + organisationFolder + programFile,
                                     user + organisationFolder + ".conf" };
    std::vector<std::string> folders;
    const char *dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::string list = dirs && dirs[0] != '\0' ? dirs : "/etc/xdg";
    // Empty entries are kept, as the settings class keeps them.
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        folders.push_back(list.substr(start, colon == std::string::npos ? colon : colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    for (const std::string &folder : folders)
        files.push_back(folder + organisationFolder + programFile);
    for (const std::string &folder : folders)
        files.push_back(folder + organisationFolder + ".conf");
    return files;
}

std::optional<std::int32_t> iniIntValue(const std::string &text, const std::string &section,
                                        const std::string &key)
{
    const std::optional<std::u16string> value = iniText(text, section, key);
    return value ? iniNumber(*value) : std::nullopt;
}

std::string LinuxPlatform::programFolder()
{
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", &path[0], path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::string(".");
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::optional<std::int32_t> LinuxPlatform::storedLanguage()
{
    // The first file that has the key gives its value, whatever it is.
    for (const std::string &path : mainProgramSettingsFiles()) {
        const std::optional<std::string> text = readWholeFile(path);
        if (!text)
            continue;
        bool present = false;
        const std::optional<std::u16string> value = iniText(*text, "General", "language", &present);
        if (present)
            return value ? iniNumber(*value) : std::nullopt;
    }
    return std::nullopt;
}

int LinuxPlatform::download(const std::string &address, int timeoutMs,
                            std::optional<std::string> &reply)
{
    setReceiveTimeout(timeoutMs);
    return fetchHostPath(address, reply);
}

void LinuxPlatform::openPage(const std::string &url)
{
    // Tests and headless runs record the page instead of starting a browser.
    if (const char *log = std::getenv("VERPROBE_OPEN_LOG")) {
        if (std::FILE *file = std::fopen(log, "ab")) {
            std::fprintf(file, "%s\n", url.c_str());
            std::fclose(file);
        }
        return;
    }
    std::string program = "xdg-open";
    std::string argument = url;
    char *argv[] = { &program[0], &argument[0], nullptr };
    pid_t child;
    // Not waited for: the browser may outlive us, and we end right after.
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        std::fprintf(stderr, "xdg-open konnte nicht gestartet werden: %s\n", url.c_str());
}

namespace {
// kvxdesk starts the checker beside its own window, which may come up above
// the notice and keep the keyboard: it asks to hear, on standard output,
// while a notice waits for an answer, and takes no keys meanwhile.
void markNotice(const char *state)
{
    const char *wanted = std::getenv("VERPROBE_NOTICE_MARKS");
    if (!wanted || !*wanted)
        return;
    std::fprintf(stdout, "verprobe-notice: %s\n", state);
    std::fflush(stdout);
}
} // namespace

int LinuxPlatform::showDialog(int dialog, const DialogProc &proc)
{
    const DialogTemplate *source = dialogTemplate(dialog);
    if (!source)
        return -1;
    int result = 0;
    const VerprobeShowDialog show = displayPresent() && !std::getenv("VERPROBE_ANSWERS")
        ? graphicalForm(programFolder())
        : nullptr;
    if (show) {
        // Told once the notice is on the screen: until then the keys the
        // user types are kvxdesk's, and kvxdesk would drop them for a
        // notice that nobody can see yet.
        result = show(source, &proc, [] { markNotice("open"); });
    } else {
        markNotice("open");
        TextDialog text(*source, stdout);
        result = text.exec(proc);
    }
    markNotice("closed");
    return result;
}

} // namespace verprobe
