/*
 * Compares the installed versions with a list from the update server and shows the outcome in a
 * dialog. run reads config.txt and versions.txt from the program folder, fetches the reply and
 * gathers failures as bits; without a failure, readServerList takes the list from the reply and
 * updateList finds the differences. RunState carries the mode, language and texts to the dialog
 * procedures, which act on the user's answer while run waits. The versions_known.txt, msg1.txt and
 * msg2.txt files have no folder in front, so they lie in the current directory, and they are read
 * and changed in automatic runs only.
 */
#include "verprobe.h"

#include "kvxupdateserver.h"
#include "versionfetch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace verprobe {

namespace {

const char *const configFile = "config.txt";
const char *const versionsFile = "versions.txt";
const char *const knownFile = "versions_known.txt";
const char *const errorsOffFile = "msg1.txt";
const char *const upToDateOffFile = "msg2.txt";
const char *const noMessages = "no messages";

// configLines is the number of lines read and also the number required: fewer set
// ErrorConfigShort. The other two limits just cap the reading, and lines beyond them are ignored.
const int configLines = 3;
const int versionLines = 20;
const int knownLines = 20;

// Indexed by language - 1.
const char *const errorMessages[6][3]
    = { { "- Die Datei 'config.txt' fehlt im Programmordner.\r\n",
          "- The file 'config.txt' does not exist in program folder.\r\n",
          "- El archivo 'config.txt' no está en la carpeta del programa.\r\n" },
        { "- Die Datei 'config.txt' ist ungültig.\r\n", "- The file 'config.txt' is corrupted.\r\n",
          "- El archivo 'config.txt' no es válido.\r\n" },
        { "- Die Datei 'versions.txt' fehlt im Programmordner.\r\n",
          "- The file 'versions.txt' does not exist in program folder.\r\n",
          "- El archivo 'versions.txt' no está en la carpeta del programa.\r\n" },
        { "- Es wurde keine Internet-Verbindung gefunden.\r\n",
          "- No internet connection found.\r\n", "- No hay acceso al internet.\r\n" },
        { "- Der Update-Server ist nicht erreichbar.\r\n",
          "- The update server is not available.\r\n", "- El servidor no está disponible.\r\n" },
        { "- Die Server-Datei ist ungültig.\r\n", "- The server file is corrupted.\r\n",
          "- El archivo del servidor no es válido.\r\n" } };

const char *const checkBoxTexts[3]
    = { "&Nicht mehr anzeigen", "&Don't show again", "&No mostrar este aviso de nuevo" };
const char *const errorHeadings[3]
    = { "Die Update-Prüfung ist aufgrund folgender Fehler fehlgeschlagen:",
        "The check for updates failed due to the following errors:",
        "La prueba de actualizaciones falló por los siguientes errores:" };
const char *const noUsableServerMessages[3]
    = { "Für diese Ausgabe des Programms ist kein nutzbarer Update-Server eingerichtet.\n",
        "This edition of the program has no usable update server.\n",
        "Esta edición del programa no tiene un servidor de actualizaciones utilizable.\n" };
const char *const upToDateMessages[3]
    = { "Ihre Programme sind auf dem aktuellen Stand.", "Your programs are up to date.",
        "Su programa está en el último estado." };

// Gives a valid index for the three-column text tables whatever comes in: a value outside the
// known languages falls back to the first column, the German one.
int languageIndex(int language)
{
    return (language >= LanguageGerman && language <= LanguageSpanish) ? language - 1 : 0;
}

// A missing or unreadable file counts as not switched off, so the message is shown. The words may
// stand anywhere in the file, so a line end added by an editor does no harm.
bool containsNoMessages(const char *path)
{
    const std::optional<std::string> text = readWholeFile(path);
    return text && text->find(noMessages) != std::string::npos;
}

// A state file that cannot be written is skipped without a message; writing
// beside it and renaming keeps the old content when the write fails half-way.
void replaceFile(const char *path, const std::string &content)
{
    const std::string temporary = std::string(path) + ".new";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return;
    const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose stands first so that the stream is closed even after a short write, and because
    // buffered bytes may fail only there. The rename is reached just when both went well; in the
    // other cases the temporary file is removed.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path) != 0)
        std::remove(temporary.c_str());
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Text behind the first ':' of a line, or nothing when there is none.
std::optional<std::string> versionOf(const std::string &line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // A line "name:" gives an empty version, which is not the same as none, and "name:1:2" gives
    // "1:2", since the first colon alone divides.
    return line.substr(colon + 1);
}

void initCheckBox(RunState &state, DialogWindow &dialog)
{
    dialog.setItemText(IdCheckBox, checkBoxTexts[languageIndex(state.language)]);
    if (!state.automatic)
        dialog.hideItem(IdCheckBox);
}

// OK of the error and up-to-date dialogs: the check box switches that
// message off or on again for automatic runs.
void storeMessageChoice(RunState &state, DialogWindow &dialog, const char *path)
{
    if (!state.automatic)
        return;
    if (dialog.isChecked(IdCheckBox))
        replaceFile(path, noMessages);
    else
        std::remove(path);
}

} // namespace

// A stored number that is not listed is treated like a missing one and gives German.
int messageLanguage(std::optional<std::int32_t> storedValue)
{
    if (!storedValue)
        return LanguageGerman;
    switch (*storedValue) {
    case 31:
    case 51:
    case 55:
        return LanguageEnglish;
    case 54:
    case 111:
        return LanguageSpanish;
    default:
        return LanguageGerman;
    }
}

std::optional<std::string> readWholeFile(const std::string &path, std::size_t limit)
{
    // Only a plain file counts: a FIFO would hold the checker (and kvxdesk,
    // which waits for it) before any window opens, and a link to a device
    // such as /dev/zero reads without end. Opened without blocking, so that
    // a FIFO is seen for what it is before anything waits on it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    // The check is made on the opened descriptor rather than on the path, so what is tested is the
    // very file that is read, even if the path is replaced in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // A file that grows while it is read, or one of the kernel's that tells
    // no size, ends at the limit too.
    std::string content;
    char chunk[4096];
    bool failed = false;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A file over the limit gives nothing at all rather than its first part. The error test
        // comes first, as a negative n would turn into a huge size in the cast.
        if (n < 0 || content.size() + static_cast<std::size_t>(n) > limit) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return content;
}

// Text behind the last separator counts as a line, even when empty: "a\nb\n" gives "a", "b" and
// "", and an empty text gives one empty line. So with a maxCount above 0 there is at least one
// line, which run relies on for config.front(). Once maxCount is reached the rest of the text is
// dropped, not joined to the last line.
int splitLines(const std::string &text, char separator, std::vector<std::string> &lines,
               int maxCount)
{
    lines.clear();
    std::size_t start = 0;
    while (static_cast<int>(lines.size()) < maxCount) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t end = found;
        // A CR goes only together with its LF; on a last line without LF it stays. The test
        // against start keeps an empty line from reaching back into the one before it.
        if (separator == '\n' && end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = found + 1;
    }
    return static_cast<int>(lines.size());
}

namespace {

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A header that makes the bytes after it something else than the text they
// stand for. Its lines end in CR LF or in a bare LF; the first is the status.
bool undecodedFraming(const std::string &header)
{
    // Searching for the first LF skips the status line. A last field without LF ends at the end of
    // the header, which also ends the loop.
    std::size_t line = header.find('\n');
    while (line != std::string::npos && line < header.size()) {
        ++line;
        std::size_t next = header.find('\n', line);
        if (next == std::string::npos)
            next = header.size();
        std::string field = header.substr(line, next - line);
        if (!field.empty() && field.back() == '\r')
            field.pop_back();
        const std::size_t colon = field.find(':');
        if (colon != std::string::npos) {
            const std::string name = lowered(trimmed(field.substr(0, colon)));
            // Names and values are compared in small letters because HTTP allows either case here.
            // With "chunked", size lines would stand among the list's lines, and a compressed body
            // is no text. Any value but "identity" counts, an empty one and a list of several
            // included.
            if ((name == "transfer-encoding" || name == "content-encoding")
                && lowered(trimmed(field.substr(colon + 1))) != "identity")
                return true;
        }
        line = next;
    }
    return false;
}

// A status line begins "HTTP/" in any letter case: a server (or whatever
// answers on its path) may write it in small letters, and a client reads it
// so.
bool statusLineAt(const std::string &reply, std::size_t at)
{
    // The length test has to come first: substr throws when at lies beyond the end. At exactly the
    // end it gives an empty string, which does not match.
    return at <= reply.size() && lowered(reply.substr(at, 5)) == "http/";
}

// A reply whose header is not the final answer's, or not in lines the
// checker splits as a server would: an interim status (1xx) with the real
// header behind it, a second status line where the body begins, or a bare CR
// inside the header, behind which a framing field would go unseen.
bool notTheFinalHeader(const std::string &reply, std::size_t headerEnd, std::size_t bodyStart)
{
    for (std::size_t i = 0; i < headerEnd; ++i) {
        if (reply[i] == '\r' && (i + 1 >= reply.size() || reply[i + 1] != '\n'))
            return true;
    }
    // Without an LF, find gives npos, the greatest value, and min picks headerEnd instead.
    const std::size_t lineEnd = std::min(reply.find('\n'), headerEnd);
    const std::string status = reply.substr(0, lineEnd);
    const std::size_t blank = status.find(' ');
    // The digit behind the first blank gives the class of the status: "HTTP/1.1 100 Continue" has
    // a '1' there, "HTTP/1.1 200 OK" a '2'.
    if (statusLineAt(status, 0) && blank != std::string::npos && blank + 1 < status.size()
        && status[blank + 1] == '1')
        return true;
    return statusLineAt(reply, bodyStart);
}

} // namespace

// Fills lines with the usable server lines and kept with the text to remember. Both are emptied
// first, so after false they hold nothing from an earlier call. The header is judged before the
// body is touched, because a wrong header makes the position of the body meaningless.
bool readServerList(const std::string &reply, std::vector<std::string> &lines, std::string &kept)
{
    lines.clear();
    kept.clear();
    std::size_t bodyStart = 0;
    const std::size_t end = headerEnd(reply, &bodyStart);
    if (end == std::string::npos || notTheFinalHeader(reply, end, bodyStart)
        || undecodedFraming(reply.substr(0, end)))
        return false;
    std::string body = reply.substr(bodyStart);
    // A CR that ends the list ends its last line.
    if (!body.empty() && body.back() == '\r')
        body.pop_back();
    splitLines(body, '\n', lines, serverListLines);
    // Read in part, a longer line could name a version the server never
    // named; a NUL or a CR inside a line would end up in a version offered
    // ("2.0.0\rverprobe:2.1.0"). Such a line takes no part.
    for (std::string &line : lines) {
        // The line is emptied, not erased, so the others keep their places. Without a ':' it has
        // no version, and updateList passes over it.
        if (line.size() > serverLineLimit || line.find('\0') != std::string::npos
            || line.find('\r') != std::string::npos)
            line.clear();
    }
    // Remembered is what was compared, line for line, so that the next run
    // finds every one of them again.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            kept += "\r\n";
        kept += lines[i];
    }
    return true;
}

