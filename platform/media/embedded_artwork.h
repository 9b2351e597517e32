#pragma once
// The front cover a media file carries: an ID3 picture, an MP4 cover, a
// FLAC picture block or a Matroska cover attachment, as the encoded image
// bytes the file holds (JPEG, PNG …), for the media-controls entry.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirl::platform::media {

class EmbeddedArtwork {
  public:
    // Reads only the container's header. None when the file carries no
    // picture. Throws MediaError: the open's failure, or kind cancelled once
    // `cancel` became true.
    static std::optional<std::vector<std::uint8_t>> read(const std::string& url,
                                                         const std::atomic<bool>* cancel = nullptr);
};

}  // namespace mirl::platform::media
