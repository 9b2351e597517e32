#pragma once

#include <string>
#include <string_view>

namespace mirl {

// How a seek's value is read: from the current time or from the start, in
// seconds or as a percentage of the duration, and whether it lands on that
// very time or on the key frame nearest to it. Read once from the words a
// seek command is written with ("relative", "absolute+exact", "absolute%").
struct PlaybackSeekMode {
    // From the start rather than from the current time.
    bool absolute = false;
    // The value is a percentage of the duration (from the start).
    bool percent = false;
    bool exact = false;

    // "absolute…" is from the start, any "%" a percentage and any "exact"
    // exact; everything else is relative, in seconds, to the key frame.
    static PlaybackSeekMode parse(std::string_view words) {
        return {words.starts_with("absolute"), words.find('%') != std::string_view::npos,
                words.find("exact") != std::string_view::npos};
    }

    // The words the mode is written with.
    std::string text() const {
        return std::string(absolute ? "absolute" : "relative") + (percent ? "%" : "") +
               (exact ? "+exact" : "");
    }

    bool operator==(const PlaybackSeekMode&) const = default;
};

}  // namespace mirl
