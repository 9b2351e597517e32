#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/playback_seek_mode.h"
#include "player/playback_property_table.h"

namespace mirl {

// One playback command with its arguments read once, by the kinds its
// command takes them in: numbers are numbers and a property is its row of
// PlaybackPropertyTable by the time a handler sees them. What does not read
// as its kind keeps only its text, so the handler answers it as it must.
class PlaybackCommandCall {
  public:
    enum class Kind {
        location,  // a path or URL; in log lines only in its privacy-safe form
        number,    // a C-locale floating-point number
        integer,   // a decimal 64-bit integer
        property,  // a property by its name or one of its aliases
        seekMode,  // how a seek's value is read ("relative" when not given)
        word,      // text as written
    };

    struct Argument {
        std::string text;
        Kind kind = Kind::word;
        // number: the number the text spells, if it spells one.
        std::optional<double> number;
        // integer: the integer the text spells, if it spells one.
        std::optional<std::int64_t> integer;
        // property: the row the text names; none when it names nothing the
        // player can change.
        const PlaybackPropertyTable::Row* property = nullptr;
        // seekMode: the mode the words spell.
        PlaybackSeekMode seekMode;
    };

    // The words after the name, read by the kinds in order; words past the
    // kinds are words. An unknown command has no kinds.
    PlaybackCommandCall(std::string name, std::vector<std::string> words,
                        std::span<const Kind> kinds);

    const std::string& name() const { return name_; }
    std::size_t size() const { return arguments_.size(); }
    // None past the last argument given.
    const Argument* at(std::size_t index) const;
    // The texts of the arguments from the index on.
    std::vector<std::string> texts(std::size_t from) const;
    // The texts as a log line may show them: locations, and every word
    // after a property that carries request details, in their privacy-safe
    // form.
    std::vector<std::string> loggableTexts() const;

  private:
    std::string name_;
    std::vector<Argument> arguments_;
};

}  // namespace mirl