// Compares what stands before the separator: "verprobe:2.0.0" and "verprobe:2.1.0" have the same
// name. A text without separator is a name as a whole, since substr takes npos as "to the end".
bool sameName(const std::string &a, const std::string &b, char separator)
{
    const std::string nameA = a.substr(0, a.find(separator));
    const std::string nameB = b.substr(0, b.find(separator));
    return nameA == nameB;
}

// Gives the index of the first line with that name, so of several entries the topmost counts, or
// -1. name may be a whole "name:version" line, as the part from the ':' on is ignored.
int findByName(const std::vector<std::string> &lines, int count, const std::string &name)
{
    const int available = std::min(count, static_cast<int>(lines.size()));
    for (int i = 0; i < available; ++i) {
        if (sameName(lines[i], name, ':'))
            return i;
    }
    return -1;
}

// Versions are compared as text, with no notion of newer or older: any difference counts as an
// update, be it a lower number or a blank behind the colon.
bool sameText(const std::string &a, const std::string &b)
{
    return a == b;
}

std::string updateList(const std::vector<std::string> &installed,
                       const std::vector<std::string> *known,
                       const std::vector<std::string> &server)
{
    std::string list;
    for (const std::string &line : installed) {
        // Blank lines, indented lines and those starting with ';' name no program.
        if (line.empty() || isSpace(line[0]) || line[0] == ';')
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string name = line.substr(0, colon);
        const std::string installedVersion = line.substr(colon + 1);

        std::optional<std::string> compareWith = installedVersion;
        if (known) {
            const int index = findByName(*known, static_cast<int>(known->size()), line);
            if (index >= 0)
                compareWith = versionOf((*known)[index]);
        }
        // This happens when the remembered line has no ':'. The program is then left out; the
        // installed version does not step in.
        if (!compareWith)
            continue;

        const int serverIndex = findByName(server, static_cast<int>(server.size()), line);
        if (serverIndex < 0)
            continue;
        const std::optional<std::string> serverVersion = versionOf(server[serverIndex]);
        if (!serverVersion || sameText(*serverVersion, *compareWith))
            continue;
        // Shows the installed version even where the remembered one was compared, since that is
        // what the user has.
        list += name + "\t " + installedVersion + "\t Update: " + *serverVersion + "\r\n";
    }
    return list;
}

