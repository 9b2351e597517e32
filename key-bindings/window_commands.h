#pragma once

// The commands a binding names with the "@mirl" mark, which the player
// window performs itself: one row each, read by the key-binding pane, the
// binding editor, the built-in configuration, the window's dispatch and the
// main menu's keys.
// The window registers a handler for every row.

#include <string>
#include <string_view>
#include <vector>

namespace mirl {

struct WindowCommand {
    // As input configuration files write it; stored files rely on it.
    std::string_view word;
    // The key-binding pane's label, the text of "mirl." + word.
    std::string_view label;
    // The key the built-in configuration binds it to ("Ctrl+o"); empty:
    // none. Listed at the end of the configuration's block under the
    // heading "# " + defaultBlock, in table order.
    std::string_view defaultKey = {};
    std::string_view defaultBlock = {};
    // The outlet name of the main-menu item that performs the same action
    // and so takes the binding's key; empty: none.
    std::string_view menuItem = {};
    // Listed among the binding editor's commands, the rows of one block
    // together.
    bool offeredInEditor = false;
};

// Every row, in the order the built-in configuration lists them.
const std::vector<WindowCommand>& windowCommands();

// The row whose word is exactly `word` (case-sensitive, whole text).
const WindowCommand* findWindowCommand(std::string_view word);

// The configuration text with each row's default binding added as a
// "#@mirl KEY word" line at the end of its block.
std::string withWindowCommandBindings(std::string_view conf);

}  // namespace mirl
