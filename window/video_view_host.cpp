#include "window/video_view_host.h"

#include "engine/player_render_surface.h"
#include "engine/ui/video_view.h"

namespace mirl {

class VideoViewHost::Surface final : public PlaybackRenderSurface {
  public:
    Surface(VideoView& view, std::shared_ptr<PlayerRenderSurface> surface)
        : view_(&view), surface_(std::move(surface)) {}
    void attach() override {
        if (view_) surface_->attach(*view_);
    }
    void detach() override { surface_->detach(); }

  private:
    QPointer<VideoView> view_;
    std::shared_ptr<PlayerRenderSurface> surface_;
};

VideoViewHost::VideoViewHost(VideoView& view, QWidget& area, std::function<QWidget*()> subtitleView)
    : view_(&view),
      area_(&area),
      subtitleView_(std::move(subtitleView)),
      surface_(std::make_shared<Surface>(view, view.renderSurface())) {}

std::shared_ptr<PlaybackRenderSurface> VideoViewHost::playerRenderSurface() { return surface_; }

void VideoViewHost::hostSubtitleOverlay() {
    QWidget* overlay = subtitleView_();
    if (!overlay || !area_ || overlay->parentWidget() == area_) return;
    const bool shown = !overlay->isHidden();
    // Not in a layout: the overlay places itself around the cue it shows,
    // inside the video area.
    overlay->setParent(area_);
    overlay->raise();
    // Reparenting hides a widget; the overlay decides when it shows.
    overlay->setVisible(shown);
}

void VideoViewHost::uninit() {
    if (view_) view_->uninit();
}

}  // namespace mirl
