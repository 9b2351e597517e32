/*
 * Turns pointer, keyboard and accessibility input into a fraction from 0 to 1, reports it through
 * callbacks and paints it. A mouse drag runs from beginInteraction() to finishInteraction(), with
 * isTrackingMouse_ marking that it is open; while it is, the view also watches its window and the
 * application state for reasons to cancel. Key presses and assistive technology share
 * performKeyboardAdjustment(), which needs no open drag. Both paths store and report the value
 * through updateValue(), whereas setValue() is for the owner and calls no callback.
 */
#include "controls/seek_slider_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "controls/bar_colors.h"
#include "controls/playback_scrub_state.h"
#include "foundation/localization.h"

namespace mirl {
namespace {

// Shared by the arrow keys and the accessibility actions, so both move by one percent of the whole
// length.
constexpr double keyboardStep = 0.01;

// What assistive technology sees of the seek bar: a slider from 0 to 1 whose
// value reads "N percent", stepped by the increase and decrease actions.
class SeekSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
  public:
    explicit SeekSliderAccessible(SeekSliderView* view)
        : QAccessibleWidget(view, QAccessible::Slider) {}

    SeekSliderView* view() const { return static_cast<SeekSliderView*>(widget()); }

    // Qt finds the value interface through this call; without it valueInterface() would give null.
    // The cast comes before the conversion to void* because the second base class lies at a
    // different address from the object.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name:
                return QString::fromStdString(
                    Localization::string("player.playback_position", "Playback Position"));
            case QAccessible::Help:
            case QAccessible::Description:
                return "Use the Left and Right Arrow keys to adjust playback position.";
            case QAccessible::Value:
                return view()->accessibleValueText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Switching seeking off leaves the QWidget itself enabled, so the disabled state has to
        // come from isSeekEnabled().
        s.disabled = !view()->isSeekEnabled();
        return s;
    }

    QStringList actionNames() const override {
        if (!view()->isSeekEnabled()) return {};
        return {increaseAction(), decreaseAction()};
    }

    void doAction(const QString& name) override {
        // Checked here as well as in actionNames(), since a caller can name an action without
        // asking for the list first.
        if (!view()->isSeekEnabled()) return;
        if (name == increaseAction())
            view()->performKeyboardAdjustment(view()->value() + keyboardStep);
        if (name == decreaseAction())
            view()->performKeyboardAdjustment(view()->value() - keyboardStep);
    }

    QVariant currentValue() const override { return view()->value(); }
    // Takes the same path as a key press, so the value is clamped and the callbacks see a begin, a
    // change and a commit.
    void setCurrentValue(const QVariant& value) override {
        if (view()->isSeekEnabled()) view()->performKeyboardAdjustment(value.toDouble());
    }
    QVariant maximumValue() const override { return 1; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return keyboardStep; }
};

QAccessibleInterface* seekSliderAccessibleFactory(const QString& className, QObject* object) {
    // The view has no meta-object of its own, so Qt asks for it as a QWidget.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) return nullptr;
    // Plain widgets arrive here under the same class name, so the cast picks out the seek bars;
    // null leaves the others to Qt's usual handling.
    auto* view = dynamic_cast<SeekSliderView*>(static_cast<QWidget*>(object));
    return view ? new SeekSliderAccessible(view) : nullptr;
}

