/*
 * Holds one command as a name and typed arguments. The constructor pairs each word with the kind
 * at the same position and reads it once, so callers can use either the parsed value or the
 * original text. The texts can be handed on in full, or in a form for the log in which locations
 * and private values pass through the logger's privacy functions.
 */
#include "player/playback_command_call.h"

#include <filesystem>
#include <utility>

#include "foundation/logger.h"

namespace mirl {

namespace {

// Fills the one parsed field that fits the kind and leaves the others at their defaults. The text
// is kept in all cases, and the parsers read it from the argument because the parameter has been
// moved from.
PlaybackCommandCall::Argument read(std::string text, PlaybackCommandCall::Kind kind) {
    using Kind = PlaybackCommandCall::Kind;
    PlaybackCommandCall::Argument argument;
    argument.text = std::move(text);
    argument.kind = kind;
    switch (kind) {
        case Kind::number:
            argument.number = PlaybackPropertyTable::parseNumber(argument.text);
            break;
        case Kind::integer:
            argument.integer = PlaybackPropertyTable::parseInteger(argument.text);
            break;
        case Kind::property:
            argument.property = PlaybackPropertyTable::find(argument.text);
            break;
        case Kind::seekMode:
            argument.seekMode = PlaybackSeekMode::parse(argument.text);
            break;
        case Kind::location:
        case Kind::word:
            break;
    }
    return argument;
}

}  // namespace

PlaybackCommandCall::PlaybackCommandCall(std::string name, std::vector<std::string> words,
                                         std::span<const Kind> kinds)
    : name_(std::move(name)) {
    arguments_.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Words beyond the given kinds count as plain words: with 3 words and 2 kinds, the third
        // is a word.
        arguments_.push_back(read(std::move(words[i]), i < kinds.size() ? kinds[i] : Kind::word));
    }
}

// The pointer goes into this object's own list, so it must not outlive the object.
const PlaybackCommandCall::Argument* PlaybackCommandCall::at(std::size_t index) const {
    return index < arguments_.size() ? &arguments_[index] : nullptr;
}

std::vector<std::string> PlaybackCommandCall::texts(std::size_t from) const {
    std::vector<std::string> texts;
    for (std::size_t i = from; i < arguments_.size(); ++i) texts.push_back(arguments_[i].text);
    return texts;
}

std::vector<std::string> PlaybackCommandCall::loggableTexts() const {
    std::vector<std::string> texts;
    bool privateValue = false;
    for (const Argument& argument : arguments_) {
        if (argument.kind == Kind::location) {
            // A plain path is no URL: read as one it would log as "none".
            texts.push_back(argument.text.starts_with('/')
                                ? Logger::privacySafeURL(std::filesystem::path(argument.text))
                                : Logger::privacySafeURL(argument.text));
        } else if (privateValue) {
            // A raw line splits a header value at its blanks: every piece
            // after the name is part of the value.
            texts.push_back(Logger::privacySafeURL(argument.text));
        } else {
            texts.push_back(argument.text);
        }
        // Checked after the text was added, so the name that raises the flag is not itself treated
        // as private. The flag then stays up to the end: if "a" and "b" follow, both go through
        // privacySafeURL.
        if (argument.kind == Kind::property &&
            PlaybackPropertyTable::carriesPrivateValue(argument.text)) {
            privateValue = true;
        }
    }
    return texts;
}

}  // namespace mirl
