// The text form of the dialogs: prints a dialog's texts to standard output and
// takes the user's answers from the words in $VERPROBE_ANSWERS, or else from
// standard input. Words: "ok"/"update" (default button), "cancel"/"esc",
// "close" (close box), "tick" (toggles the check box); an empty input line is
// the default button, the end of the answers the close box.
#pragma once

#include "verprobe.h"

#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace verprobe {

class TextDialog : public DialogWindow
{
public:
    TextDialog(const DialogTemplate &dialog, std::FILE *out);

    int exec(const DialogProc &proc);

    void setItemText(int item, const std::string &text) override;
    void hideItem(int item) override;
    void setFocusItem(int item) override;
    bool isChecked(int item) const override;
    void end(int result) override;

private:
    struct Item
    {
        const DialogItem *source;
        std::string text;
        bool visible = true;
        bool checked = false;
    };

    Item *find(int id);
    void print();
    std::optional<std::string> nextAnswer();

    const DialogTemplate &m_template;
    std::FILE *m_out;
    std::vector<Item> m_items;
    std::deque<std::string> m_pending;
    bool m_fromEnvironment = false;
    bool m_answersRead = false;
    bool m_ended = false;
    int m_result = 0;
};

// The text with what a terminal would act on made harmless: the update list
// carries versions from the network. Carriage returns that end no line and
// C1 control codes (as UTF-8 or as single bytes) are left out, other control
// characters become '?'.
std::string terminalSafe(const std::string &text);

// Strips the mnemonic marker from a control text.
std::string withoutMnemonic(const std::string &text);

} // namespace verprobe
