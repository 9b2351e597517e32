#pragma once

// A small on/off switch: a capsule track with a round knob, green-filled
// when on. Space and clicks toggle it.

#include <QAbstractButton>

namespace mirl {

class ToggleSwitch final : public QAbstractButton {
  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 18}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace mirl
