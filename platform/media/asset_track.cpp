/*
 * Unpacks a 32-bit code into text from its highest byte down, so 0x61766331 gives "avc1"; a single
 * unprintable byte rejects the whole code.
 */
#include "platform/media/asset_track.h"

namespace mirl::platform::media {

std::string fourCCString(uint32_t code) {
    if (code == 0) return "unknown";
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>((code >> shift) & 0xff);
        if (byte < 0x20 || byte > 0x7e) return "unknown";
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

}  // namespace mirl::platform::media
