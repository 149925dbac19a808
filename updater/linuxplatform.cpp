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

std::string mainProgramSettingsPath()
{
    std::string base;
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char *home = std::getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/Tarnholm - Software/Werkjournal.conf";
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
    const std::optional<std::string> text = readWholeFile(mainProgramSettingsPath());
    if (!text)
        return std::nullopt;
    return iniIntValue(*text, "General", "language");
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
