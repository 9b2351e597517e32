#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace mirl {

// The control bar's seek bar: a gradient track with a round knob showing a
// fraction (0 start, 1 end). The user drags, clicks, uses the keyboard or
// assistive technology; the view reports through four callbacks and knows
// nothing of the player. A mouse interaction ends with onCommit on release
// and with onCancel (never onCommit) on Escape, the window losing focus or
// closing, the application going inactive, the view being hidden or moved
// to another window, or seeking being switched off. A key press is a whole
// begin, change and commit at once.
class SeekSliderView : public QWidget {
  public:
    explicit SeekSliderView(QWidget* parent = nullptr);
    ~SeekSliderView() override;

    double value() const { return value_; }
    // Clamped to 0…1; repaints only when the stored value changes.
    void setValue(double value);
    bool isSeekEnabled() const { return isSeekEnabled_; }
    void setSeekEnabled(bool enabled);
    bool isTrackingMouse() const { return isTrackingMouse_; }
    bool isHovering() const { return isHovering_; }

    std::function<void(double)> onValueChanged;
    std::function<void()> onEditingBegan;
    std::function<void()> onCancel;
    std::function<void(double)> onCommit;

    // One key press or accessibility step: begin, change and commit.
    void performKeyboardAdjustment(double target);
    // "N percent" for the current value.
    QString accessibleValueText() const;
    // How often the bar has painted itself, for the tests of its repaints.
    int paintCount() const { return paintCount_; }

    QSize sizeHint() const override { return {200, 22}; }
    QSize minimumSizeHint() const override { return {24, 22}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void beginInteraction();
    void finishInteraction(bool commit);
    void updateValue(double fraction, bool commit);
    void updateValueFromPointer(double x);
    void announceValue();

    double value_ = 0;
    bool isSeekEnabled_ = false;
    bool isHovering_ = false;
    bool isTrackingMouse_ = false;
    QPointer<QWidget> observedWindow_;
    QMetaObject::Connection applicationState_;
    int paintCount_ = 0;
};

}  // namespace mirl
