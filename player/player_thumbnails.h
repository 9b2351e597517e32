#pragma once
// Where a player's seek-bar thumbnails come from: the on-disk cache and the
// engine's strip generator. Reads, writes and generation run in the
// background; every completion and progress report arrives on the main
// queue. Tests answer them by hand.

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/thumbnail.h"

namespace mirl {

class PlayerThumbnails {
  public:
    using Strip = std::vector<Thumbnail>;

    virtual ~PlayerThumbnails() = default;

    // None when the file system cannot tell.
    virtual std::optional<bool> volumeIsLocal(const std::string& filePath) = 0;
    virtual bool fileIsCached(const std::string& name, const std::string& videoPath) = 0;
    virtual void read(const std::string& name,
                      std::function<void(std::optional<Strip>)> completion) = 0;
    // None when the video's duration cannot be determined or the run was
    // stopped.
    virtual void generate(const std::string& url, int thumbWidth,
                          std::function<void(double)> onProgress,
                          std::function<void(std::optional<Strip>)> completion,
                          std::stop_token stop) = 0;
    virtual void write(const Strip& strip, const std::string& name,
                       const std::string& videoPath) = 0;
    // Deletes the cache file of the name.
    virtual void remove(const std::string& name) = 0;
};

}  // namespace mirl
