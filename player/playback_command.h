/*
 * Wraps a command's name in a type of its own, so that a command is not mixed up with other
 * strings. The factories supply the known names in their hyphenated spelling, and other names can
 * be given to the constructor.
 */
#pragma once

#include <string>

namespace mirl {

// The name of a playback command; the controller knows the constants below.
struct PlaybackCommand {
    std::string rawValue;

    // Explicit, so a bare string does not turn into a command unnoticed. The name is stored
    // unchecked, so a misspelt one is not caught here.
    explicit PlaybackCommand(std::string name) : rawValue(std::move(name)) {}
    // Compares the names exactly, case included, so PlaybackCommand("seek") equals seek().
    bool operator==(const PlaybackCommand&) const = default;

    // Each factory builds a fresh value, whose text may differ from the method's name: subAdd
    // gives "sub-add".
    static PlaybackCommand seek() { return PlaybackCommand("seek"); }
    static PlaybackCommand frameStep() { return PlaybackCommand("frame-step"); }
    static PlaybackCommand frameBackStep() { return PlaybackCommand("frame-back-step"); }
    static PlaybackCommand set() { return PlaybackCommand("set"); }
    static PlaybackCommand add() { return PlaybackCommand("add"); }
    static PlaybackCommand cycle() { return PlaybackCommand("cycle"); }
    static PlaybackCommand loadfile() { return PlaybackCommand("loadfile"); }
    static PlaybackCommand quit() { return PlaybackCommand("quit"); }
    static PlaybackCommand subAdd() { return PlaybackCommand("sub-add"); }
    static PlaybackCommand subRemove() { return PlaybackCommand("sub-remove"); }
    static PlaybackCommand subReload() { return PlaybackCommand("sub-reload"); }
    static PlaybackCommand subStep() { return PlaybackCommand("sub-step"); }
    static PlaybackCommand subSeek() { return PlaybackCommand("sub-seek"); }
    static PlaybackCommand writeWatchLaterConfig() {
        return PlaybackCommand("write-watch-later-config");
    }
    static PlaybackCommand deleteWatchLaterConfig() {
        return PlaybackCommand("delete-watch-later-config");
    }
    static PlaybackCommand stop() { return PlaybackCommand("stop"); }
    static PlaybackCommand audioAdd() { return PlaybackCommand("audio-add"); }
    static PlaybackCommand videoAdd() { return PlaybackCommand("video-add"); }
    static PlaybackCommand af() { return PlaybackCommand("af"); }
    static PlaybackCommand vf() { return PlaybackCommand("vf"); }
    static PlaybackCommand abLoop() { return PlaybackCommand("ab-loop"); }
};

}  // namespace mirl
