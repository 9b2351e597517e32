#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirl {

// A regular expression (Perl-compatible syntax, UTF-8), compiled once. A
// pattern that does not compile is a programming error and stops the
// program with "Cannot create regex " and the pattern.
class Regex {
  public:
    explicit Regex(const std::string& pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True when the expression matches anywhere in the text.
    bool matches(std::string_view text) const;
    // For the first match: the whole match, then every group ("" for a group
    // that took no part); empty when nothing matches.
    std::vector<std::string> captures(std::string_view in) const;

    // "16:9", "2.35:1".
    static const Regex& aspect();
    // A text that starts with a URL scheme.
    static const Regex& url();
    // An absolute file path.
    static const Regex& filePath();
    // A window geometry such as "1280x720+10-10".
    static const Regex& geometry();

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace mirl