std::string errorText(int errorBits, int language)
{
    std::string text;
    // The bit number is the row in errorMessages, so the order of that table and the values of the
    // error bits must change together. With bits 0 and 3 set (value 9) the text holds the lines on
    // the missing config.txt and on the missing connection.
    for (int bit = 0; bit < 6; ++bit) {
        if (errorBits & (1 << bit))
            text += errorMessages[bit][languageIndex(language)];
    }
    return text;
}

bool usableHost(const std::string &host)
{
    return kvxUsableUpdateHost(host);
}

std::string editionHost(int language)
{
    static const char *const hosts[3]
        = { KVX_UPDATE_HOST_DE_TEXT, KVX_UPDATE_HOST_EN_TEXT, KVX_UPDATE_HOST_ES_TEXT };
    return hosts[languageIndex(language)];
}

// An empty result stands for "no usable host"; updatesDialogProc tests for it before it opens a
// page.
std::string updatePageUrl(int language)
{
    const std::string host = editionHost(language);
    if (!usableHost(host))
        return std::string();
    return std::string("http://") + host + "/update.php";
}

// --- dialog procedures -----------------------------------------------------------

void updatesDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command)
{
    switch (event) {
    case DialogEvent::Init:
        dialog.setItemText(IdList, state.updateList);
        initCheckBox(state, dialog);
        dialog.setFocusItem(IdOk);
        break;
    case DialogEvent::Command:
        if (command != IdOk && command != IdCancel)
            break;
        // The tick counts with either button, but not with the close box. The list saved here is
        // what the next automatic run reads as known, so the same versions are not reported again.
        if (state.automatic && dialog.isChecked(IdCheckBox))
            replaceFile(knownFile, state.keptServerList);
        if (command == IdOk) {
            // Never a page the build did not name, nor one made of a host
            // that is none: the user is told so in a box over the list,
            // which a checker started without a terminal has to show.
            if (state.updatePage.empty()) {
                std::fputs(noUsableServerMessages[languageIndex(state.language)], stderr);
                state.platform->showDialog(DialogNoServer,
                                           [&state](DialogWindow &d, DialogEvent e, int c) {
                                               noServerDialogProc(state, d, e, c);
                                           });
            } else {
                state.platform->openPage(state.updatePage);
            }
        }
        dialog.end(command);
        break;
    case DialogEvent::Close:
        dialog.end(IdCancel);
        break;
    }
}

void errorsDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command)
{
    switch (event) {
    case DialogEvent::Init:
        dialog.setItemText(IdText, errorHeadings[languageIndex(state.language)]);
        if (!state.errorText.empty())
            dialog.setItemText(IdList, state.errorText);
        initCheckBox(state, dialog);
        dialog.setFocusItem(IdOk);
        break;
    case DialogEvent::Command:
        // Only OK is taken: a Cancel command leaves the dialog open, and the close box ends it
        // without touching the stored choice.
        if (command == IdOk) {
            storeMessageChoice(state, dialog, errorsOffFile);
            dialog.end(IdOk);
        }
        break;
    case DialogEvent::Close:
        dialog.end(IdCancel);
        break;
    }
}

void upToDateDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command)
{
    switch (event) {
    case DialogEvent::Init:
        dialog.setItemText(IdText, upToDateMessages[languageIndex(state.language)]);
        initCheckBox(state, dialog);
        dialog.setFocusItem(IdOk);
        break;
    case DialogEvent::Command:
        if (command == IdOk) {
            storeMessageChoice(state, dialog, upToDateOffFile);
            dialog.end(IdOk);
        }
        break;
    case DialogEvent::Close:
        dialog.end(IdCancel);
        break;
    }
}

void noServerDialogProc(RunState &state, DialogWindow &dialog, DialogEvent event, int command)
{
    switch (event) {
    case DialogEvent::Init: {
        std::string text = noUsableServerMessages[languageIndex(state.language)];
        // The line end in the table is meant for the output to stderr and has no place in the
        // control.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        dialog.setItemText(IdText, text);
        dialog.setFocusItem(IdOk);
        break;
    }
    case DialogEvent::Command:
        if (command == IdOk || command == IdCancel)
            dialog.end(command);
        break;
    case DialogEvent::Close:
        dialog.end(IdCancel);
        break;
    }
}

