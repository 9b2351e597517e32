#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

namespace mirl {

class LiquidIconButton;
class PlayerControlsModel;

// The strip across the top of the player window: the media title over a
// dark fade, the privacy chip (opens the privacy centre) and the pin button.
// Narrow windows drop the chip's text, the title and then the chip. The
// width thresholds take effect when the window passes a new width, which it
// does at each tier change of the control bar.
class PlayerTitleBarView : public QWidget {
  public:
    static constexpr int preferredHeight = 44;

    PlayerTitleBarView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                       QWidget* parent = nullptr);
    ~PlayerTitleBarView() override;

    void setBarWidth(double width);
    double barWidth() const { return barWidth_; }

    // The parts of the strip, for the window's tests; null when absent.
    QWidget* privacyChip() const { return chip_; }
    QWidget* titleLabel() const { return title_; }
    LiquidIconButton* pinButton() const { return pin_; }
    int leadingSpace() const;

    // "Private" or "Traces on".
    static std::string privacyLabel(bool privacyOn);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void build();
    void refresh();

    std::shared_ptr<PlayerControlsModel> model_;
    double barWidth_;
    std::uint64_t observer_ = 0;
    QWidget* content_ = nullptr;
    QWidget* chip_ = nullptr;
    QWidget* title_ = nullptr;
    LiquidIconButton* pin_ = nullptr;
};

}  // namespace mirl
