#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace mirl {

// A property's value as the player keeps it: a flag, a whole number (a
// track id, a slider's position), a number or a text.
using PlaybackPropertyValue = std::variant<bool, std::int64_t, double, std::string>;
// The values set on one player, by property name.
using PlaybackPropertyStore = std::unordered_map<std::string, PlaybackPropertyValue>;

class PlaybackEngine;
class PlaybackPlayerCore;

// What a property's behaviour works on: the player's engine, the player,
// and the values set on it.
struct PlaybackPropertyContext {
    PlaybackEngine& engine;
    PlaybackPlayerCore& player;
    const PlaybackPropertyStore& store;
    // Runs the work on the main queue later, while the controller lives.
    std::function<void(std::function<void(PlaybackPlayerCore&)>)> later;
};

// The properties that the text commands ("set", "add", "multiply",
// "cycle", "cycle-values") and the typed launch and link options can
// change, each with the kind of value it takes: the one place that says how
// a text becomes a property's value. A command naming a property that is
// not here names nothing the player can change.
class PlaybackPropertyTable {
  public:
    enum class Kind {
        flag,     // "yes" or "no"
        number,   // a decimal number, kept within the row's range
        trackId,  // a track of the engine's list by its id; "no" is none (0)
        text,     // any text
    };

    struct Row {
        std::string name;
        Kind kind = Kind::text;
        // Other names commands know the property by ("audio" for "aid").
        std::vector<std::string> aliases;
        double minimum = -std::numeric_limits<double>::infinity();
        double maximum = std::numeric_limits<double>::infinity();
        // trackId: the type of the list entries it names.
        std::string trackType;
        // text: the values "cycle" goes through, in order; none when the
        // text cannot be cycled.
        std::vector<std::string> cycle;
        // trackId: the type the engine selects the track by; whether the
        // engine can switch to another track of the type once playing, and
        // whether it goes round its tracks itself.
        std::string engineTrackType;
        bool switchable = true;
        bool engineCycles = false;
        // number: a top that a preference sets instead of `maximum`; speed
        // zero is a pause, and a negative value is refused rather than
        // raised to the minimum.
        std::function<double()> dynamicMaximum;
        bool zeroPauses = false;
        bool refusesNegative = false;
        // flag: what commands step from is the engine's value, not the one
        // last set; or the player's own state (the window's full screen).
        bool engineIsCurrent = false;
        std::function<bool(PlaybackPlayerCore&)> playerState;
        // flag: given as text before the media is in, it is how the media is
        // to start (a pause).
        std::function<void(PlaybackEngine&, bool)> nextItem;
        // Opens that clear what an earlier hand-off left keep what a launch
        // set.
        bool keptByOpens = false;
        // Whether commands, launch options and links can name it; the others
        // are set only by the player itself or only announced by the engine.
        bool commands = true;
        // How a value set on it reaches the engine; none when it is only
        // kept (a track id is chosen by its type).
        std::function<void(PlaybackPropertyContext&, const PlaybackPropertyValue&)> apply;
        // What the player is told when the property changed; none when only
        // its event goes out.
        std::function<void(PlaybackPropertyContext&)> report;
        // Its value as the engine has it, when nothing set on the player
        // answers; a getter takes only a value of its own type.
        std::function<std::optional<PlaybackPropertyValue>(const PlaybackPropertyContext&)> read;
        // A list or dictionary of the engine's (the track list), which the
        // player reads whole.
        std::function<std::any(const PlaybackEngine&)> node;

        // Both ends of the range are numbers.
        bool isBounded() const;
        double clamped(double value) const;
    };

    // The row of a property commands can name, by its name or one of its
    // aliases; none for a name the player has no such property for.
    static const Row* find(std::string_view name);
    // The row of any property the player keeps, reads or is told about.
    static const Row* lookup(std::string_view name);
    static const std::vector<Row>& rows();

    // A flag from "yes" or "no".
    static std::optional<bool> parseFlag(const std::string& text);
    // One C-locale floating-point literal filling the whole text (the
    // hexadecimal, "inf" and "nan" forms included), nothing around it.
    static std::optional<double> parseNumber(const std::string& text);
    // A decimal 64-bit integer with an optional sign; nothing else, no
    // overflow.
    static std::optional<std::int64_t> parseInteger(const std::string& text);
    // A track id: an integer, or "no" for none.
    static std::optional<std::int64_t> parseTrackId(const std::string& text);
    // Width over height from "16:9" or "2.35:1" (both sides positive) or
    // from one positive number ("1.5"); none for anything else, "-1" (the
    // video's own aspect) among them.
    static std::optional<double> parseAspect(const std::string& text);
    // Whether the property holds request details, which log lines show
    // only in their privacy-safe form.
    static bool carriesPrivateValue(std::string_view name);
    // The words a value was written with in a command, without the double
    // quotes around it ("\"inf\"" is inf).
    static std::string unquoted(const std::string& word);
};

}  // namespace mirl