void installAccessibleFactory() {
    // The initialiser of a local static runs once, however many views are built.
    static const bool installed = [] {
        QAccessible::installFactory(seekSliderAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

SeekSliderView::SeekSliderView(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    setObjectName("seekBar");
    setAttribute(Qt::WA_Hover);
    setMouseTracking(false);
    // Matches isSeekEnabled_, which starts out false; setSeekEnabled() changes both together.
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(24);
}

// Ends the watching without calling onCancel, so this destructor reports nothing to the owner.
SeekSliderView::~SeekSliderView() {
    if (observedWindow_) observedWindow_->removeEventFilter(this);
    QObject::disconnect(applicationState_);
}

void SeekSliderView::setValue(double value) {
    const double clamped = clampFraction(value);
    // Compared after clamping: with 1 stored, setting 1.3 changes nothing and causes no repaint.
    if (clamped == value_) return;
    value_ = clamped;
    announceValue();
    update();
}

void SeekSliderView::setSeekEnabled(bool enabled) {
    if (enabled == isSeekEnabled_) return;
    // Comes before the flag changes, so onCancel still finds seeking enabled.
    if (!enabled) finishInteraction(false);
    isSeekEnabled_ = enabled;
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    QAccessible::State changed;
    // In a state change event a set bit means that this state changed, not that it is now on.
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QString SeekSliderView::accessibleValueText() const {
    // Rounds to the nearest percent: 0.256 gives 25.6 and so "26 percent".
    return QString::number(static_cast<long long>(std::lround(value_ * 100))) + " percent";
}

void SeekSliderView::announceValue() {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(this, value_);
    QAccessible::updateAccessibility(&event);
}

// The value is stored before the callbacks run, so they can read it from value(). onValueChanged
// is called even if the value stays the same. The fraction is passed on as given, so callers clamp
// it first.
void SeekSliderView::updateValue(double fraction, bool commit) {
    setValue(fraction);
    if (onValueChanged) onValueChanged(fraction);
    // setValue() announces only a real change; this call also speaks when nothing moved, such as
    // End pressed at 1.
    announceValue();
    if (commit && onCommit) onCommit(fraction);
}

void SeekSliderView::updateValueFromPointer(double x) {
    const double w = width();
    // At a width of 200, x = 50 gives 0.25. A width of 0 or 1 takes x itself as the fraction,
    // which also avoids dividing by zero.
    const double fraction = w > 1 ? x / w : x;
    updateValue(clampFraction(fraction), false);
}

void SeekSliderView::beginInteraction() {
    if (isTrackingMouse_) return;
    isTrackingMouse_ = true;
    // Kept because window() may give another window later, and the filter must come off the one it
    // was put on. The QPointer turns null if that window is destroyed.
    observedWindow_ = window();
    if (observedWindow_) observedWindow_->installEventFilter(this);
    applicationState_ = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                         [this](Qt::ApplicationState s) {
                                             if (s != Qt::ApplicationActive)
                                                 finishInteraction(false);
                                         });
    if (onEditingBegan) onEditingBegan();
}

// Closes an open drag with either onCommit or onCancel, never both. On cancel value_ stays where
// the drag left it; nothing here restores the earlier value.
void SeekSliderView::finishInteraction(bool commit) {
    if (!isTrackingMouse_) return;
    // Cleared before the callbacks, so one that hides or disables the view comes back here and
    // returns at once.
    isTrackingMouse_ = false;
    if (observedWindow_) observedWindow_->removeEventFilter(this);
    observedWindow_.clear();
    QObject::disconnect(applicationState_);
    if (commit) {
        if (onCommit) onCommit(value_);
    } else if (onCancel) {
        onCancel();
    }
}

// Doesn't set isTrackingMouse_, as the whole adjustment is over when it returns. Callers check
// that seeking is enabled.
void SeekSliderView::performKeyboardAdjustment(double target) {
    if (onEditingBegan) onEditingBegan();
    updateValue(clampFraction(target), true);
}

void SeekSliderView::mousePressEvent(QMouseEvent* event) {
    // Accepted even when seeking is off; an ignored press would go on to the parent widget.
    event->accept();
    if (!isSeekEnabled_ || event->button() != Qt::LeftButton) return;
    // Keyboard focus lets Escape reach keyPressEvent() during the drag.
    setFocus(Qt::MouseFocusReason);
    // Must come before the first value, so that onEditingBegan precedes onValueChanged.
    beginInteraction();
    updateValueFromPointer(event->position().x());
}

void SeekSliderView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // Qt keeps sending moves to the pressed widget outside its bounds, so x can be negative or
    // beyond the width; clamping handles both.
    if (isTrackingMouse_) updateValueFromPointer(event->position().x());
}

void SeekSliderView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // After a cancel the button is still down; its release ends here and commits nothing.
    if (!isTrackingMouse_ || event->button() != Qt::LeftButton) return;
    // Takes in the release point first, because finishInteraction() commits value_.
    updateValueFromPointer(event->position().x());
    finishInteraction(true);
}

void SeekSliderView::keyPressEvent(QKeyEvent* event) {
    if (!isSeekEnabled_) return QWidget::keyPressEvent(event);
    switch (event->key()) {
        case Qt::Key_Escape:
            finishInteraction(false);
            break;
        case Qt::Key_Home:
            performKeyboardAdjustment(0);
            break;
        case Qt::Key_End:
            performKeyboardAdjustment(1);
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            performKeyboardAdjustment(value_ - keyboardStep);
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            performKeyboardAdjustment(value_ + keyboardStep);
            break;
        default:
            // The base class ignores the key, so it travels on to the parent widget.
            return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void SeekSliderView::enterEvent(QEnterEvent* event) {
    isHovering_ = true;
    update();
    QWidget::enterEvent(event);
}

void SeekSliderView::leaveEvent(QEvent* event) {
    isHovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void SeekSliderView::focusInEvent(QFocusEvent* event) {
    // The focus ring is painted only with focus, so gaining or losing it needs a repaint.
    update();
    QWidget::focusInEvent(event);
}

void SeekSliderView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void SeekSliderView::hideEvent(QHideEvent* event) {
    finishInteraction(false);
    QWidget::hideEvent(event);
}

// ParentAboutToChange arrives before the move, while the view still belongs to the watched window.
bool SeekSliderView::event(QEvent* event) {
    // Moved into another window (or out of one) while dragging.
    if (event->type() == QEvent::ParentAboutToChange) finishInteraction(false);
    return QWidget::event(event);
}

bool SeekSliderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == observedWindow_) {
        switch (event->type()) {
            case QEvent::WindowDeactivate:
            case QEvent::Close:
            case QEvent::Hide:
                finishInteraction(false);
                break;
            default:
                break;
        }
    }
    // The filter only watches: the event still reaches the window.
    return QWidget::eventFilter(watched, event);
}

void SeekSliderView::paintEvent(QPaintEvent*) {
    ++paintCount_;
    const double w = std::max(1.0, double(width()));
    const double h = height();
    const double t = isHovering_ ? 12 : 10;
    const double d = isHovering_ ? 18 : 16;
    const bool enabled = isSeekEnabled_;

    const QRectF track(0, std::floor((h - t) / 2), w, t);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, t / 2, t / 2);
    const double played = w * value_;
    // Centres the knob on the end of the played part but keeps it inside the view. At width 200
    // and d = 16, 0.5 gives 92 to 108 around 100; 0 would start at -8 and is held at 0, and 1
    // would start at 192 and is held at 184.
    const double knobX = std::min(std::max(w * value_ - d / 2, 0.0), std::max(w - d, 0.0));
    const QRectF knob(knobX, std::floor((h - d) / 2), d, d);
    const QColor start = BarColors::start(enabled ? 1 : 0.42);
    const QColor end = BarColors::end(enabled ? 1 : 0.36);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The rest of the track is a faint grey: in the gradient's own colours
    // it could hardly be told from the played part.
    painter.fillPath(trackPath, QColor::fromRgbF(1, 1, 1, enabled ? 0.14f : 0.08f));
    painter.strokePath(trackPath, QPen(QColor::fromRgbF(1, 1, 1, enabled ? 0.36f : 0.16f), 1));

    painter.save();
    // Clipping the full rounded track keeps its round left end and cuts the right end straight
    // under the knob. The save and restore around it keep the clip off the knob.
    painter.setClipRect(QRectF(track.x(), track.y(), played, track.height()));
    // Spans the whole track and not just the played part, so the colour at a given place doesn't
    // depend on the value.
    QLinearGradient playedGradient(track.topLeft(), track.topRight());
    playedGradient.setColorAt(0, start);
    playedGradient.setColorAt(1, end);
    painter.fillPath(trackPath, playedGradient);
    painter.restore();

    // A soft shadow under the knob, one point down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, enabled ? 0.34f : 0.18f));
    painter.drawEllipse(knob.translated(0, 1).adjusted(-1, -1, 1, 1));
    painter.setBrush(enabled ? end : QColor::fromRgbF(1, 1, 1, 0.45f));
    painter.drawEllipse(knob);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, enabled ? 0.95f : 0.35f), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(knob);

    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 3, -1, -3), 6, 6);
    }
}

}  // namespace mirl
