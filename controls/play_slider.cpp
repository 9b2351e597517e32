/*
 * Draws the legacy seek slider with its two A-B loop knobs and turns a drag of the main knob into
 * pause and resume calls on the player. barRect is the common base: the main knob, the fill and
 * the loop knobs all get their x from it through PlaySliderGeometry, so drawing and dragging
 * agree. A loop knob stores a value, not a position, and is placed again from that value when the
 * slider is resized. Dragging one changes its value and posts a notification, without pausing the
 * player.
 */
#include "controls/play_slider.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "controls/bar_colors.h"
#include "controls/play_slider_geometry.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "player/player_core.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

namespace Geometry = PlaySliderGeometry;
constexpr double barHeight = 3;

}  // namespace

PlaySlider::PlaySlider(QWidget* parent) : DoubleSlider(Qt::Horizontal, 0, 100, parent) {
    setObjectName("playSlider");
    setMinimumHeight(20);
    // The knobs are child widgets of the slider, so Qt deletes them with it.
    abLoopA_ = new PlaySliderLoopKnob(*this, "A-B loop A");
    abLoopB_ = new PlaySliderLoopKnob(*this, "A-B loop B");
    onPressed = [this] {
        // The state has to be read before pause() is called, or a playing player could be
        // remembered as paused and not resume on release.
        isPausedBeforeSeeking_ = player_ && player_->info().state() == PlayerState::paused;
        if (player_) player_->pause();
        if (onDragStarted) onDragStarted();
    };
    onReleased = [this] {
        if (player_ && !isPausedBeforeSeeking_) player_->resume();
    };
}

PlaySlider::~PlaySlider() = default;

void PlaySlider::setDarkAppearance(bool dark) {
    dark_ = dark;
    update();
}

QRectF PlaySlider::barRect() const {
    // The bar is inset by 2 on each side, so a slider 207 wide has a bar of 203 from x 2. The
    // lower bound of 0 covers a slider narrower than 4.
    return QRectF(2, (height() - barHeight) / 2, std::max(0, width() - 4), barHeight);
}

QRectF PlaySlider::knobRect() const {
    const QRectF bar = barRect();
    // knobX divides the value by the span without subtracting the minimum, so it is given the
    // offset from the minimum.
    const double x = Geometry::knobX(bar.x(), bar.width(), doubleValue() - doubleMinimum(),
                                     doubleMinimum(), doubleMaximum());
    return QRectF(x, (height() - Geometry::knobHeight) / 2, Geometry::knobWidth,
                  Geometry::knobHeight);
}

