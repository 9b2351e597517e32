#include "engine/ui/video_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>

#include "engine/ui/av_player_render_surface.h"

namespace mirl {

using platform::media::Rect;
using platform::media::Size;

VideoView::VideoView(std::shared_ptr<AVPlayerEngine> engine, int playerNumber, QWidget* parent)
    : QWidget(parent), playerNumber_(playerNumber) {
    // Every pixel is painted here (black bars included), so Qt need not
    // clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    renderSurface_ = std::make_shared<AVPlayerRenderSurface>(*this, engine);
    renderSurface_->setContentsScale(devicePixelRatioF());
}

VideoView::~VideoView() {
    uninit();
    renderSurface_->videoViewGone();
}

std::shared_ptr<PlayerRenderSurface> VideoView::renderSurface() const { return renderSurface_; }

void VideoView::setUninitRendering(std::function<void()> uninitRendering) {
    uninitRendering_ = std::move(uninitRendering);
}

void VideoView::uninit() {
    std::function<void()> uninitRendering;
    {
        std::lock_guard lock(uninitMutex_);
        if (isUninited_) return;
        isUninited_ = true;
        uninitRendering = std::move(uninitRendering_);
        uninitRendering_ = nullptr;
    }
    // Outside the lock: tearing rendering down detaches the surface, which
    // may ask whether the view is uninited.
    if (uninitRendering) uninitRendering();
}

bool VideoView::isUninited() const {
    std::lock_guard lock(uninitMutex_);
    return isUninited_;
}

Size VideoView::pixelSize() const {
    const double scale = renderSurface_->contentsScale();
    return {width() * scale, height() * scale};
}

QEvent::Type VideoView::pictureArrivedEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool VideoView::event(QEvent* event) {
    if (event->type() != pictureArrivedEvent()) return QWidget::event(event);
    renderSurface_->pictureArrived();
    return true;
}

void VideoView::paintEvent(QPaintEvent* event) {
    // A change of screen changes the ratio without resizing the view.
    if (devicePixelRatioF() != renderSurface_->contentsScale()) updateContentsScale();

    QPainter painter(this);
    const auto image = renderSurface_->imageToPaint();
    if (!image || image->width <= 0 || image->height <= 0) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    const QImage picture(image->pixels.data(), image->width, image->height, image->bytesPerRow,
                         QImage::Format_RGB32);
    // A picture made before the aspect was overridden (a paused video makes
    // no newer one) is stretched to the shape asked for.
    const double aspect = renderSurface_->videoAspectOverride();
    const Size shape =
        aspect > 0 ? Size{aspect, 1}
                   : Size{static_cast<double>(image->width), static_cast<double>(image->height)};
    const Rect fit = platform::media::aspectFitRect(
        shape, Rect{0, 0, static_cast<double>(width()), static_cast<double>(height())});
    // Whole pixels, so that the bars meet the picture without a seam.
    const QRect target = QRectF(fit.x, fit.y, fit.width, fit.height).toRect();
    // Only the bars are filled: blacking the whole view first doubled the
    // main thread's work for every frame, enough on a busy machine for the
    // next picture to come before this one was shown.
    for (const QRect& bar : QRegion(event->rect()).subtracted(target))
        painter.fillRect(bar, Qt::black);
    // A picture of the view's own pixel size is drawn one to one; only a
    // stale one from before a resize is scaled.
    const Size wanted = pixelSize();
    const bool ofTheShape = aspect <= 0 || std::abs(image->width - image->height * aspect) <= 1;
    const bool exact = ofTheShape && (static_cast<int>(wanted.width) == image->width ||
                                      static_cast<int>(wanted.height) == image->height);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !exact);
    painter.drawImage(target, picture);
}

void VideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    renderSurface_->requestFrameUpdate(true);
}

void VideoView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateContentsScale();
}

void VideoView::updateContentsScale() { renderSurface_->setContentsScale(devicePixelRatioF()); }

}  // namespace mirl
