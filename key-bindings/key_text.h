#pragma once

// String helpers of the key-binding model: bindings are split and trimmed at
// white space in the sense of platform/text (space, tab and the Unicode space
// separators, never line breaks).

#include <string>
#include <string_view>
#include <vector>

namespace mirl::key_text {

// The pieces of `s` between white-space characters, empty pieces dropped.
std::vector<std::string> words(std::string_view s);

// `words` joined with single spaces.
std::string joinedWords(const std::vector<std::string>& words);

// `s` split at every occurrence of `separator`, empty pieces kept.
std::vector<std::string> split(std::string_view s, std::string_view separator);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// True when `s` holds a white-space character or a line break.
bool containsWhitespaceOrLineBreak(std::string_view s);

}  // namespace mirl::key_text
