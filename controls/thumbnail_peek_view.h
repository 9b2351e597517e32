#pragma once

#include <QFrame>

class QLabel;

namespace mirl {

// The framed preview of a seek-bar thumbnail the window shows over its seek
// slider: rounded corners, a thin grey border, the picture filling the
// frame. The seek slider hides it while the user drags.
class ThumbnailPeekView : public QFrame {
  public:
    explicit ThumbnailPeekView(QWidget* parent = nullptr);

    QLabel* imageView() const { return imageView_; }
    void setImage(const QImage& image);

  private:
    QLabel* imageView_;
};

}  // namespace mirl
