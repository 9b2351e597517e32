#pragma once

#include <QPointer>
#include <functional>

#include "controls/double_slider.h"

namespace mirl {

class PlayerCore;
class PlaySliderLoopKnob;

// The seek slider of the legacy on-screen controls: a percentage of the
// duration (0…100) drawn as a thin gradient bar with a narrow knob, carrying
// the two A-B loop knobs. Dragging pauses the player and resumes it on
// release unless it was paused before. Scrolling over it is ignored while
// "disablePlaySliderScrolling" is on.
class PlaySlider : public DoubleSlider {
  public:
    explicit PlaySlider(QWidget* parent = nullptr);
    ~PlaySlider() override;

    // The player the drag pauses and whose cache the bar shows; may be null.
    void setPlayer(PlayerCore* player) { player_ = player; }
    PlayerCore* player() const { return player_; }

    PlaySliderLoopKnob& abLoopA() const { return *abLoopA_; }
    PlaySliderLoopKnob& abLoopB() const { return *abLoopB_; }
    double span() const { return doubleMaximum() - doubleMinimum(); }

    // The bar's rectangle and the main knob's, in the slider's coordinates.
    QRectF barRect() const;
    QRectF knobRect() const;

    // Runs when a drag begins (the window hides its thumbnail preview).
    std::function<void()> onDragStarted;

    // Dark surroundings draw the knob flat with a gap cut around it.
    void setDarkAppearance(bool dark);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    PlayerCore* player_ = nullptr;
    PlaySliderLoopKnob* abLoopA_;
    PlaySliderLoopKnob* abLoopB_;
    bool isPausedBeforeSeeking_ = false;
    bool dark_ = true;
};

// A small marker on the legacy seek slider that shows and sets one end of
// an A-B loop. Hidden until the window shows it; dragging it posts
// "mirlPlaySliderLoopKnobChanged" once per move. A press on the slider's own
// knob goes to the slider.
class PlaySliderLoopKnob : public QWidget {
  public:
    PlaySliderLoopKnob(PlaySlider& slider, const QString& toolTip);

    double doubleValue() const { return doubleValue_; }
    // Clamped into the slider's range; moves the marker.
    void setDoubleValue(double value);
    // The marker's x on the slider.
    double x() const;
    void setX(double x);
    // Places the marker from its value (after the slider changed size).
    void place();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    PlaySlider& slider_;
    double doubleValue_ = 0;
    double lastDragLocation_ = 0;
    bool dragging_ = false;
};

}  // namespace mirl
