#pragma once

#include <QWidget>
#include <memory>

#include "controls/liquid_bar_tier.h"

namespace mirl {

class PlayerControlsModel;

// The control bar that floats over the bottom of the video: a rounded,
// translucent panel with the seek bar, play/pause, time, volume and the
// other buttons, in one of four layouts chosen by the bar's width. The
// window places it across the bottom of its content and passes the window
// width; the rows are rebuilt only when that width changes tier.
class PlayerControlsView : public QWidget {
  public:
    PlayerControlsView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                       QWidget* parent = nullptr);
    ~PlayerControlsView() override;

    // Rebuilds the rows when the width falls into another tier; true when it
    // did.
    bool setBarWidth(double width);
    // The width of the last tier change (the one the rows were built for).
    double barWidth() const { return barWidth_; }
    LiquidBarTier tier() const { return tier_; }
    // How often the rows were built, the first build included.
    int buildCount() const { return buildCount_; }

    // The bar's height in a tier, its outer padding included.
    static int heightFor(LiquidBarTier tier);
    QSize sizeHint() const override;

    const std::shared_ptr<PlayerControlsModel>& model() const { return model_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void build();

    std::shared_ptr<PlayerControlsModel> model_;
    double barWidth_;
    LiquidBarTier tier_;
    int buildCount_ = 0;
    QWidget* content_ = nullptr;
};

}  // namespace mirl
