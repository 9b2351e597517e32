#pragma once
// The overlay's host view: a clear, non-opaque view that never takes mouse
// events itself, so clicks reach the video view below it.
#include <QWidget>

namespace mirl {

class SubtitleDisplayView final : public QWidget {
  public:
    explicit SubtitleDisplayView(QWidget* parent = nullptr);
};

}  // namespace mirl
