#pragma once

#include <optional>

namespace mirl {

// The drag of the legacy floating control bar inside the window's content,
// in coordinates with the origin at the lower left: W × H the content, w × h
// the bar. Snaps the bar to the horizontal centre within 5 points (with one
// alignment tick per stay in the zone) and keeps it 10 points from the left
// and 25 points below the top.
class ControlBarDrag {
  public:
    struct Point {
        double x = 0, y = 0;
    };
    struct Size {
        double width = 0, height = 0;
    };
    struct Step {
        Point origin;       // the bar's new lower-left corner
        bool tick = false;  // the bar entered the centre zone
    };

    static constexpr double snapDistance = 5;

    void begin(Point pointer, Point barOrigin, Size content, Size bar);
    // None before a begin.
    std::optional<Step> drag(Point pointer, Size content, Size bar, bool stickToCenter);
    void end() { dragging_ = false; }

    bool isDragging() const { return dragging_; }
    bool isAlignFeedbackSent() const { return alignFeedbackSent_; }

    // The stored place of a bar: its centre from the leading edge and its
    // distance from the bottom, each as a fraction of the content.
    static double horizontalFraction(double centreFromLeading, double contentWidth);
    static double verticalFraction(double bottom, double contentHeight);

  private:
    std::optional<Point> offset_;
    bool dragging_ = false;
    bool alignFeedbackSent_ = false;
};

}  // namespace mirl