// --- the run -------------------------------------------------------------------------

int run(const std::string &commandLine, Platform &platform)
{
    RunState state;
    state.platform = &platform;
    // "-f" and anything else both mean the full, interactive check.
    state.automatic = commandLine.compare(0, 2, "-s") == 0;
    // The language comes first because both the page address and the texts depend on it.
    state.language = messageLanguage(platform.storedLanguage());
    state.updatePage = updatePageUrl(state.language);

    const std::string folder = platform.programFolder();
    // Failures are gathered rather than ending the run at the first, so one dialog can name
    // several.
    int errors = 0;

    std::vector<std::string> config;
    const std::optional<std::string> configText = readWholeFile(folder + "/" + configFile);
    if (!configText)
        errors |= ErrorConfigMissing;
    else if (splitLines(*configText, '\n', config, configLines) < configLines)
        errors |= ErrorConfigShort;

    std::vector<std::string> installed;
    const std::optional<std::string> versionsText = readWholeFile(folder + "/" + versionsFile);
    if (!versionsText)
        errors |= ErrorVersionsMissing;
    else
        splitLines(*versionsText, '\n', installed, versionLines);

    std::vector<std::string> known;
    bool knownRead = false;
    if (state.automatic) {
        if (const std::optional<std::string> knownText = readWholeFile(knownFile)) {
            splitLines(*knownText, '\n', known, knownLines);
            knownRead = true;
        }
    }

    // Just a missing config.txt prevents the download, as its first line is what download is
    // given. A short one is still tried, so that connection errors show up beside it.
    if (configText) {
        std::optional<std::string> reply;
        const int result = platform.download(config.front(), receiveTimeoutMs, reply);
        const std::string received = reply.value_or(std::string());
        // Tested apart, so that an incomplete reply is reported as such and not also as a missing
        // connection or server.
        if (result == replyNotWhole) {
            // The server answered, only not with a whole reply.
            errors |= ErrorServerFileInvalid;
        } else {
            // Without a reply, received is empty and the search for "200 OK" fails too, so this
            // error brings ErrorServerUnavailable with it.
            if (result <= 0)
                errors |= ErrorNoConnection;
            if (received.find("200 OK") == std::string::npos)
                errors |= ErrorServerUnavailable;
            if (headerEnd(received) == std::string::npos)
                errors |= ErrorServerFileInvalid;
        }

        std::vector<std::string> server;
        // Any earlier error, a missing versions.txt for instance, keeps the list from being read
        // or compared. So updateList and errorText are not both filled, and the order of the
        // branches below hides nothing.
        if (errors == 0 && !readServerList(received, server, state.keptServerList))
            errors |= ErrorServerFileInvalid;
        // A null pointer makes updateList compare with the installed versions, which is the case
        // in interactive runs and before a list was remembered.
        if (errors == 0)
            state.updateList = updateList(installed, knownRead ? &known : nullptr, server);
    }

    if (errors != 0) {
        // The one way to a result of -1: an automatic run that failed while error messages are
        // switched off. Errors that are shown end in 0.
        if (state.automatic && containsNoMessages(errorsOffFile))
            return -1;
        state.errorText = errorText(errors, state.language);
    }

    if (!state.updateList.empty()) {
        // The procedures hold the local state by reference, so showDialog has to return only after
        // the dialog is over. The same goes for the calls below.
        platform.showDialog(DialogUpdates, [&state](DialogWindow &d, DialogEvent e, int c) {
            updatesDialogProc(state, d, e, c);
        });
        // Once updates were reported, both switched-off messages are back on for the next
        // automatic run.
        if (state.automatic) {
            std::remove(errorsOffFile);
            std::remove(upToDateOffFile);
        }
    } else if (!state.errorText.empty()) {
        platform.showDialog(DialogErrors, [&state](DialogWindow &d, DialogEvent e, int c) {
            errorsDialogProc(state, d, e, c);
        });
    } else {
        if (state.automatic && containsNoMessages(upToDateOffFile))
            return 0;
        // With a remembered list, an empty result means that nothing changed since then, though
        // updates may still be open. "Up to date" could be wrong, so nothing is shown.
        if (!knownRead) {
            platform.showDialog(DialogUpToDate, [&state](DialogWindow &d, DialogEvent e, int c) {
                upToDateDialogProc(state, d, e, c);
            });
        }
    }
    return 0;
}

