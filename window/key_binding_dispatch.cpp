/*
 * Routes a key binding to the window or the playback controller and reports whether it ran.
 * Application commands are matched by their whole text, playback commands by their first word, and
 * in both paths the removed commands are refused before anything is looked up or run. Refusals and
 * failures return false, most with a log line.
 */
#include "window/key_binding_dispatch.h"

#include <array>
#include <string_view>

namespace mirl {

namespace {

constexpr std::array<std::string_view, 3> kRemovedMirlCommands = {"playlist-panel", "save-playlist",
                                                                  "toggle-music-mode"};

}  // namespace

bool KeyBindingDispatch::handleKeyBinding(const KeyMapping& keyBinding) {
    if (keyBinding.isMirlCommand()) return handleMirlBinding(keyBinding.rawAction());
    return handlePlaybackBinding(keyBinding);
}

bool KeyBindingDispatch::handleMirlBinding(const std::string& rawAction) {
    for (std::string_view removed : kRemovedMirlCommands) {
        if (rawAction == removed) {
            window_.log("Ignoring removed Mirl command " + rawAction, Logger::Level::warning);
            return false;
        }
    }
    // The lookup gives null for a word it does not know, which falls through to the error below.
    if (const WindowCommand* command = findWindowCommand(rawAction)) {
        return window_.runWindowCommand(*command);
    }
    window_.log("Unknown mirl command " + rawAction, Logger::Level::error);
    return false;
}

// The hyphen in "playlist-" matters: "playlist-next" is refused, a bare "playlist" is not.
// "loadlist" must match whole, so "loadfile" passes.
bool KeyBindingDispatch::isRemovedPlaybackCommand(const std::string& word) {
    return word.starts_with("screenshot") || word.starts_with("playlist-") || word == "loadlist";
}

bool KeyBindingDispatch::handlePlaybackBinding(const KeyMapping& keyBinding) {
    // front() on an empty action would be undefined behaviour.
    if (keyBinding.action().empty()) return false;
    const std::string& name = keyBinding.action().front();
    if (isRemovedPlaybackCommand(name)) {
        window_.log("Ignoring removed playback command " + name, Logger::Level::warning);
        return false;
    }
    if (name == "ab-loop") {
        window_.abLoop();
        return true;
    }
    if (name == "quit") {
        window_.quitLater();
        return true;
    }
    // The whole line goes on, arguments included; only the checks above look at the first word
    // alone.
    const std::string& rawAction = keyBinding.rawAction();
    const std::optional<std::int32_t> status = window_.runPlaybackCommand(rawAction);
    // No status means there was no controller to ask, so nothing is logged, unlike a nonzero
    // status.
    if (!status) return false;
    if (*status == 0) return true;
    window_.log(
        "Return value " + std::to_string(*status) + " when executing key command " + rawAction,
        Logger::Level::error);
    return false;
}

}  // namespace mirl
