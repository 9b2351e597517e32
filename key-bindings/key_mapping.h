#pragma once

// One key binding: a key string tied to an action, either a playback command
// line ("seek 5") or an application-level command word (marked "@mirl" in
// memory, "#@mirl" in files). Also the reader and writer of input
// configuration files.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

class KeyMapping {
  public:
    KeyMapping(std::string rawKey, std::string rawAction, bool isMirlCommand,
               std::optional<std::string> comment);

    bool isMirlCommand() const { return isMirlCommand_; }

    const std::string& rawKey() const { return rawKey_; }
    // Also recomputes the normalized key.
    void setRawKey(std::string key);
    const std::string& normalizedPlaybackKey() const { return normalizedPlaybackKey_; }

    // The words of the raw action, split at whitespace, empty pieces dropped.
    const std::vector<std::string>& action() const { return action_; }

    const std::string& rawAction() const { return privateRawAction_; }
    // A value beginning with "@mirl" becomes an application command (prefix
    // dropped, rest trimmed); any other value is kept as given.
    void setRawAction(const std::string& value);

    const std::optional<std::string>& comment() const { return comment_; }

    // The input section named by a first action word "{name}..." followed by
    // at least one more word.
    std::optional<std::string> section() const;

    // The action words joined by spaces, "@mirl " in front for a command.
    std::string readableAction() const;
    // The readable description of the action.
    std::string prettyCommand() const;
    // The binding as one file line, without its line end.
    std::string confFileFormat() const;
    // KeyMapping("key"->"action words" mirl=false), for logs.
    std::string description() const;

    // Names a canonical key string the way the toolkit shows keys.
    using KeyNamer = std::function<std::string(const std::string& normalizedKey)>;

    // The table-facing key and action. Reading follows the setting
    // "displayKeyBindingRawValues" (raw key and action words, or the key as
    // `readable` names it and the readable command); writing sets the raw
    // value and announces "mirlKeyBindingChanged", which saves the file.
    std::string keyForDisplay(const KeyNamer& readable) const;
    void setKeyForDisplay(const std::string& text);
    std::string actionForDisplay() const;
    void setActionForDisplay(const std::string& text);

    // Why this binding cannot be written to a configuration file so that it
    // reads back unchanged (a key with "#" or white space, an empty key or
    // action, an action word with "#" or a line break ...); none when it can.
    std::optional<std::string> confFileProblem() const;

    // The bindings of the file at `path`, in file order; none when the file
    // cannot be opened.
    static std::optional<std::vector<KeyMapping>> parseInputConf(const std::string& path);
    // The text of an input configuration file holding `mappings`.
    static std::string generateInputConf(const std::vector<KeyMapping>& mappings);

    bool operator==(const KeyMapping&) const = default;

  private:
    bool isMirlCommand_;
    std::string rawKey_;
    std::string normalizedPlaybackKey_;
    std::vector<std::string> action_;
    std::string privateRawAction_;
    std::optional<std::string> comment_;
};

}  // namespace mirl
