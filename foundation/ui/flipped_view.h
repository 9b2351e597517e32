#pragma once

#include <QWidget>

namespace mirl {

// A plain view whose origin is at the top left, as every Qt widget's is;
// kept so that layouts written for it read the same.
class FlippedView : public QWidget {
  public:
    using QWidget::QWidget;
    bool isFlipped() const { return true; }
};

}  // namespace mirl
