#pragma once

#include "platform/dispatch/serial_queue.h"
#include "player/player_thumbnails.h"

namespace mirl {

// Thumbnails from the engine's cache and strip generator: reading and
// generating on the player's thumbnail queue, writing on its cache-write
// queue. Both queues outlive this object (the player owns them).
class EngineThumbnails final : public PlayerThumbnails {
  public:
    EngineThumbnails(platform::dispatch::SerialQueue& thumbnailQueue,
                     platform::dispatch::SerialQueue& cacheWriteQueue)
        : thumbnailQueue_(thumbnailQueue), cacheWriteQueue_(cacheWriteQueue) {}

    std::optional<bool> volumeIsLocal(const std::string& filePath) override;
    bool fileIsCached(const std::string& name, const std::string& videoPath) override;
    void read(const std::string& name,
              std::function<void(std::optional<Strip>)> completion) override;
    void generate(const std::string& url, int thumbWidth, std::function<void(double)> onProgress,
                  std::function<void(std::optional<Strip>)> completion,
                  std::stop_token stop) override;
    void write(const Strip& strip, const std::string& name, const std::string& videoPath) override;
    void remove(const std::string& name) override;

  private:
    platform::dispatch::SerialQueue& thumbnailQueue_;
    platform::dispatch::SerialQueue& cacheWriteQueue_;
};

}  // namespace mirl
