/*
 * Paints a thin line whose bright part covers the played fraction. The setters store the fraction
 * and the media flag and ask for a repaint when one changes; paintEvent reads both and draws a
 * faint track with the played part over it.
 */
#include "controls/persistent_progress_bar_view.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "controls/bar_colors.h"
#include "controls/playback_scrub_state.h"

namespace mirl {

PersistentProgressBarView::PersistentProgressBarView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(preferredHeight);
    // Stays hidden until setHasMedia(true) shows it.
    hide();
}

void PersistentProgressBarView::setFraction(double fraction) {
    // Clamping comes before the comparison, so going from 1.2 to 1.5 stores 1 both times and
    // repaints once at most.
    const double clamped = clampFraction(fraction);
    if (clamped == fraction_) return;
    fraction_ = clamped;
    update();
}

void PersistentProgressBarView::setHasMedia(bool hasMedia) {
    const bool changed = hasMedia != hasMedia_;
    hasMedia_ = hasMedia;
    setVisible(hasMedia);
    if (changed) update();
}

void PersistentProgressBarView::paintEvent(QPaintEvent*) {
    // Counted before the early return, so a paint event that draws nothing counts too.
    ++paintCount_;
    if (!hasMedia_ || width() <= 1 || height() <= 0) return;
    // Centres a bar at most 4 high: a height of 10 gives an inset of 3, and a height of 4 or less
    // gives 0.
    const double inset = std::max(0.0, (height() - 4.0) / 2);
    const QRectF bar(0, inset, width(), height() - 2 * inset);

    QPainter painter(this);
    QLinearGradient track(bar.topLeft(), bar.topRight());
    track.setColorAt(0, BarColors::start(0.34));
    track.setColorAt(1, BarColors::end(0.26));
    painter.fillRect(bar, track);

    QLinearGradient played(bar.topLeft(), bar.topRight());
    played.setColorAt(0, BarColors::start(1));
    played.setColorAt(1, BarColors::end(1));
    // Clipping, rather than a narrower gradient, keeps the colour at each point fixed while the
    // played part grows.
    painter.setClipRect(QRectF(bar.x(), bar.y(), bar.width() * fraction_, bar.height()));
    painter.fillRect(bar, played);
}

}  // namespace mirl
