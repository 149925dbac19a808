/*
 * Runs a dialog as plain text: prints its items and turns typed or preset words into the events a
 * dialog procedure handles. The constructor copies the item texts and sorts the items; exec sends
 * Init before anything is printed, so the procedure can still change texts and hide items, and
 * then feeds it one answer at a time until it calls end. The template is held by reference and the
 * items point into it, so it has to outlive the dialog. The dialog as a whole is printed once, so
 * a text set later does not appear by itself.
 */
#include "textdialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace verprobe {

namespace {

// Splits at blanks, commas, semicolons and line ends and lowers the letters, so "Tick, OK" gives
// "tick" and "ok". Several separators in a row give no empty word between them.
std::deque<std::string> words(const std::string &text)
{
    std::deque<std::string> result;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\r' || c == '\n') {
            if (!word.empty())
                result.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!word.empty())
        result.push_back(word);
    return result;
}

} // namespace

namespace {

// Length of the well-formed UTF-8 sequence at text[at] (a byte of 0x80 or
// above), 0 where none starts there.
std::size_t sequenceLength(const std::string &text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4;
    // A sequence cut off by the end of the text counts as none. The caller relies on this when it
    // reads text[i + 1] without a bounds check of its own.
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (next < 0x80 || next > 0xbf)
            return 0;
    }
    return length;
}

} // namespace

std::string terminalSafe(const std::string &text)
{
    std::string safe;
    safe.reserve(text.size());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r') {
            // Our own line ends stay; a lone one would move the cursor back
            // over what was printed before it.
            if (i + 1 < size && text[i + 1] == '\n')
                safe += '\r';
        } else if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7f) {
            safe += '?';
        } else if (byte < 0x80) {
            safe += text[i];
        } else if (const std::size_t length = sequenceLength(text, i)) {
            // U+0080 to U+009F are the C1 controls (CSI among them).
            const bool c1 = byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
            if (!c1)
                safe.append(text, i, length);
            // The loop's ++i takes the last step: a sequence of three bytes moves i by 2 here and
            // by 1 there. This holds for a dropped C1 control too, or its second byte would be
            // looked at again as a stray one.
            i += length - 1;
        } else if (byte > 0x9f) {
            safe += text[i]; // a stray byte, shown as whatever the terminal makes of it
        }
        // A stray byte from 0x80 to 0x9f is a C1 control to a terminal in
        // eight-bit mode: left out.
    }
    return safe;
}

// Drops one '&' and keeps the character behind it, whatever it is: "&Update..." gives "Update..."
// and "&&" gives "&". An '&' at the very end has nothing to mark and stays.
std::string withoutMnemonic(const std::string &text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return result;
}

TextDialog::TextDialog(const DialogTemplate &dialog, std::FILE *out)
    : m_template(dialog)
    , m_out(out)
{
    for (const DialogItem &item : dialog.items)
        m_items.push_back({ &item, item.text });
    // Reading order on screen: top to bottom, left to right.
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item &a, const Item &b) {
        return a.source->y != b.source->y ? a.source->y < b.source->y : a.source->x < b.source->x;
    });
    // A variable that is set but holds no words still counts as the source of answers: nextAnswer
    // then reports the end at once and leaves standard input alone.
    if (const char *answers = std::getenv("VERPROBE_ANSWERS")) {
        m_fromEnvironment = true;
        m_pending = words(answers);
    }
}

// Id 0 is refused because labels that no code addresses share it. The pointer stays good since
// m_items does not grow after the constructor.
TextDialog::Item *TextDialog::find(int id)
{
    for (Item &item : m_items) {
        if (item.source->id == id && id != 0)
            return &item;
    }
    return nullptr;
}

void TextDialog::setItemText(int item, const std::string &text)
{
    if (Item *found = find(item))
        found->text = text;
}

void TextDialog::hideItem(int item)
{
    if (Item *found = find(item))
        found->visible = false;
}

void TextDialog::setFocusItem(int) { }

// A hidden box reads as not checked, so no choice is taken from a box the user was not shown.
bool TextDialog::isChecked(int item) const
{
    for (const Item &i : m_items) {
        if (i.source->id == item && i.source->kind == DialogKind::AutoCheckBox)
            return i.visible && i.checked;
    }
    return false;
}

// Just notes the result; exec leaves its loop once the procedure has returned.
void TextDialog::end(int result)
{
    m_ended = true;
    m_result = result;
}

void TextDialog::print()
{
    std::string text
        = std::string("=== ") + m_template.title + " (" + std::to_string(m_template.id) + ") ===\n";
    // Buttons are gathered apart and printed as the last line, wherever they stand in the
    // template.
    std::string buttons;
    for (const Item &item : m_items) {
        if (!item.visible)
            continue;
        switch (item.source->kind) {
        case DialogKind::PushButton:
        case DialogKind::DefaultPushButton:
            buttons += (buttons.empty() ? "[" : "  [") + withoutMnemonic(item.text) + "]";
            break;
        case DialogKind::AutoCheckBox:
            text += (item.checked ? "[x] " : "[ ] ") + withoutMnemonic(item.text) + "\n";
            break;
        case DialogKind::StaticText:
            text += withoutMnemonic(item.text) + "\n";
            break;
        default:
            // List and edit texts are content, not labels, so an '&' in them is printed as it is.
            if (!item.text.empty()) {
                text += item.text;
                if (item.text.back() != '\n')
                    text += "\n";
            }
            break;
        }
    }
    text += buttons + "\n";
    text = terminalSafe(text);
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fflush(m_out);
}

std::optional<std::string> TextDialog::nextAnswer()
{
    while (m_pending.empty()) {
        if (m_fromEnvironment)
            return std::nullopt;
        if (::isatty(STDIN_FILENO))
            std::cerr << "[ok | cancel | close | tick] > " << std::flush;
        std::string line;
        if (!std::getline(std::cin, line))
            return std::nullopt;
        m_pending = words(line);
        // A line without words is the default button; without this return the loop would simply
        // ask again.
        if (m_pending.empty())
            return std::string("ok");
    }
    std::string answer = m_pending.front();
    m_pending.pop_front();
    return answer;
}

int TextDialog::exec(const DialogProc &proc)
{
    proc(*this, DialogEvent::Init, 0);
    if (!m_ended)
        print();
    while (!m_ended) {
        const std::optional<std::string> answer = nextAnswer();
        if (!answer) {
            // The end of the answers is sent as Close once, and the loop is left even if the
            // procedure does not call end; the result is then still 0.
            proc(*this, DialogEvent::Close, 0);
            break;
        }
        if (*answer == "ok" || *answer == "update") {
            proc(*this, DialogEvent::Command, IdOk);
        } else if (*answer == "cancel" || *answer == "esc") {
            proc(*this, DialogEvent::Command, IdCancel);
        } else if (*answer == "close") {
            proc(*this, DialogEvent::Close, 0);
        } else if (*answer == "tick") {
            Item *box = find(IdCheckBox);
            if (box && box->visible) {
                box->checked = !box->checked;
                const std::string state = std::string(box->checked ? "[x] " : "[ ] ")
                    + withoutMnemonic(box->text) + "\n";
                std::fwrite(state.data(), 1, state.size(), m_out);
                std::fflush(m_out);
            }
        } else {
            std::cerr << "Unbekannte Antwort: " << *answer << "\n";
        }
    }
    return m_result;
}

} // namespace verprobe
