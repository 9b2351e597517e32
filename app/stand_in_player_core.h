#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/video_view.h"
#include "player/windowless_player_core.h"

namespace mirl {

// The least player the playback controller needs, for the plain window that
// stands in until the player window exists: it keeps the state the
// controller sets, hands the controller the window's video view, reports the
// end of the file and prints on-screen messages to standard error.
class StandInPlayerCore final : public WindowlessPlayerCore {
  public:
    explicit StandInPlayerCore(VideoView& view);
    ~StandInPlayerCore() override;
    StandInPlayerCore(const StandInPlayerCore&) = delete;
    StandInPlayerCore& operator=(const StandInPlayerCore&) = delete;

    // Called once per file end; `loaded` tells whether the file had loaded.
    std::function<void(bool loaded)> onFileEnded;
    bool hasLoadedFile() const { return loaded_; }

    PlaybackVideoView* videoView() override;
    void fileStarted(const std::string&) override { loaded_ = false; }
    void fileLoaded() override { loaded_ = true; }
    void fileEnded(bool dueToStop) override;
    void sendOSD(const PlaybackOSDMessage& message) override;

  private:
    class ViewHost;

    bool loaded_ = false;
    std::unique_ptr<ViewHost> viewHost_;
};

}  // namespace mirl
