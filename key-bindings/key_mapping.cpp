#include "key-bindings/key_mapping.h"

#include <filesystem>

#include "foundation/logger.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/stream_reader.h"
#include "key-bindings/key_binding_translator.h"
#include "key-bindings/key_code_helper.h"
#include "key-bindings/key_text.h"
#include "platform/text/unicode_case.h"
#include "platform/text/unicode_text.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

constexpr std::string_view kMirlMark = "@mirl";
constexpr std::string_view kMirlLinePrefix = "#@mirl";
const std::string kCorruptedLine = "Skipped corrupted line in input configuration: ";

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Reads one line of a configuration file. Gives the binding it holds, or
// none for a blank, comment or corrupted line (the last with a warning).
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::optional<KeyMapping> parseLine(std::string_view line) {
    // A file saved with CR LF line ends reads like one with LF ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!platform::text::isValidUtf8(line)) {
        Logger::log(kCorruptedLine + platform::text::toValidUtf8(line), Logger::Level::warning);
        return std::nullopt;
    }
    std::string text = platform::text::trimmingWhitespace(line);
    if (text.empty()) return std::nullopt;

    bool isMirlCommand = false;
    if (text[0] == '#') {
        if (!key_text::startsWith(text, kMirlLinePrefix)) return std::nullopt;
        text.erase(0, kMirlLinePrefix.size());
        isMirlCommand = true;
    }

    std::optional<std::string> comment;
    if (std::size_t sharp = text.find('#'); sharp != std::string::npos) {
        comment = text.substr(sharp + 1);
        text.erase(sharp);
    }

    std::size_t keyBegin = 0;
    while (keyBegin < text.size() && isSpaceOrTab(text[keyBegin])) ++keyBegin;
    std::size_t keyEnd = keyBegin;
    while (keyEnd < text.size() && !isSpaceOrTab(text[keyEnd])) ++keyEnd;
    std::string key = platform::text::trimmingWhitespace(
        std::string_view(text).substr(keyBegin, keyEnd - keyBegin));
    std::string action =
        keyEnd < text.size()
            ? platform::text::trimmingWhitespace(std::string_view(text).substr(keyEnd + 1))
            : "";

    if (key.empty() || action.empty()) {
        Logger::log(kCorruptedLine + text, Logger::Level::warning);
        return std::nullopt;
    }
    return KeyMapping(std::move(key), std::move(action), isMirlCommand, std::move(comment));
}

}  // namespace

KeyMapping::KeyMapping(std::string rawKey, std::string rawAction, bool isMirlCommand,
                       std::optional<std::string> comment)
    : isMirlCommand_(isMirlCommand),
      rawKey_(std::move(rawKey)),
      normalizedPlaybackKey_(KeyCodeHelper::normalizePlaybackKey(rawKey_)),
      action_(key_text::words(rawAction)),
      privateRawAction_(std::move(rawAction)),
      comment_(std::move(comment)) {}

void KeyMapping::setRawKey(std::string key) {
    rawKey_ = std::move(key);
    normalizedPlaybackKey_ = KeyCodeHelper::normalizePlaybackKey(rawKey_);
}

void KeyMapping::setRawAction(const std::string& value) {
    if (key_text::startsWith(value, kMirlMark)) {
        privateRawAction_ =
            platform::text::trimmingWhitespace(std::string_view(value).substr(kMirlMark.size()));
        isMirlCommand_ = true;
    } else {
        privateRawAction_ = value;
        isMirlCommand_ = false;
    }
    action_ = key_text::words(privateRawAction_);
}

std::optional<std::string> KeyMapping::section() const {
    if (action_.size() < 2) return std::nullopt;
    const std::string& first = action_.front();
    if (first.empty() || first[0] != '{') return std::nullopt;
    std::size_t close = first.find('}');
    if (close == std::string::npos) return std::nullopt;
    return first.substr(1, close - 1);
}

std::string KeyMapping::readableAction() const {
    std::string words = key_text::joinedWords(action_);
    return isMirlCommand_ ? "@mirl " + words : words;
}

std::string KeyMapping::prettyCommand() const {
    return KeyBindingTranslator::readableCommand(action_, isMirlCommand_);
}

std::string KeyMapping::confFileFormat() const {
    std::string line = isMirlCommand_ ? "#@mirl " : "";
    line += rawKey_;
    line += ' ';
    line += key_text::joinedWords(action_);
    if (comment_ && !comment_->empty()) line += "   #" + *comment_;
    return line;
}

std::string KeyMapping::description() const {
    return "KeyMapping(\"" + rawKey_ + "\"->\"" + key_text::joinedWords(action_) +
           "\" mirl=" + (isMirlCommand_ ? "true" : "false") + ")";
}

namespace {

bool displaysRawValues() {
    return Preference::boolValue(Preference::Key::displayKeyBindingRawValues);
}

void announceChange() {
    NotificationCenter::defaultCenter()->post(notification_names::mirlKeyBindingChanged());
}

}  // namespace

std::string KeyMapping::keyForDisplay(const KeyNamer& readable) const {
    return displaysRawValues() ? rawKey_ : readable(normalizedPlaybackKey_);
}

void KeyMapping::setKeyForDisplay(const std::string& text) {
    setRawKey(text);
    announceChange();
}

std::string KeyMapping::actionForDisplay() const {
    return displaysRawValues() ? readableAction() : prettyCommand();
}

void KeyMapping::setActionForDisplay(const std::string& text) {
    setRawAction(text);
    announceChange();
}

std::optional<std::string> KeyMapping::confFileProblem() const {
    if (!platform::text::isValidUtf8(rawKey_) || !platform::text::isValidUtf8(privateRawAction_) ||
        (comment_ && !platform::text::isValidUtf8(*comment_))) {
        return "it holds text that is not valid UTF-8";
    }
    if (rawKey_.empty()) return "its key is empty";
    if (rawKey_.find('#') != std::string::npos) return "its key contains \"#\" (write SHARP)";
    if (key_text::containsWhitespaceOrLineBreak(rawKey_))
        return "its key contains white space (write SPACE)";
    if (action_.empty()) return "its action is empty";
    for (const std::string& word : action_) {
        if (word.find('#') != std::string::npos) return "its action contains \"#\"";
        if (hasLineBreak(word)) return "its action contains a line break";
    }
    if (comment_ && hasLineBreak(*comment_)) return "its comment contains a line break";
    return std::nullopt;
}

std::optional<std::vector<KeyMapping>> KeyMapping::parseInputConf(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    auto reader = StreamReader::open(path, "\n", "UTF-8", 4096);
    if (!reader) return std::nullopt;
    std::vector<KeyMapping> mappings;
    // Raw lines, so that one undecodable line is skipped instead of ending
    // the reading.
    bool firstLine = true;
    while (std::optional<std::string> line = reader->nextLineData()) {
        // Editors that write a byte-order mark put it before the first key.
        if (firstLine && line->rfind(kUtf8ByteOrderMark, 0) == 0) {
            line->erase(0, kUtf8ByteOrderMark.size());
        }
        firstLine = false;
        if (auto mapping = parseLine(*line)) mappings.push_back(std::move(*mapping));
    }
    // A configuration cut short by a failing read is not the user's: it is
    // as unreadable as a missing one.
    if (reader->readError()) return std::nullopt;
    return mappings;
}

std::string KeyMapping::generateInputConf(const std::vector<KeyMapping>& mappings) {
    std::string text = "# Generated by Mirl\n\n";
    for (const KeyMapping& mapping : mappings) {
        text += mapping.confFileFormat();
        text += '\n';
    }
    return text;
}

}  // namespace mirl
