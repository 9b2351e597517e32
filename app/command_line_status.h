#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/playback_engine.h"

namespace mirl {

class PlayerCore;

// What the process arguments ask for: media inputs, standard input, one
// player per input, and playback properties for every player the command
// line opens.
struct CommandLineStatus {
    struct PlaybackArgument {
        std::string name;
        std::string value;
        bool operator==(const PlaybackArgument&) const = default;
    };

    // The arguments sorted by their form, in order.
    struct Classified {
        std::vector<std::string> mediaInputs;
        // "--name" or "--name=value" arguments.
        std::vector<std::string> optionArguments;
        // Single-dash arguments: reported, never taken as media.
        std::vector<std::string> unknownOptions;
        bool isStdin = false;
    };

    // The inputs turned into URLs: web pages go to a browser-capable open of
    // their own, media (files, streams, direct media addresses) together.
    struct Opens {
        std::vector<MediaURL> webPages;
        std::vector<MediaURL> media;
    };

    bool isCommandLine = false;
    bool isStdin = false;
    bool openSeparateWindows = false;
    std::vector<PlaybackArgument> playbackArguments;
    std::vector<std::string> filenames;

    // The arguments after the program's path. "-" is standard input; "--…"
    // an option; any other "-…" an unknown option, which takes nothing
    // after it along; everything else (the empty text too) a media input.
    static Classified classify(const std::vector<std::string>& arguments);

    // Reads "--name[=value]" options: "playback-NAME" properties (value
    // "yes" when none is given), "stdin" and "separate-windows". Keeps a
    // standard input seen before.
    void parseArguments(const std::vector<std::string>& optionArguments);

    // The URL of each input: text that starts like "scheme:" is a URL, any
    // other text an existing file or folder (relative to the current
    // folder); other inputs are dropped and reported to `dropped`.
    Opens opens(const std::function<void(const std::string&)>& dropped) const;

    void applyPlaybackArguments(PlayerCore& player) const;
};

}  // namespace mirl
