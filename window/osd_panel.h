#pragma once
// The on-screen message panel: a rounded translucent box over the top-left
// of the video with the message line and, under it, a second line or a
// progress bar. It passes the mouse through to the video.

#include <QFrame>

class QGraphicsOpacityEffect;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace mirl {

struct OSDType;

class OSDPanel final : public QFrame {
  public:
    explicit OSDPanel(QWidget* parent);

    // The message size s; the second line is half of it, within 11...25.
    void setTextSize(float size);
    // The accessory text is the rendered template for the text kinds.
    void show(const QString& text, const OSDType& type, const QString& accessoryText);
    void setOpacity(double opacity);
    double opacity() const;
    // A caller's own view under the text, kept until the panel hides.
    void setAccessoryView(QWidget* view);
    void removeAccessoryView();

    QLabel* label() const { return label_; }
    QLabel* accessoryLabel() const { return accessoryText_; }
    QProgressBar* accessoryProgress() const { return accessoryProgress_; }

  private:
    QVBoxLayout* layout_;
    QLabel* label_;
    QLabel* accessoryText_;
    QProgressBar* accessoryProgress_;
    QGraphicsOpacityEffect* opacity_;
    QWidget* accessoryView_ = nullptr;
};

}  // namespace mirl
