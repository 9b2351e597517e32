#pragma once

// Unicode checks and normal forms on UTF-8 text. Thread-safe, stateless.

#include <optional>
#include <string>
#include <string_view>

namespace mirl::platform::text {

// True when the bytes are well-formed UTF-8: no overlong forms, no
// surrogate code points, nothing above U+10FFFF, no truncated sequence.
// The empty text is valid.
bool isValidUtf8(std::string_view bytes);

// The text in Unicode Normalization Form C (canonical decomposition, then
// canonical composition). Absent when the input is not valid UTF-8.
std::optional<std::string> normalizeNfc(std::string_view utf8);
// The same into `into`, whose storage is reused when it is large enough;
// false, leaving `into` as it was, when the input is not valid UTF-8. No
// other copy of the text outlives the call (the working buffer is wiped), so
// a password may pass through it.
bool normalizeNfcInto(std::string_view utf8, std::string& into);

// The bytes as valid UTF-8: every ill-formed sequence becomes U+FFFD, one
// replacement per maximal ill-formed subpart (the Unicode recommendation).
// Meant for showing or logging names that arrive as raw bytes.
std::string toValidUtf8(std::string_view bytes);

// The text as a case- and diacritic-insensitive search compares it: case
// folded, decomposed, with combining marks removed ("Ça" and "ca" fold
// alike). Ill-formed bytes are first replaced as by toValidUtf8.
std::string foldedForSearch(std::string_view utf8);

}  // namespace mirl::platform::text
