#pragma once

#include <string>

namespace mirl {

// What the engine reports to its owner, the playback controller. The engine
// holds its delegate weakly and calls every method on the main thread,
// skipping the call when the delegate is gone.
class AVPlayerEngineDelegate {
  public:
    virtual ~AVPlayerEngineDelegate() = default;

    // A load started; `path` is the file path or URL text of the media.
    virtual void engineDidStartFile(const std::string& path) = 0;
    // The item of the current load became ready for the first time (once per
    // load).
    virtual void engineDidLoadFile() = 0;
    // The current load's first picture is up (for media without video, its
    // first sound is ready), also when it opened paused: once per load, not
    // again for the seeks and rebuilt items of the same load.
    virtual void engineDidShowFirstPicture() = 0;
    // The item became ready again after it was announced as loaded.
    virtual void engineReadyToPlayAfterLoad() = 0;
    // The separate audio stream of a web hand-off could not be merged; the
    // video plays alone.
    virtual void engineHandoffAudioComposeFailed() = 0;
    // A seek started.
    virtual void engineDidSeek() = 0;
    // A ready-to-show status text for the on-screen display.
    virtual void engineSubtitleStatus(const std::string& status) = 0;
    // The latest seek completed and playback goes on from there.
    virtual void engineDidPlaybackRestart() = 0;
    // The engine finished shutting down.
    virtual void engineDidShutdown() = 0;
    // The item ended, failed or could not be built; always false from the
    // engine itself.
    virtual void engineDidEndFile(bool dueToStop) = 0;
    // A property of the engine changed; the receiver reads the value back.
    virtual void enginePropertyChanged(const std::string& name) = 0;
};

}  // namespace mirl
