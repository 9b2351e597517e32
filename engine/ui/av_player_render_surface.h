#pragma once

#include <QPointer>
#include <memory>

#include "engine/player_render_surface.h"
#include "engine/ui/video_view.h"
#include "platform/media/video_sink.h"

namespace mirl {

class AVPlayerEngine;

// The render surface over the engine's media-layer player: one video sink,
// added to the player while the surface is attached. The sink asks for the
// view's size in device pixels and keeps the newest picture; each new one
// tells the view on the main thread once (pictures that arrive before it was
// told only replace the one it will take), and the view takes it for its
// next paint.
class AVPlayerRenderSurface final : public PlayerRenderSurface {
  public:
    // Keeps the view weakly and the engine weakly: the engine may be shut
    // down and released before the view.
    AVPlayerRenderSurface(VideoView& view, const std::shared_ptr<AVPlayerEngine>& engine);
    ~AVPlayerRenderSurface() override;
    AVPlayerRenderSurface(const AVPlayerRenderSurface&) = delete;
    AVPlayerRenderSurface& operator=(const AVPlayerRenderSurface&) = delete;

    bool inLiveResize() const override { return inLiveResize_; }
    void setInLiveResize(bool inLiveResize) override { inLiveResize_ = inLiveResize; }
    void attach(VideoView& view) override;
    void detach() override;
    bool isAttached() const override { return attached_; }
    void requestFrameUpdate(bool force) override;
    void setContentsScale(double scale) override;
    double contentsScale() const override { return contentsScale_; }

    // The newest picture handed over, none after the item went away.
    std::shared_ptr<const platform::media::VideoImage> currentImage() const;
    // The view was told of a new picture (or of none): takes it for the
    // next paint and lets the engine bring the subtitles to its time
    // first. Main thread.
    void pictureArrived();
    // The picture taken last, for the view's paint: it counts as shown.
    std::shared_ptr<const platform::media::VideoImage> imageToPaint();
    // The same, as it stands, for what watches the paints.
    const std::shared_ptr<const platform::media::VideoImage>& imageTaken() const {
        return imageToPaint_;
    }
    // Width over height the pictures are to be shown at; 0 for the video's
    // own shape.
    double videoAspectOverride() const;
    // Called by the video view as it is destroyed: no repaint is sent to it
    // after this, from any thread.
    void videoViewGone();

  private:
    class Sink;

    // Sizes the sink to the view.
    void updatePixelSize();

    QPointer<VideoView> videoView_;
    std::weak_ptr<AVPlayerEngine> engine_;
    std::shared_ptr<Sink> sink_;
    std::shared_ptr<const platform::media::VideoImage> imageToPaint_;
    bool imagePainted_ = false;
    bool attached_ = false;
    bool inLiveResize_ = false;
    double contentsScale_ = 1;
};

}  // namespace mirl
