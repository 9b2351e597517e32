#pragma once

#include <QWidget>
#include <memory>
#include <string>

namespace mirl {

class AVPlayerEngine;
class PlaybackController;
class StandInPlayerCore;
class VideoView;

// A plain window holding the engine's video view that plays one file
// through a playback controller over the engine: the host of playback until
// the player window exists. Closing the window tears playback down and ends
// the application. Main thread only.
class StandInWindow final : public QWidget {
  public:
    // With quitAtEnd the application ends when the file does (status 0 when
    // it had loaded, 1 when it failed); otherwise the window stays on its
    // last picture until it is closed.
    explicit StandInWindow(bool quitAtEnd);
    ~StandInWindow() override;
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    void open(const std::string& path);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void tearDown();

    const bool quitAtEnd_;
    std::shared_ptr<AVPlayerEngine> engine_;
    VideoView* view_ = nullptr;
    std::unique_ptr<StandInPlayerCore> player_;
    std::shared_ptr<PlaybackController> controller_;
};

}  // namespace mirl
