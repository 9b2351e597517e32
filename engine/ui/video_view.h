#pragma once

#include <QEvent>
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/media/video_sink.h"

namespace mirl {

class AVPlayerEngine;
class AVPlayerRenderSurface;
class PlayerRenderSurface;

// The video of one player window: a widget that paints the pictures the
// engine's player hands to its render surface, aspect-fit on black. Pictures
// arrive already converted to the view's size in device pixels; a picture of
// another size (the view was just resized) is scaled to fit until the next
// one arrives. Input is not handled here, so it reaches the window. Main
// thread only.
class VideoView final : public QWidget {
  public:
    // The engine's player is the one the view presents; the surface is made
    // here, with the view's size and the screen's scale.
    VideoView(std::shared_ptr<AVPlayerEngine> engine, int playerNumber, QWidget* parent = nullptr);
    // Tears the view down if nobody did before.
    ~VideoView() override;
    VideoView(const VideoView&) = delete;
    VideoView& operator=(const VideoView&) = delete;

    int playerNumber() const { return playerNumber_; }
    std::shared_ptr<PlayerRenderSurface> renderSurface() const;

    // What tears rendering down when the view is uninitialised: the player
    // sets it to its playback controller's playbackUninitRendering().
    void setUninitRendering(std::function<void()> uninitRendering);
    // Tears the view down once: later calls, and the destruction of a view
    // that was torn down, do nothing.
    void uninit();
    bool isUninited() const;

    // The size pictures are asked for: the view's size times its device
    // pixel ratio.
    platform::media::Size pixelSize() const;

    // Posted to the view when its surface holds a new picture.
    static QEvent::Type pictureArrivedEvent();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void updateContentsScale();

    const int playerNumber_;
    std::shared_ptr<AVPlayerRenderSurface> renderSurface_;
    std::function<void()> uninitRendering_;
    mutable std::mutex uninitMutex_;
    bool isUninited_ = false;
};

}  // namespace mirl
