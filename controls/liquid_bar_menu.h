#pragma once

#include <QMenu>
#include <memory>

#include "controls/liquid_bar_menu_items.h"

namespace mirl {

class PlayerControlsModel;

namespace LiquidBarMenu {

// Builds the more-controls menu for the layout from the model as it is now.
// The menu deletes itself when it closes.
QMenu* build(const std::shared_ptr<PlayerControlsModel>& model, Layout layout,
             QWidget* parent = nullptr);
// Builds the menu and pops it up just above the anchor.
void present(QWidget* anchor, const std::shared_ptr<PlayerControlsModel>& model, Layout layout);

}  // namespace LiquidBarMenu
}  // namespace mirl
