#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/now_playing_artwork.h"

namespace mirl {

// The entry's artwork as a PNG file the desktop's media panel can read by
// URL, in the per-user runtime folder. One file at a time: a new picture
// replaces it under a new name (so the panel reloads it), and it is removed
// when the entry has no picture and when this object goes.
class MprisArtworkFile {
  public:
    MprisArtworkFile();
    ~MprisArtworkFile();
    MprisArtworkFile(const MprisArtworkFile&) = delete;
    MprisArtworkFile& operator=(const MprisArtworkFile&) = delete;

    // The file URL of the picture, written when it changed; none (and no
    // file) for no picture or one that could not be written.
    std::optional<std::string> show(const std::shared_ptr<const NowPlayingArtwork>& artwork);

    static std::filesystem::path folder();

  private:
    void remove();

    std::shared_ptr<const NowPlayingArtwork> shown_;
    std::optional<std::filesystem::path> path_;
    int serial_ = 0;
};

}  // namespace mirl
