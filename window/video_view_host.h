#pragma once
// The window's video view as the player and its playback controller see it.
// Pictures are painted as they arrive, so there is no display link to start,
// stop or idle.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "player/playback_player_core.h"

namespace mirl {

class VideoView;

class VideoViewHost final : public PlaybackVideoView {
  public:
    // The overlay is placed in the area on request; both may go away first.
    VideoViewHost(VideoView& view, QWidget& area, std::function<QWidget*()> subtitleView);

    std::shared_ptr<PlaybackRenderSurface> playerRenderSurface() override;
    void hostSubtitleOverlay() override;
    void displayActive() override {}
    void displayIdle() override {}
    void uninit() override;

  private:
    class Surface;

    QPointer<VideoView> view_;
    QPointer<QWidget> area_;
    std::function<QWidget*()> subtitleView_;
    std::shared_ptr<Surface> surface_;
};

}  // namespace mirl
