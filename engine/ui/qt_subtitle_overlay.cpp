/*
 * Forwards the engine's subtitle calls to the drawing overlay it owns. The engine sets the public
 * settings on this object, and they take effect only when a forwarded call copies them over first.
 * Bounds cross the border as CGRect on the engine's side and QRectF on Qt's.
 */
#include "engine/ui/qt_subtitle_overlay.h"

#include <QWidget>

namespace mirl {

QtSubtitleOverlay::QtSubtitleOverlay() : overlay_(std::make_unique<ExternalSubtitleOverlay>()) {}

// A setting added to the base class has to be copied here too, or the drawing overlay keeps its
// old value.
void QtSubtitleOverlay::copySettings() {
    overlay_->delay = delay;
    overlay_->verticalPosition = verticalPosition;
    overlay_->scale = scale;
    overlay_->liveCaptionMode = liveCaptionMode;
    overlay_->style = style;
    overlay_->encoding = encoding;
}

void QtSubtitleOverlay::load(const std::string& path, std::optional<double> delayOverride,
                             bool preservePosition) {
    copySettings();
    overlay_->load(path, delayOverride, preservePosition);
}

void QtSubtitleOverlay::load(const std::vector<SubtitleSupport::Cue>& cues,
                             const std::string& label) {
    copySettings();
    overlay_->load(cues, label);
}

void QtSubtitleOverlay::clear() {
    // Leaving caption mode reaches the drawing overlay with the clear.
    copySettings();
    overlay_->clear();
}

void QtSubtitleOverlay::setVisible(bool visible) { overlay_->setVisible(visible); }

void QtSubtitleOverlay::resetUserPosition() {
    copySettings();
    overlay_->resetUserPosition();
}

// Runs the copy on every update, so a changed setting shows at the next one without a reload.
void QtSubtitleOverlay::update(double t, const CGRect& bounds) {
    copySettings();
    overlay_->update(
        t, QRectF(bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height));
}

bool QtSubtitleOverlay::showsAnotherCueAt(double t) const { return overlay_->showsAnotherCueAt(t); }

std::optional<CGRect> QtSubtitleOverlay::hostBounds() const {
    const QWidget* host = overlay_->view();
    if (!host) return std::nullopt;
    const QWidget* area = host->parentWidget() ? host->parentWidget() : host;
    // The origin is zero because the overlay is placed in the area's own coordinates, wherever the
    // area sits in its window.
    return CGRect(0, 0, area->width(), area->height());
}

}  // namespace mirl
