#pragma once

#include <QColor>

namespace mirl::BarColors {

// The two ends of the bar's blue-to-green gradient, shared by the seek bar,
// the progress line and the legacy slider.
inline QColor start(double alpha) { return QColor::fromRgbF(0, 0.48f, 1, float(alpha)); }
inline QColor end(double alpha) { return QColor::fromRgbF(0.08f, 0.9f, 0.5f, float(alpha)); }

}  // namespace mirl::BarColors
