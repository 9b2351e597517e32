#pragma once

// Text helpers shared by the key-binding model: the whitespace set that
// bindings are split and trimmed with (space, tab and the Unicode space
// separators, never line breaks), and the few Unicode case and grapheme
// questions key naming asks.

#include <string>
#include <string_view>
#include <vector>

namespace mirl::key_text {

// True for space, tab and every Unicode space separator (category Zs).
bool isWhitespace(char32_t c);

// `s` without whitespace at both ends.
std::string trimmed(std::string_view s);

// The pieces of `s` between whitespace characters, empty pieces dropped.
std::vector<std::string> words(std::string_view s);

// `words` joined with single spaces.
std::string joinedWords(const std::vector<std::string>& words);

// `s` split at every occurrence of `separator`, empty pieces kept.
std::vector<std::string> split(std::string_view s, std::string_view separator);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// Upper-cased code point by code point (simple case mapping).
std::string uppercased(std::string_view s);

// ASCII-only lower case, for comparing modifier words.
std::string asciiLowercased(std::string_view s);

// True when the first code point of `s` is an upper- or title-case letter.
bool beginsWithUppercaseLetter(std::string_view s);

// Number of extended grapheme clusters in `s`.
std::size_t graphemeCount(std::string_view s);

// True when `s` is well-formed UTF-8.
bool isValidUtf8(std::string_view s);

// `s` with every ill-formed byte replaced by U+FFFD, for log lines.
std::string lossyUtf8(std::string_view s);

}  // namespace mirl::key_text
