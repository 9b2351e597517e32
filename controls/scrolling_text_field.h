#pragma once

#include <QTimer>
#include <QWidget>

namespace mirl {

// A one-line text that can scroll once as a marquee when it is too long:
// the text and a copy after four spaces move left a point every 0.03 s until
// the copy stands where the text began. Never scrolls while animations are
// off. A truncated text shows its whole text as tool tip.
class ScrollingTextField : public QWidget {
  public:
    enum class State { idle, pause, scroll };

    explicit ScrollingTextField(QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Ends any run and shows the text at its start.
    void setText(const QString& text);
    void startScrolling();
    // One tick of the marquee.
    void moveText();
    void reset();

    State state() const { return state_; }
    double drawX() const { return drawX_; }
    // The width of the four spaces and the second copy.
    double appendedStringCopyWidth() const { return appendedWidth_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateAccessibilityMetadata();

    QString text_;
    State state_ = State::idle;
    double drawX_ = 0;
    double appendedWidth_ = 0;
    QTimer timer_;
};

}  // namespace mirl
