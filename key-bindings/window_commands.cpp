/*
 * Holds the table of window commands and writes their default keys into a configuration text. The
 * lookup by word and the insertion of bindings walk the same table, so a new row reaches both. The
 * insertion copies the text line by line, remembers the heading it is under and adds that block's
 * rows where the block closes.
 */
#include "key-bindings/window_commands.h"

namespace mirl {

const std::vector<WindowCommand>& windowCommands() {
    // Built on the first call and constant from then on, so the row pointers findWindowCommand
    // gives out stay valid until the program exits.
    static const std::vector<WindowCommand> rows = {
        {.word = "toggle-live-captions",
         .label = "Toggle live captions",
         .defaultKey = "Ctrl+Alt+c",
         .defaultBlock = "Subtitles",
         .menuItem = "toggleLiveCaptionsMenuItem"},
        {.word = "bigger-window",
         .label = "Enlarge window",
         .defaultKey = "Ctrl+=",
         .defaultBlock = "Window",
         .menuItem = "biggerSize"},
        {.word = "smaller-window",
         .label = "Shrink window",
         .defaultKey = "Ctrl+-",
         .defaultBlock = "Window",
         .menuItem = "smallerSize"},
        {.word = "fit-to-screen",
         .label = "Fit window to screen",
         .defaultKey = "Ctrl+9",
         .defaultBlock = "Window",
         .menuItem = "fitToScreen"},
        {.word = "video-panel",
         .label = "Show video settings",
         .defaultKey = "Ctrl+1",
         .defaultBlock = "Window",
         .menuItem = "quickSettingsVideo",
         .offeredInEditor = true},
        {.word = "audio-panel",
         .label = "Show audio settings",
         .defaultKey = "Ctrl+2",
         .defaultBlock = "Window",
         .menuItem = "quickSettingsAudio",
         .offeredInEditor = true},
        {.word = "sub-panel",
         .label = "Show subtitle settings",
         .defaultKey = "Ctrl+3",
         .defaultBlock = "Window",
         .menuItem = "quickSettingsSub",
         .offeredInEditor = true},
        {.word = "open-file",
         .label = "Open file…",
         .defaultKey = "Ctrl+o",
         .defaultBlock = "Files",
         .offeredInEditor = true},
        {.word = "open-url",
         .label = "Open URL…",
         .defaultKey = "Ctrl+Shift+o",
         .defaultBlock = "Files",
         .offeredInEditor = true},
        {.word = "show-current-file-in-finder",
         .label = "Show file in folder",
         .defaultKey = "Ctrl+r",
         .defaultBlock = "Files",
         .menuItem = "showCurrentFileInFinder",
         .offeredInEditor = true},
        {.word = "delete-current-file",
         .label = "Move file to trash",
         .defaultKey = "Ctrl+DEL",
         .defaultBlock = "Files",
         .menuItem = "deleteCurrentFile",
         .offeredInEditor = true},
        {.word = "delete-current-file-hard",
         .label = "Delete file",
         .defaultKey = "Ctrl+Shift+DEL",
         .defaultBlock = "Files",
         .offeredInEditor = true},
    };
    return rows;
}

const WindowCommand* findWindowCommand(std::string_view word) {
    for (const WindowCommand& command : windowCommands()) {
        if (command.word == word) return &command;
    }
    return nullptr;
}

namespace {

void addBindingsOfBlock(std::string& out, std::string_view block) {
    for (const WindowCommand& command : windowCommands()) {
        // The block name must equal the heading's text exactly, case included.
        if (command.defaultKey.empty() || command.defaultBlock != block) continue;
        out.append("#@mirl ").append(command.defaultKey).append(" ").append(command.word);
        out.push_back('\n');
    }
}

}  // namespace

// With "# Files" followed by a blank line, the five Files rows land between the two, in table
// order. A heading that matches no row's block is copied with nothing added.
std::string withWindowCommandBindings(std::string_view conf) {
    std::string out;
    // The heading of the block being copied; its bindings go in before the
    // blank line (or the end of the text) that closes it.
    std::string_view block;
    std::size_t start = 0;
    while (start < conf.size()) {
        std::size_t end = conf.find('\n', start);
        const bool lastLine = end == std::string_view::npos;
        if (lastLine) end = conf.size();
        const std::string_view line = conf.substr(start, end - start);
        // Only the first blank line after a heading closes the block. The heading is forgotten
        // here, so further blank lines add nothing.
        if (line.empty() && !block.empty()) {
            addBindingsOfBlock(out, block);
            block = {};
        }
        if (line.starts_with("# ")) block = line.substr(2);
        out.append(line);
        if (!lastLine) out.push_back('\n');
        // On a last line without a newline, end is conf.size(), so start moves past it and the
        // loop stops.
        start = end + 1;
    }
    // A text that did not end in a newline gets one, or the first added binding would join its
    // last line. An empty text stays empty.
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
    if (!block.empty()) addBindingsOfBlock(out, block);
    return out;
}

}  // namespace mirl
