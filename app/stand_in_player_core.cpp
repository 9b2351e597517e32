#include "app/stand_in_player_core.h"

#include <cstdio>

#include "engine/player_render_surface.h"

namespace mirl {

// The video view as the controller sees it: its render surface, attached to
// and detached from the view when rendering starts and ends. The display
// link and the subtitle overlay have no part here, so those calls do
// nothing.
class StandInPlayerCore::ViewHost final : public PlaybackVideoView {
  public:
    explicit ViewHost(VideoView& view)
        : surface_(std::make_shared<Surface>(view, view.renderSurface())) {}

    std::shared_ptr<PlaybackRenderSurface> playerRenderSurface() override { return surface_; }
    void hostSubtitleOverlay() override {}
    void displayActive() override {}
    void displayIdle() override {}

  private:
    class Surface final : public PlaybackRenderSurface {
      public:
        Surface(VideoView& view, std::shared_ptr<PlayerRenderSurface> surface)
            : view_(view), surface_(std::move(surface)) {}
        void attach() override { surface_->attach(view_); }
        void detach() override { surface_->detach(); }

      private:
        VideoView& view_;
        std::shared_ptr<PlayerRenderSurface> surface_;
    };

    std::shared_ptr<Surface> surface_;
};

StandInPlayerCore::StandInPlayerCore(VideoView& view)
    : viewHost_(std::make_unique<ViewHost>(view)) {}

StandInPlayerCore::~StandInPlayerCore() = default;

PlaybackVideoView* StandInPlayerCore::videoView() { return viewHost_.get(); }

void StandInPlayerCore::fileEnded(bool dueToStop) {
    if (dueToStop) return;
    if (onFileEnded) onFileEnded(loaded_);
}

void StandInPlayerCore::sendOSD(const PlaybackOSDMessage& message) {
    if (message.kind == PlaybackOSDMessage::Kind::custom && !message.text.empty()) {
        std::fprintf(stderr, "MirlPlay: %s\n", message.text.c_str());
    }
}

}  // namespace mirl
