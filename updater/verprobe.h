// The update checker's logic: switches, data files, error bits, comparison,
// message texts and the suppression files. Plain C++17 without Qt; everything
// that touches the system goes through verprobe::Platform.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace verprobe {

// Dialog templates and the ids of their controls.
enum : int { DialogUpdates = 101, DialogErrors = 102, DialogUpToDate = 103, DialogNoServer = 104 };
enum : int { IdOk = 1, IdCancel = 2, IdCheckBox = 1001, IdList = 1002, IdText = 1003 };

enum : int {
    ErrorConfigMissing = 1,
    ErrorConfigShort = 2,
    ErrorVersionsMissing = 4,
    ErrorNoConnection = 8,
    ErrorServerUnavailable = 16,
    ErrorServerFileInvalid = 32
};

enum : int { LanguageGerman = 1, LanguageEnglish = 2, LanguageSpanish = 3 };

// The server list's lines that take part in the comparison, and the longest
// each may be (its line end not counted): a longer one is no version line
// and is read as an empty one.
constexpr int serverListLines = 12;
constexpr std::size_t serverLineLimit = 1000;
constexpr int receiveTimeoutMs = 10000;

// --- helpers -----------------------------------------------------------------

// 1 German, 2 English, 3 Spanish from the main program's stored "language".
int messageLanguage(std::optional<std::int32_t> storedValue);

// No file the checker reads is larger: its own files are a few lines, and
// kvxdesk's settings file, whose language it reads, some megabytes at most.
constexpr std::size_t fileLimit = 64 * 1024 * 1024;

// The whole file byte for byte; nothing when it cannot be opened or read,
// holds no plain file (a FIFO, a device, a folder, also behind a link) or is
// longer than limit.
std::optional<std::string> readWholeFile(const std::string &path, std::size_t limit = fileLimit);

// Splits at the separator into at most maxCount lines, dropping a carriage
// return directly before a line-feed separator. Text behind the separator
// that ends the last line taken is ignored. Returns the number of lines.
int splitLines(const std::string &text, char separator, std::vector<std::string> &lines,
               int maxCount);

// The version list of a reply whose header has ended: its first lines, and
// what is remembered of it (those lines, joined by CR LF). False (nothing taken) when it is no list
// the checker can read: a body in a framing or coding it does not decode
// ("Transfer-Encoding", "Content-Encoding" other than "identity"), an
// interim answer (status 1xx) before the real one, a body that begins with
// another status line, or a bare CR in the header.
bool readServerList(const std::string &reply, std::vector<std::string> &lines, std::string &kept);

// Equal up to the first separator (or the end) of each.
bool sameName(const std::string &a, const std::string &b, char separator);

// Index of the first of the first count lines whose name equals name's, or -1.
int findByName(const std::vector<std::string> &lines, int count, const std::string &name);

bool sameText(const std::string &a, const std::string &b);

// "Name\t installed\t Update: server\r\n" for every installed component whose
// server version differs from the installed one (or from the remembered one
// when known is given and names the component).
std::string updateList(const std::vector<std::string> &installed,
                       const std::vector<std::string> *known,
                       const std::vector<std::string> &server);

// One message line per set bit, in bit order.
std::string errorText(int errorBits, int language);

// A host or host:port that an address can be made of: a name or IPv4
// address, or an IPv6 address in brackets, and a port from 1 to 65535.
bool usableHost(const std::string &host);

// The update-page host of the language's edition as the build names it
// (kvxdesk's setting); empty where it names none.
std::string editionHost(int language);

// The maker's update page for the language; never taken from a reply. Empty
// where the build names no usable host for the edition.
std::string updatePageUrl(int language);

// --- dialogs -------------------------------------------------------------------

enum class DialogKind {
    PushButton,
    DefaultPushButton,
    AutoCheckBox,
    StaticText,
    ListEdit,
    TextEdit,
    CentredEdit
};

struct DialogItem
{
    int id; // 0 for a static text without id
    DialogKind kind;
    const char *text;
    int x, y, width, height; // dialog units
};

struct DialogTemplate
{
    int id;
    const char *title;
    int width, height; // dialog units
    const char *font;
    std::vector<DialogItem> items;
};

const DialogTemplate *dialogTemplate(int id);

// What a shown dialog offers its procedure, in the manner of a dialog box
// manager: item texts, hiding, check state and ending.
class DialogWindow
{
public:
    virtual ~DialogWindow() = default;
    virtual void setItemText(int item, const std::string &text) = 0;
    virtual void hideItem(int item) = 0;
    virtual void setFocusItem(int item) = 0;
    virtual bool isChecked(int item) const = 0;
    virtual void end(int result) = 0;
};

// Init once at start; Command with IdOk or IdCancel for the buttons (Esc gives
// IdCancel); Close for the close box.
enum class DialogEvent { Init, Command, Close };
using DialogProc = std::function<void(DialogWindow &, DialogEvent, int command)>;

// --- platform ------------------------------------------------------------------

class Platform
{
public:
    virtual ~Platform() = default;
    // Folder of the running program file, without a trailing separator.
    virtual std::string programFolder() = 0;
    virtual std::optional<std::int32_t> storedLanguage() = 0;
    // Download result as the version list download gives it; reply is left
    // empty when nothing came.
    virtual int download(const std::string &address, int timeoutMs,
                         std::optional<std::string> &reply)
        = 0;
    virtual void openPage(const std::string &url) = 0;
    // Runs the dialog modally until its procedure ends it; returns the result.
    virtual int showDialog(int dialog, const DialogProc &proc) = 0;
};

// --- the run -------------------------------------------------------------------

struct RunState
{
    bool automatic = false;
    int language = LanguageGerman;
    std::string updateList;
    std::string errorText;
    std::string keptServerList;
    std::string updatePage;
    Platform *platform = nullptr;
};

void updatesDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command);
void errorsDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command);
void upToDateDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command);
// The box over the updates dialog when "Update..." has no page to open.
void noServerDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command);

// commandLine is the text after the program name. Returns the exit code.
int run(const std::string &commandLine, Platform &platform);

} // namespace verprobe
