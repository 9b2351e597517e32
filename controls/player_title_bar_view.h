#pragma once

#include <QWidget>
#include <memory>

namespace mirl {

class PlayerControlsModel;

// The strip across the top of the player window: the media title over a
// dark fade, the privacy chip (opens the privacy centre) and the pin button.
// Narrow windows drop the chip's text, the title and then the chip.
class PlayerTitleBarView : public QWidget {
  public:
    static constexpr int preferredHeight = 44;

    PlayerTitleBarView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                       QWidget* parent = nullptr);
    ~PlayerTitleBarView() override;

    // The window passes the width at each tier change of the control bar.
    void setBarWidth(double width);
    double barWidth() const { return barWidth_; }

  private:
    void build();

    std::shared_ptr<PlayerControlsModel> model_;
    double barWidth_;
    QWidget* content_ = nullptr;
};

}  // namespace mirl
