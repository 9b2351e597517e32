#include "controls/player_title_bar_view.h"

#include "controls/player_controls_model.h"

namespace mirl {

PlayerTitleBarView::PlayerTitleBarView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                                       QWidget* parent)
    : QWidget(parent), model_(std::move(model)), barWidth_(barWidth) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(preferredHeight);
    build();
}

PlayerTitleBarView::~PlayerTitleBarView() = default;

void PlayerTitleBarView::setBarWidth(double width) {
    barWidth_ = width;
    build();
}

void PlayerTitleBarView::build() {
    delete content_;
    content_ = new QWidget(this);
}

}  // namespace mirl
