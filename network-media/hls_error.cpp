/*
 * Turns a failure kind into a sentence for the user, looked up by a localization key with the
 * English text beside it. The constructor builds that sentence once and keeps it, so what() can
 * hand out a pointer without allocating or throwing.
 */
#include "network-media/hls_error.h"

#include "foundation/localization.h"

namespace mirl {

// message_ comes from description(), which reads kind_ and method_. The class must therefore go on
// declaring those two before message_, since members are initialized in order of declaration.
HLSError::HLSError(Kind kind, std::string method)
    : kind_(kind), method_(std::move(method)), message_(description()) {}

std::string HLSError::description() const {
    switch (kind_) {
        case Kind::unsupportedEncryption:
            // The method fills the placeholder: with SAMPLE-AES the English text reads "encrypted
            // with SAMPLE-AES". The other kinds ignore method_.
            return Localization::format(
                Localization::string("save.error.hls_encryption",
                                     "The stream is encrypted with %@, which cannot be saved."),
                {method_});
        case Kind::notAPlaylist:
            return Localization::string("save.error.hls_not_playlist",
                                        "The address does not name an HLS playlist.");
        case Kind::emptyPlaylist:
            return Localization::string("save.error.hls_empty", "The playlist has no segments.");
        case Kind::liveStream:
            return Localization::string("save.error.hls_live",
                                        "A live stream cannot be saved: it has no end.");
        case Kind::playlistLoop:
            return Localization::string(
                "save.error.hls_loop",
                "The playlist refers back to itself instead of to its media.");
        case Kind::playlistTooDeep:
            return Localization::string(
                "save.error.hls_too_deep",
                "The playlist leads through too many other playlists to reach its media.");
        case Kind::segmentIsPlaylist:
            return Localization::string(
                "save.error.hls_segment_playlist",
                "A part of the stream is a playlist, not media, so the stream cannot be saved.");
        case Kind::segmentIsPage:
            return Localization::string("save.error.hls_segment_page",
                                        "The server sent a web page instead of a part of the "
                                        "stream, so the stream cannot be saved.");
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new kind has no text.
    return {};
}

}  // namespace mirl
