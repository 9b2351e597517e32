#include "network-media/hls_error.h"

#include "foundation/localization.h"

namespace mirl {

HLSError::HLSError(Kind kind, std::string method)
    : kind_(kind), method_(std::move(method)), message_(description()) {}

std::string HLSError::description() const {
    switch (kind_) {
        case Kind::unsupportedEncryption:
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
    }
    return {};
}

}  // namespace mirl
