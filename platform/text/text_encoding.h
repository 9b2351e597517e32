#pragma once

// Conversion between legacy text encodings and UTF-8 through iconv, and
// encoding detection through uchardet. Encoding names are the usual iconv
// names, compared without regard to case ("UTF-16LE", "SHIFT-JIS",
// "Shift_JIS", "EUC-JP", "BIG5", "GB18030", "WINDOWS-1251", "CP1256",
// "ISO-8859-1", "LATIN-9" ...). Thread-safe, stateless.
//
// Every conversion is strict: a byte sequence that is not valid in the
// source encoding, a truncated sequence at the end, or a character that the
// target encoding cannot represent makes the whole conversion fail. Nothing
// is guessed or replaced.

#include <optional>
#include <string>
#include <string_view>

namespace mirl::platform::text {

// True when iconv can convert between this encoding and UTF-8.
bool isKnownEncoding(std::string_view encodingName);

// The bytes, read in the named encoding, as UTF-8. "UTF-16" and "UTF-32"
// take their byte order from a byte-order mark (and drop it), else assume
// big-endian. For "UTF-8" the bytes are validated and returned unchanged
// (a byte-order mark is kept). Absent for an unknown encoding or bytes
// that are not valid in it.
std::optional<std::string> decodeToUtf8(std::string_view bytes, std::string_view encodingName);

// The UTF-8 text in the named encoding. Absent for an unknown encoding,
// invalid UTF-8, or a character the encoding cannot represent.
std::optional<std::string> encodeFromUtf8(std::string_view utf8, std::string_view encodingName);

// The charset uchardet finds most likely for the bytes ("UTF-8", "ASCII",
// "SHIFT_JIS", "WINDOWS-1252", ...), a name iconv accepts. Absent when it
// finds none (empty input, or too little to tell). A guess only: callers
// decide whether to trust it and must still decode strictly.
std::optional<std::string> detectEncoding(std::string_view bytes);

}  // namespace mirl::platform::text
