#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>

namespace mirl {

// An indented "name: value" listing with hard bounds: nesting deeper than
// maxDepth, lists longer than maxItems, values longer than maxValueLength
// and a text longer than maxBytes are cut, each with a line that says so.
// Control characters in names and values are escaped, so a value cannot
// forge a line of its own.
class DebugListing final {
  public:
    static constexpr int maxDepth = 4;
    static constexpr std::size_t maxItems = 64;
    static constexpr std::size_t maxValueLength = 2048;
    static constexpr std::size_t maxBytes = 64 * 1024;

    void field(const std::string& name, const std::string& value);
    void field(const std::string& name, const char* value) { field(name, std::string(value)); }
    void field(const std::string& name, double value);
    template <std::integral T>
    void field(const std::string& name, T value) {
        if constexpr (std::is_same_v<T, bool>) {
            field(name, value ? "true" : "false");
        } else {
            field(name, std::to_string(value));
        }
    }
    // "none" for an absent value.
    template <typename T>
    void field(const std::string& name, const std::optional<T>& value) {
        if (value) {
            field(name, *value);
        } else {
            field(name, "none");
        }
    }

    // Fields until the matching end() are one level deeper. A group past
    // maxDepth is listed as "…" and its fields are dropped.
    void begin(const std::string& name);
    void end();
    // A list of `count` items, of which only the first maxItems are given;
    // true while item `index` is to be listed.
    bool listsItem(std::size_t index) const { return index < maxItems; }
    void endList(const std::string& name, std::size_t count);

    const std::string& text() const { return text_; }

  private:
    void line(const std::string& content);
    bool dropping() const { return depth_ > maxDepth || truncated_; }

    std::string text_;
    int depth_ = 0;
    bool truncated_ = false;
};

}  // namespace mirl
