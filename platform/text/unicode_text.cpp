/*
 * Validates, repairs and normalizes UTF-8. sequenceLength holds the rules for well-formed
 * sequences; isValidUtf8 and toValidUtf8 both step through text with it, so what one accepts the
 * other copies unchanged. The functions that call utf8proc_map make sure of valid input first: NFC
 * normalization refuses ill-formed text, while search folding repairs it.
 */
#include "platform/text/unicode_text.h"

#include <string.h>
#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace mirl::platform::text {

namespace {

// Length of the well-formed sequence starting at `index`, or 0 when it is
// ill-formed; `consumed` then holds the length of the maximal ill-formed
// subpart (at least 1), which is what one U+FFFD replaces.
std::size_t sequenceLength(std::string_view bytes, std::size_t index, std::size_t& consumed) {
    auto at = [&](std::size_t offset) -> unsigned {
        // char may be signed; without the cast, bytes from 0x80 up would turn into huge unsigned
        // values and miss the ranges below.
        return static_cast<unsigned char>(bytes[index + offset]);
    };
    std::size_t available = bytes.size() - index;
    unsigned lead = at(0);
    consumed = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length;
    unsigned low = 0x80, high = 0xbf;  // range of the second byte
    // Leads from 0x80 to 0xC1 end in the last branch: continuation bytes cannot start a sequence,
    // and 0xC0 and 0xC1 could only start overlong ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // overlong
        if (lead == 0xed) high = 0x9f;  // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;   // overlong
        if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
    } else {
        return 0;
    }
    for (std::size_t offset = 1; offset < length; ++offset) {
        // The text ends inside the sequence. With E3 81 at the end, 81 was accepted and `consumed`
        // is 2, so the two bytes share one replacement.
        if (offset >= available) {
            return 0;
        }
        unsigned byte = at(offset);
        // Only the second byte has a range that depends on the lead; later ones may be any
        // continuation byte.
        unsigned min = offset == 1 ? low : 0x80;
        unsigned max = offset == 1 ? high : 0xbf;
        if (byte < min || byte > max) {
            return 0;
        }
        // Raised only once a byte has been accepted, so the byte that breaks a sequence is
        // examined again as a possible lead. In E3 41, `consumed` stays 1 and the 41 survives as
        // "A".
        consumed = offset + 1;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    std::size_t index = 0;
    while (index < bytes.size()) {
        // ASCII runs are the common case; skip them a byte at a time
        // without the full decoder.
        if (static_cast<unsigned char>(bytes[index]) < 0x80) {
            ++index;
            continue;
        }
        std::size_t consumed = 0;
        std::size_t length = sequenceLength(bytes, index, consumed);
        if (length == 0) {
            return false;
        }
        index += length;
    }
    return true;
}

// Writes to `into` only on success; when it returns false, the caller's string is as it was.
bool normalizeNfcInto(std::string_view utf8, std::string& into) {
    if (!isValidUtf8(utf8)) {
        return false;
    }
    if (utf8.empty()) {
        into.clear();
        return true;
    }
    utf8proc_uint8_t* mapped = nullptr;
    // Without the null-terminated option utf8proc goes by the size given, so the view needs no
    // terminator and null bytes inside the text are kept.
    utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // utf8proc_map allocates with malloc, so the buffer goes back through free.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    if (length < 0) {
        return false;
    }
    into.assign(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    // The text may be a password: no copy of it stays in freed memory.
    ::explicit_bzero(mapped, static_cast<std::size_t>(length));
    return true;
}

// Decomposing splits accented letters into base and mark, the marks are dropped and case is
// folded, so "É" and "e" both become "e". Lengths can change, so offsets in the result do not
// apply to the source text.
std::string foldedForSearch(std::string_view utf8) {
    const std::string valid = isValidUtf8(utf8) ? std::string(utf8) : toValidUtf8(utf8);
    if (valid.empty()) return valid;
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()),
                     static_cast<utf8proc_ssize_t>(valid.size()), &mapped,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE |
                                                    UTF8PROC_CASEFOLD | UTF8PROC_STRIPMARK));
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    // The text is still usable without folding, so a failed mapping gives the valid form rather
    // than nothing.
    if (length < 0) return valid;
    return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

std::optional<std::string> normalizeNfc(std::string_view utf8) {
    // in_place creates an empty string inside the optional, which the call below needs as its
    // target.
    std::optional<std::string> normalized(std::in_place);
    if (!normalizeNfcInto(utf8, *normalized)) normalized.reset();
    return normalized;
}

std::string toValidUtf8(std::string_view bytes) {
    // U+FFFD takes three bytes, so a text with many bad bytes can outgrow the room reserved below.
    static constexpr std::string_view replacement = "\xef\xbf\xbd";
    std::string out;
    out.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size()) {
        std::size_t consumed = 0;
        std::size_t length = sequenceLength(bytes, index, consumed);
        if (length == 0) {
            out += replacement;
            // At least 1 even for a bad lead byte, so the loop ends.
            index += consumed;
        } else {
            out.append(bytes.substr(index, length));
            index += length;
        }
    }
    return out;
}

}  // namespace mirl::platform::text
