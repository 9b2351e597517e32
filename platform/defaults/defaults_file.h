#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/value.h"

namespace mirl::platform::defaults {

// The on-disk form of the persistent domain: one JSON object
//
//   {"format": "com.quorvant.mirl.defaults", "version": 1,
//    "values": {"logLevel": {"int": 1}, "subTextSize": {"double": 55.0}, ...}}
//
// where every value names its kind ("bool", "int", "double", "string",
// "stringBytes" (base64, for text that is not UTF-8), "data" (base64),
// "array" and "dictionary" of such values), so an integer never comes back
// as a double nor bytes as text.
class DefaultsFile {
  public:
    struct Contents {
        bool existed = false;
        Value::Dictionary values;
        // Entries this version cannot read, kept as their JSON text and
        // written back unchanged so a newer or damaged entry is not lost.
        std::map<std::string, std::string> unreadable;
        std::vector<std::string> warnings;
    };

    explicit DefaultsFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // Reads the file. A file that cannot be read or is not such a JSON object is moved aside
    // next to it (never deleted) and reads as absent, with a warning.
    Contents load() const;

    // Replaces the file atomically (temporary file in the same folder, flushed,
    // then renamed over it), creating the folder when needed. Returns an
    // error text, or nothing on success.
    std::optional<std::string> write(const Value::Dictionary& values,
                                     const std::map<std::string, std::string>& unreadable) const;

    static std::string encode(const Value::Dictionary& values,
                              const std::map<std::string, std::string>& unreadable);
    // Nothing when the text is not a defaults object at all.
    static std::optional<Contents> decode(const std::string& text);

  private:
    std::optional<std::filesystem::path> moveAside() const;

    std::filesystem::path path_;
};

}  // namespace mirl::platform::defaults
