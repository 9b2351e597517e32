#pragma once

#include <vector>

#include "engine/playback_engine.h"

namespace mirl {

// What an open request of files and folders plays: folders become the
// media files inside them, Blu-ray folders stay whole.
class PlayableFileListing {
  public:
    // Folders are searched recursively, skipping hidden entries; files keep
    // when they are media or playlists; other URLs pass unchanged. Without
    // duplicates, grouped by parent folder, in the file manager's
    // number-aware order within a folder. A folder that cannot be listed
    // is left out (and logged).
    static std::vector<MediaURL> getPlayableFiles(const std::vector<MediaURL>& urls);
    // A folder that, itself or in its "BDMV" subfolder, holds both
    // "MovieObject.bdmv" and "index.bdmv".
    static bool isBDFolder(const MediaURL& url);
    // Number-aware, case-insensitive order of two names ("2" before "10").
    static bool namesInOrder(const std::string& a, const std::string& b);
};

}  // namespace mirl
