#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mirl {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool isValidUTF8(std::string_view text);

// The Unicode scalars of UTF-8 text; an ill-formed byte gives U+FFFD.
std::u32string unicodeScalars(std::string_view text);

// The text with A to Z as a to z and every other byte as it is: the same
// answer in every locale, and UTF-8 text stays well-formed. For the names
// the program compares (schemes, hosts, extensions, header names, keywords),
// not for text a person reads.
std::string lowercased(std::string_view text);

// The text with one double quotation mark at each end.
std::string quoted(std::string_view text);

// Equal when compared without regard to case (simple lower-case mapping)
// and to canonically equivalent forms.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Non-overlapping occurrences of the word, searching from the left; each
// search starts where the previous match ended. The optional range (byte
// offset and length) bounds where the first match may start. An empty word
// occurs 0 times.
size_t countOccurrences(std::string_view text, std::string_view word,
                        std::optional<std::pair<size_t, size_t>> range = std::nullopt);

// True when a directory exists at the path (symbolic links followed).
bool isDirectoryAsPath(const std::string& path);
bool isExistingDirectory(const std::filesystem::path& path);

// The text after the last "." of the last path component, lower-cased;
// empty when there is none.
std::string lowercasedPathExtension(std::string_view path);

// Removes the last count characters (user-perceived characters) in place.
void deleteLast(std::string& text, size_t count);

// The MD5 digest of the UTF-8 bytes as 32 lower-case hexadecimal digits.
std::string md5(std::string_view bytes);

}  // namespace mirl
