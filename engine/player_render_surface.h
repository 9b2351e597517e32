#pragma once
// What the video view, the player window and the playback controller need of
// the surface that presents the engine's video. Main thread only.

namespace mirl {

class VideoView;

class PlayerRenderSurface {
  public:
    virtual ~PlayerRenderSurface() = default;

    // Set by the player window while the user live-resizes the window or a
    // magnify gesture runs; the surface itself does not act on it.
    virtual bool inLiveResize() const = 0;
    virtual void setInLiveResize(bool inLiveResize) = 0;

    // Starts presenting the engine's pictures into the view, sized to its
    // bounds; attaching again only brings the size up to date.
    virtual void attach(VideoView& view) = 0;
    // Stops presenting; the view keeps its last picture. Detaching a surface
    // that is not attached does nothing.
    virtual void detach() = 0;
    virtual bool isAttached() const = 0;
    // With force, brings the presented size up to date with the video view.
    virtual void requestFrameUpdate(bool force) = 0;
    // Device pixels per view pixel of the screen the video is shown on.
    virtual void setContentsScale(double scale) = 0;
    virtual double contentsScale() const = 0;
};

}  // namespace mirl
