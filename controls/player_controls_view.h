#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "controls/control_bar_layout.h"
#include "controls/liquid_bar_tier.h"
#include "controls/liquid_button_state.h"
#include "preferences/preference_options.h"

class QHBoxLayout;

namespace mirl {

class LiquidIconButton;
class NativeTimeLabel;
class PlayerControlsModel;
class SeekSliderView;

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

    // The bar's height in a tier, its outer padding included (a docked bar
    // has none).
    static int heightFor(LiquidBarTier tier, bool docked = false);
    // Docked, the panel spans the bar edge to edge with square corners (a
    // bar along the top or the bottom of the window); otherwise it floats
    // inside its padding with rounded corners.
    void setDocked(bool docked);
    bool isDocked() const { return docked_; }
    QSize sizeHint() const override;

    const std::shared_ptr<PlayerControlsModel>& model() const { return model_; }
    SeekSliderView* seekBar() const { return seekBar_; }
    // The bar's button for a control; null when this tier has none.
    LiquidIconButton* button(ControlBarLayout::Control control) const;
    // The toolbar's buttons in order, as built for the model's choice (none
    // in the narrow tiers, which have no room for them).
    std::vector<LiquidIconButton*> toolbarButtons() const;
    // What the seek bar shows while the user drags.
    double scrub() const { return scrub_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    struct Restyled {
        QPointer<LiquidIconButton> button;
        std::function<LiquidButtonState()> restyle;
    };

    void build();
    void addItem(QHBoxLayout* row, const ControlBarLayout::Item& item);
    LiquidIconButton* makeButton(const ControlBarLayout::Item& item);
    void addToolbar(QHBoxLayout* row, const ControlBarLayout::Item& item);
    void configureSeekBar();
    void refresh();
    void applyRestyle(const Restyled& restyled);
    QRect panelRect() const;

    std::shared_ptr<PlayerControlsModel> model_;
    double barWidth_;
    LiquidBarTier tier_;
    ControlBarLayout layout_;
    int buildCount_ = 0;
    bool docked_ = false;
    std::vector<preference::ToolBarButton> builtToolbar_;
    std::vector<QPointer<LiquidIconButton>> toolbarButtons_;
    double scrub_ = 0;
    std::uint64_t observer_ = 0;
    QWidget* content_ = nullptr;
    QPointer<SeekSliderView> seekBar_;
    std::vector<std::pair<ControlBarLayout::Control, QPointer<LiquidIconButton>>> buttons_;
    std::vector<Restyled> restyled_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace mirl
