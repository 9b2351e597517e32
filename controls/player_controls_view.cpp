#include "controls/player_controls_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "controls/player_controls_model.h"

namespace mirl {

PlayerControlsView::PlayerControlsView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                                       QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      barWidth_(barWidth),
      tier_(LiquidBarTiers::forWidth(barWidth)) {
    setAttribute(Qt::WA_TranslucentBackground);
    build();
}

PlayerControlsView::~PlayerControlsView() = default;

bool PlayerControlsView::setBarWidth(double width) {
    const LiquidBarTier tier = LiquidBarTiers::forWidth(width);
    if (tier == tier_) return false;
    tier_ = tier;
    barWidth_ = width;
    build();
    return true;
}

int PlayerControlsView::heightFor(LiquidBarTier tier) {
    switch (tier) {
        case LiquidBarTier::micro:
            return 44 + 6;
        case LiquidBarTier::ultraCompact:
            return 120 + 14;
        case LiquidBarTier::compact:
        case LiquidBarTier::regular:
            return 82 + 14;
    }
    return 82 + 14;
}

QSize PlayerControlsView::sizeHint() const {
    return QSize(static_cast<int>(barWidth_), heightFor(tier_));
}

void PlayerControlsView::build() {
    ++buildCount_;
    delete content_;
    content_ = new QWidget(this);
    setFixedHeight(heightFor(tier_));
    updateGeometry();
}

void PlayerControlsView::paintEvent(QPaintEvent*) {}

}  // namespace mirl
