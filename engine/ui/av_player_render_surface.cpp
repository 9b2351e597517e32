#include "engine/ui/av_player_render_surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <mutex>

#include "engine/av_player_engine.h"

namespace mirl {

using platform::media::Size;
using platform::media::VideoImage;

// Called from the player's presentation thread. The view pointer is only
// used under the lock, and the surface clears it before the view is gone.
class AVPlayerRenderSurface::Sink final : public platform::media::VideoSink {
  public:
    Size pixelSize() const override {
        std::lock_guard lock(mutex_);
        return pixelSize_;
    }

    void present(std::shared_ptr<const VideoImage> image) override {
        std::lock_guard lock(mutex_);
        // A picture replaced before the view took it never reached the
        // screen: to the user that is a dropped frame like any other.
        if (image_ && !taken_) ++picturesNotShown_;
        image_ = std::move(image);
        taken_ = false;
        requestRepaint();
    }

    int64_t picturesNotShown() const override {
        std::lock_guard lock(mutex_);
        return picturesNotShown_;
    }

    void clear() override {
        std::lock_guard lock(mutex_);
        image_.reset();
        requestRepaint();
    }

    void shapeChanged() override {
        std::lock_guard lock(mutex_);
        requestRepaint();
    }

    void setPixelSize(Size size) {
        std::lock_guard lock(mutex_);
        pixelSize_ = size;
    }
    void setView(QWidget* view) {
        std::lock_guard lock(mutex_);
        view_ = view;
    }
    std::shared_ptr<const VideoImage> image() const {
        std::lock_guard lock(mutex_);
        return image_;
    }
    // The view takes the picture for its next paint; that ends the pending
    // request, under the lock that present() holds: a picture handed over
    // after this asks again.
    std::shared_ptr<const VideoImage> takeImage() {
        std::lock_guard lock(mutex_);
        taken_ = true;
        repaintPending_ = false;
        return image_;
    }
    // One the view took and replaced before it painted it.
    void notePictureNotShown() {
        std::lock_guard lock(mutex_);
        ++picturesNotShown_;
    }

  private:
    // With the lock held. The event is dropped by Qt when the view is
    // destroyed before it is delivered. It carries nothing, so that nothing
    // made on this thread is read on the main thread behind Qt's event
    // queue (whose lock ThreadSanitizer cannot see); what the two threads
    // share is the picture and this flag, both under our lock.
    void requestRepaint() {
        if (!view_ || repaintPending_) return;
        repaintPending_ = true;
        QCoreApplication::postEvent(view_, new QEvent(VideoView::pictureArrivedEvent()));
    }

    mutable std::mutex mutex_;
    Size pixelSize_;
    std::shared_ptr<const VideoImage> image_;
    // The view took image_ for its next paint.
    bool taken_ = false;
    int64_t picturesNotShown_ = 0;
    QWidget* view_ = nullptr;
    bool repaintPending_ = false;
};

AVPlayerRenderSurface::AVPlayerRenderSurface(VideoView& view,
                                             const std::shared_ptr<AVPlayerEngine>& engine)
    : videoView_(&view), engine_(engine), sink_(std::make_shared<Sink>()) {
    sink_->setView(&view);
}

AVPlayerRenderSurface::~AVPlayerRenderSurface() {
    detach();
    sink_->setView(nullptr);
}

void AVPlayerRenderSurface::attach(VideoView& view) {
    if (&view != videoView_) return;
    updatePixelSize();
    if (attached_) return;
    if (const auto engine = engine_.lock()) {
        engine->avPlayer().addVideoSink(sink_);
        attached_ = true;
    }
}

void AVPlayerRenderSurface::detach() {
    if (!attached_) return;
    attached_ = false;
    if (const auto engine = engine_.lock()) engine->avPlayer().removeVideoSink(sink_);
}

void AVPlayerRenderSurface::requestFrameUpdate(bool force) {
    if (!force || !videoView_) return;
    updatePixelSize();
    videoView_->update();
}

void AVPlayerRenderSurface::setContentsScale(double scale) {
    if (scale <= 0) return;
    contentsScale_ = scale;
    updatePixelSize();
}

std::shared_ptr<const VideoImage> AVPlayerRenderSurface::currentImage() const {
    return sink_->image();
}

double AVPlayerRenderSurface::videoAspectOverride() const {
    const auto engine = engine_.lock();
    return engine ? engine->avPlayer().videoAspectOverride() : 0;
}

void AVPlayerRenderSurface::pictureArrived() {
    auto image = sink_->takeImage();
    if (imageToPaint_ && !imagePainted_ && image != imageToPaint_) sink_->notePictureNotShown();
    imageToPaint_ = std::move(image);
    imagePainted_ = false;
    // Before the paint is asked for: the subtitle text the picture carries
    // is laid out by then, and both reach the screen together.
    if (imageToPaint_) {
        if (const auto engine = engine_.lock())
            engine->pictureWillShow(imageToPaint_->time.seconds());
    }
    if (videoView_) videoView_->update();
}

std::shared_ptr<const VideoImage> AVPlayerRenderSurface::imageToPaint() {
    imagePainted_ = true;
    return imageToPaint_;
}

void AVPlayerRenderSurface::videoViewGone() {
    sink_->setView(nullptr);
    detach();
}

void AVPlayerRenderSurface::updatePixelSize() {
    if (!videoView_) return;
    sink_->setPixelSize(
        {videoView_->width() * contentsScale_, videoView_->height() * contentsScale_});
}

}  // namespace mirl