// --- dialog templates ------------------------------------------------------------------

const DialogTemplate *dialogTemplate(int id)
{
    static const char *const title = "Tarnholm Update";
    // A text in three languages that initCheckBox replaces at Init with the one for the user's
    // language.
    static const char *const checkBox
        = "&Nicht mehr anzeigen  +  Don't show again  +  No mostrar de nuevo";
    // Static, so the pointer handed out stays valid until the program ends, as TextDialog needs.
    // The order of the items here does not set the printed order: in the errors dialog IdText at
    // height 7 is printed before IdList at height 20, though it is listed after it.
    static const DialogTemplate templates[]
        = { { DialogUpdates,
              title,
              273,
              170,
              "MS Sans Serif",
              { { IdOk, DialogKind::DefaultPushButton, "&Update...", 7, 149, 225, 14 },
                { IdCancel, DialogKind::PushButton, "&Cancel", 235, 149, 30, 14 },
                { IdCheckBox, DialogKind::AutoCheckBox, checkBox, 7, 125, 260, 16 },
                { 0, DialogKind::StaticText, "Updates:", 7, 7, 259, 16 },
                { IdList, DialogKind::ListEdit, "", 7, 29, 259, 90 } } },
            { DialogErrors,
              title,
              285,
              126,
              "Microsoft Sans Serif",
              { { IdOk, DialogKind::DefaultPushButton, "OK", 115, 98, 50, 14 },
                { IdList, DialogKind::TextEdit, "", 7, 20, 271, 47 },
                { IdText, DialogKind::TextEdit, "", 7, 7, 271, 12 },
                { IdCheckBox, DialogKind::AutoCheckBox, checkBox, 24, 73, 254, 16 } } },
            { DialogUpToDate,
              title,
              268,
              90,
              "MS Shell Dlg",
              { { IdOk, DialogKind::DefaultPushButton, "OK", 107, 69, 50, 14 },
                { IdText, DialogKind::CentredEdit, "", 7, 24, 254, 12 },
                { IdCheckBox, DialogKind::AutoCheckBox, checkBox, 7, 46, 254, 16 } } },
            { DialogNoServer,
              title,
              300,
              70,
              "MS Shell Dlg",
              { { IdOk, DialogKind::DefaultPushButton, "OK", 125, 49, 50, 14 },
                { IdText, DialogKind::TextEdit, "", 7, 7, 286, 36 } } } };
    for (const DialogTemplate &t : templates) {
        if (t.id == id)
            return &t;
    }
    // An id without a template gives null, which callers have to test for.
    return nullptr;
}

} // namespace verprobe