void PlaySlider::paintEvent(QPaintEvent*) {
    if (!isVisibleTo(window())) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    const QRectF knob = knobRect();

    Geometry::Fill fill;
    fill.value = doubleValue();
    fill.minimum = doubleMinimum();
    fill.maximum = doubleMaximum();
    if (player_) {
        const PlaybackInfo& info = player_->info();
        fill.isNetwork = info.isNetworkResource;
        fill.cacheTime = static_cast<double>(info.cacheTime);
        // With an unknown duration the field stays empty and filledWidth falls back to the played
        // part.
        if (info.videoDuration) fill.duration = info.videoDuration->second;
    }
    const double filled = Geometry::filledWidth(bar.width(), fill);

    QPainterPath path;
    path.addRoundedRect(bar, 1.5, 1.5);
    if (dark_) {
        QPainterPath gap;
        // The gap leaves one point free on each side of the 3-wide knob: a knob at 102 covers 102
        // to 105 and the gap 101 to 106.
        gap.addRect(QRectF(std::round(knob.x()) - 1, bar.y(), 5, bar.height()));
        path = path.subtracted(gap);
    }
    // The same path is filled twice, clipped left and right of the fill's edge. Both gradients
    // span the whole bar, so colours do not shift as the edge moves.
    painter.save();
    painter.setClipRect(QRectF(bar.x(), 0, filled, height()));
    QLinearGradient left(bar.topLeft(), bar.topRight());
    left.setColorAt(0, BarColors::start(1));
    left.setColorAt(1, BarColors::end(1));
    painter.fillPath(path, left);
    painter.restore();
    painter.save();
    painter.setClipRect(QRectF(bar.x() + filled, 0, bar.width() - filled, height()));
    QLinearGradient right(bar.topLeft(), bar.topRight());
    right.setColorAt(0, BarColors::start(0.48));
    right.setColorAt(1, BarColors::end(0.34));
    painter.fillPath(path, right);
    // Drops the clip, which would otherwise cut the knob drawn next.
    painter.restore();

    // Rounded the same way as the gap above, so that the knob sits in its middle.
    const QRectF drawn(std::round(knob.x()), knob.y(), knob.width(), knob.height());
    const QColor color = isSliderDown() ? BarColors::start(1) : BarColors::end(1);
    if (!dark_) {
        painter.setPen(QPen(QColor(0, 0, 0, 90), 0.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(drawn.translated(0, 0.5), 1, 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(drawn, 1, 1);
}

void PlaySlider::wheelEvent(QWheelEvent* event) {
    if (Preference::boolValue(Preference::Key::disablePlaySliderScrolling)) {
        event->accept();  // dropped, and kept from the views behind
        return;
    }
    DoubleSlider::wheelEvent(event);
}

void PlaySlider::resizeEvent(QResizeEvent* event) {
    DoubleSlider::resizeEvent(event);
    abLoopA_->place();
    abLoopB_->place();
}

PlaySliderLoopKnob::PlaySliderLoopKnob(PlaySlider& slider, const QString& toolTip)
    : QWidget(&slider), slider_(slider) {
    setToolTip(toolTip);
    setObjectName(toolTip);
    setCursor(Qt::SizeHorCursor);
    hide();
    place();
}

void PlaySliderLoopKnob::setDoubleValue(double value) {
    doubleValue_ = std::clamp(value, slider_.doubleMinimum(), slider_.doubleMaximum());
    place();
    slider_.update();
}

// Hides QWidget::x(): this one is worked out from the value and may be fractional, while the
// widget itself sits on whole points.
double PlaySliderLoopKnob::x() const {
    const QRectF bar = slider_.barRect();
    return PlaySliderGeometry::loopKnobX(doubleValue_, bar.x(), bar.width(), slider_.span());
}

// Goes through the value, so an x off the bar ends up at the nearest end.
void PlaySliderLoopKnob::setX(double x) {
    const QRectF bar = slider_.barRect();
    setDoubleValue(PlaySliderGeometry::loopKnobValue(x, bar.x(), bar.width(), slider_.span()));
}

void PlaySliderLoopKnob::place() {
    const QRectF knob = slider_.knobRect();
    setGeometry(static_cast<int>(std::round(x())), static_cast<int>(knob.y()),
                static_cast<int>(PlaySliderGeometry::knobWidth), static_cast<int>(knob.height()));
}

void PlaySliderLoopKnob::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 196, 0));
    // The widget is as tall as the main knob (15) but the marker is 11, so it starts at 2; the
    // strips above and below still take presses.
    const double top = (height() - PlaySliderGeometry::loopKnobHeight) / 2;
    painter.drawRoundedRect(
        QRectF(0, top, PlaySliderGeometry::knobWidth, PlaySliderGeometry::loopKnobHeight), 1, 1);
}

void PlaySliderLoopKnob::mousePressEvent(QMouseEvent* event) {
    const QPointF onSlider = mapToParent(event->position());
    // The slider's own knob wins where the two overlap.
    if (slider_.knobRect().contains(onSlider)) {
        event->ignore();
        return;
    }
    const QRectF bar = slider_.barRect();
    lastDragLocation_ = PlaySliderGeometry::constrainLoopKnobX(onSlider.x(), bar.x(), bar.width());
    dragging_ = true;
    event->accept();
}

void PlaySliderLoopKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return event->ignore();
    const double p = mapToParent(event->position()).x();
    const QRectF bar = slider_.barRect();
    // Moves by the pointer's step, so the marker keeps its offset from the pointer instead of
    // jumping to it.
    setX(x() + (p - lastDragLocation_));
    // Storing the constrained position makes a marker at the end wait for the pointer to return.
    // With the last place at 202, a pointer going from 500 to 300 still gives a positive step, and
    // only a position below 202 moves the marker back.
    lastDragLocation_ = PlaySliderGeometry::constrainLoopKnobX(p, bar.x(), bar.width());
    // Posted after the value is set, so observers read the new one; a move that leaves the value
    // unchanged posts as well.
    NotificationCenter::defaultCenter()->post(notification_names::mirlPlaySliderLoopKnobChanged(),
                                              this);
    event->accept();
}

void PlaySliderLoopKnob::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    event->accept();
}

}  // namespace mirl
