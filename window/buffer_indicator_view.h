#pragma once
// The rounded panel in the middle of the video that says a stream is
// opening, buffering or seeking: a line of progress, a moving busy bar and
// the cache's size and download speed. It passes the mouse through.

#include <QFrame>

class QLabel;
class QProgressBar;

namespace mirl {

class BufferIndicatorView final : public QFrame {
  public:
    explicit BufferIndicatorView(QWidget* parent);

    void setTexts(const QString& progress, const QString& detail);

    QLabel* progressLabel() const { return progress_; }
    QLabel* detailLabel() const { return detail_; }

  private:
    QLabel* progress_;
    QProgressBar* spin_;
    QLabel* detail_;
};

}  // namespace mirl
