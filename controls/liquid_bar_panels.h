#pragma once

#include <QWidget>
#include <memory>

namespace mirl {

class PlayerControlsModel;

// The small panels the control bar opens: the speed panel (slider, value
// label, four presets) and the volume panel in a popover, and the volume row
// of the more-controls menu. Each reads the model once when built and
// writes to it through setSpeed / setVolume; each holds the model weakly.
namespace LiquidBarPanels {

inline constexpr double speedPresets[] = {0.5, 1.0, 1.5, 2.0};

QWidget* speed(const std::shared_ptr<PlayerControlsModel>& model);
QWidget* volume(const std::shared_ptr<PlayerControlsModel>& model);
QWidget* volumeMenuRow(const std::shared_ptr<PlayerControlsModel>& model);

// "%.2f×" (1.25×); the presets read "%.0f×" for exactly 1, else "%.1f×".
QString speedLabel(double speed);
QString presetTitle(double preset);

}  // namespace LiquidBarPanels
}  // namespace mirl
