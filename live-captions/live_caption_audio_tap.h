#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live-captions/live_caption_pcm_buffer.h"
#include "platform/media/asset.h"
#include "platform/media/player_item.h"

namespace mirl {

// The tap on the playing audio of local media. The media layer's audio
// thread pushes the mono mix of every rendered block into a lock-free ring
// (no lock, allocation or log line there); the main thread drains it into
// the newest 90 seconds, from which caption windows are taken. Network
// media gets no tap: its windows are read from the stream. Process-wide;
// main thread only.
class LiveCaptionAudioTap {
  public:
    enum class CaptureMode { none, mtTap };

    // Removes any earlier tap, then taps the item when the asset is a local
    // file with an audio track; `done` gets the answer on the main queue.
    static void install(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                        const std::shared_ptr<platform::media::Asset>& asset,
                        std::function<void(bool)> done);
    // Puts back what the item had before and forgets the buffer.
    static void uninstall();

    static bool isInstalled();
    static CaptureMode captureMode();
    static double bufferedSeconds();
    static std::uint64_t processCallCount();
    static std::optional<LiveCaptionPCMBuffer::Levels> recentAudioLevels(double duration);
    static void logAudioLevels(double duration);
    // The newest audio, up to `duration`, as a mono 16-bit WAV file.
    static std::optional<std::filesystem::path> extractWAV(double duration, int targetSampleRate);

    // Linear interpolation without a filter; -1.0 gives -32767.
    static std::string resampleToInt16(const std::vector<float>& samples, double sourceRate,
                                       double targetRate);

  private:
    static void drain();
};

}  // namespace mirl
