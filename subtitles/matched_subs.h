#pragma once
// The player's matched-subtitles table: for a video's path, the subtitle
// files found for it, in the order they should be loaded. Safe to use from
// any thread; every access holds the table's lock.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/lock.h"

namespace mirl {

class MatchedSubs {
  public:
    using Table = std::map<std::string, std::vector<std::string>>;

    // Appends `subtitleURL` to the video's list (no check for repeats).
    void record(const std::string& videoPath, const std::string& subtitleURL);
    // Moves each URL of `urls` that the video's list holds to its front, in
    // turn, so the found ones end up first in the reverse of their order.
    void moveToFront(const std::string& videoPath, const std::vector<std::string>& urls);
    // The video's list, or absent when it has none.
    std::optional<std::vector<std::string>> get(const std::string& videoPath);
    void clear();
    Table snapshot();

  private:
    Atomic<Table> table_;
};

}  // namespace mirl
