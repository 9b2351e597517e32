#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "live-captions/live_caption_pcm_buffer.h"
#include "platform/media/asset.h"
#include "platform/media/player_item.h"

namespace mirl {

// Where the caption engine gets its audio: the tap on the playing audio and
// the window extraction. The real one is the process-wide tap with the
// speech pipeline; tests give the engine their own. Main thread.
class LiveCaptionAudioCapture {
  public:
    using File = std::optional<std::filesystem::path>;

    virtual ~LiveCaptionAudioCapture() = default;
    // `done` runs later, on the main queue.
    virtual void install(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                         const std::shared_ptr<platform::media::Asset>& asset,
                         std::function<void(bool)> done) = 0;
    virtual void uninstall() = 0;
    virtual bool isInstalled() = 0;
    virtual double bufferedSeconds() = 0;
    virtual std::uint64_t processCallCount() = 0;
    virtual std::optional<LiveCaptionPCMBuffer::Levels> recentAudioLevels(double duration) = 0;
    virtual void logAudioLevels(double duration) = 0;
    // The window as a 16 kHz mono WAV file owned by the caller, from the tap
    // when it holds audio, else read from the media on a worker; `done`
    // runs later, on the main queue.
    virtual void extractAudioClip(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                                  const std::shared_ptr<platform::media::Asset>& asset,
                                  double start, double duration,
                                  std::function<void(File)> done) = 0;

    static std::shared_ptr<LiveCaptionAudioCapture> makeDefault();
};

}  // namespace mirl
