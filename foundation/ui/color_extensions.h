#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/playback_color.h"

class QWidget;

// Colours and appearance on the Qt side.
namespace mirl::ColorExtensions {

PlaybackColor toPlaybackColor(const QColor& color);  // converted to sRGB first
QColor toQColor(const PlaybackColor& color);
std::string playbackColorString(const QColor& color);
std::optional<QColor> colorFromPlaybackColorString(const std::string& text);
QColor contrastingLabelColor(const QColor& color);

// The raw values of the theme setting.
enum class Theme : int64_t { dark = 0, light = 2, system = 4 };
// The palette of a theme; none for the system's own.
std::optional<QPalette> appearance(Theme mirlTheme);
// A palette is dark when its window colour is.
bool isDark(const QPalette& palette);
// Runs the body with the widget drawing in the palette, then restores it.
void applyAppearanceFor(QWidget* widget, const QPalette& palette,
                        const std::function<void()>& body);

}  // namespace mirl::ColorExtensions
