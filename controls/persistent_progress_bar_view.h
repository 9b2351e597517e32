#pragma once

#include <QWidget>

namespace mirl {

// The thin progress line along the bottom of the player window's content:
// shows how far playback has gone whenever media is loaded, also while the
// control bar is hidden. Clicks pass through it to the video below.
class PersistentProgressBarView : public QWidget {
  public:
    // The height the window gives the line.
    static constexpr int preferredHeight = 4;

    explicit PersistentProgressBarView(QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    // Clamped to 0…1; repaints only when the stored value changes.
    void setFraction(double fraction);
    bool hasMedia() const { return hasMedia_; }
    // Hidden exactly while false.
    void setHasMedia(bool hasMedia);

    // How often the line has painted itself, for the tests of its repaints.
    int paintCount() const { return paintCount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double fraction_ = 0;
    bool hasMedia_ = false;
    int paintCount_ = 0;
};

}  // namespace mirl
