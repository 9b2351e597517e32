#pragma once

#include <QLabel>
#include <memory>

namespace mirl {

class PlayerControlsModel;

// The bar's "position / duration" label. The model updates it directly on
// every position or duration change; its digits keep one width, and it keeps
// the width of its text (at least the minimum), never squeezed.
class NativeTimeLabel : public QLabel {
  public:
    NativeTimeLabel(const std::shared_ptr<PlayerControlsModel>& model, int minimumWidth,
                    QWidget* parent = nullptr);

    std::weak_ptr<void> handle() const { return life_; }

  private:
    void refresh();

    std::weak_ptr<PlayerControlsModel> model_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    int minimumWidth_;
};

}  // namespace mirl
