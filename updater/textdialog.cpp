#include "textdialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace verprobe {

namespace {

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
    if (const char *answers = std::getenv("VERPROBE_ANSWERS")) {
        m_fromEnvironment = true;
        m_pending = words(answers);
    }
}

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

bool TextDialog::isChecked(int item) const
{
    for (const Item &i : m_items) {
        if (i.source->id == item && i.source->kind == DialogKind::AutoCheckBox)
            return i.visible && i.checked;
    }
    return false;
}

void TextDialog::end(int result)
{
    m_ended = true;
    m_result = result;
}

void TextDialog::print()
{
    std::string text
        = std::string("=== ") + m_template.title + " (" + std::to_string(m_template.id) + ") ===\n";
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
            if (!item.text.empty()) {
                text += item.text;
                if (item.text.back() != '\n')
                    text += "\n";
            }
            break;
        }
    }
    text += buttons + "\n";
    // The update list carries versions from the network; escape sequences in
    // them must not reach a terminal that shows this.
    for (char &c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f)
            c = '?';
    }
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
