/*
 * Keeps a label, a switch and a hand-painted shield in step with the model's privacy flag. A click
 * on the switch goes to the model, and the model's observer brings the change back through
 * modelChanged, so the widgets hold no mode of their own. The pulse runs beside this: its steps
 * repaint the shield's area alone, and paintEvent turns the current phase into a scale. A show
 * that the application asked for restarts the pulse.
 */
#include "welcome-privacy-history/ui/privacy_status_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

#include "foundation/ui/bar_symbol_painter.h"
#include "welcome-privacy-history/ui/toggle_switch.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

// In logical pixels. The text's left margin, the centre, the repaint area and the drawing all
// derive from it.
constexpr double shieldSide = 28;
const QColor green(0x34, 0xc7, 0x59);
const QColor orange(0xff, 0x95, 0x00);

// The shield grows to 1.1 and back, after a second, every 1.2 s each way.
Animator::Change pulseLoop() {
    return {.to = 1,
            .durationMs = 1200,
            .easing = Animator::Easing::easeInOut,
            .delayMs = 1000,
            .autoreverses = true};
}

// The pulse grows the shield's radius by 1.4 px; in sixteen steps its edge
// moves by a twelfth of a pixel at a time, finer than antialiasing shows.
constexpr double pulseStep = 1.0 / 16;

}  // namespace

PrivacyStatusBadge::PrivacyStatusBadge(WelcomeViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      pulse_(context_.animator, pulseLoop(), pulseStep, [this] { update(shieldArea()); }) {
    auto* row = new QHBoxLayout(this);
    // The shield is painted, not laid out, so the left margin reserves its place: 12 before it, 28
    // for it and 8 after it put the text at 48.
    row->setContentsMargins(12 + static_cast<int>(shieldSide) + 8, 12, 12, 12);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new QLabel(welcomeText("mirl.welcome.privacy", "Privacy Mode"), this);
    QFont titleFont = title->font();
    setDesignSize(titleFont, 12);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    state_ = new QLabel(this);
    QFont stateFont = state_->font();
    setDesignSize(stateFont, 10);
    state_->setFont(stateFont);
    state_->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(title);
    texts->addWidget(state_);
    row->addLayout(texts);
    row->addStretch();
    switch_ = new ToggleSwitch(this);
    switch_->setAccessibleName(welcomeText("mirl.welcome.privacy", "Privacy Mode"));
    row->addWidget(switch_);
    // clicked comes from the user's action and not from setChecked, so the setChecked in
    // modelChanged does not call back into the model.
    connect(switch_, &QAbstractButton::clicked, this,
            [this](bool on) { context_.model->setPrivacy(on); });
    // Registered once state_ and switch_ exist, as modelChanged uses both. The direct call below
    // fills in the initial state.
    observer_ = context_.model->addObserver([this] { modelChanged(); });
    modelChanged();
}

// The observer captures this, so it must be gone before the badge is.
PrivacyStatusBadge::~PrivacyStatusBadge() { context_.model->removeObserver(observer_); }

QString PrivacyStatusBadge::stateText() const {
    return context_.model->privacyOn()
               ? welcomeText("mirl.welcome.privacy_on", "No traces recorded")
               : welcomeText("mirl.welcome.privacy_off", "History may be saved");
}

std::string PrivacyStatusBadge::shieldSymbol() const {
    return context_.model->privacyOn() ? "lock.shield.fill" : "shield.slash";
}

// A phase of 0.5 gives 1.05, which takes the radius from 14 to 14.7. With reduced motion the phase
// is ignored, so a pulse held halfway cannot leave the shield enlarged.
double PrivacyStatusBadge::shieldScale() const {
    return context_.reduceMotion() ? 1.0 : 1.0 + 0.1 * pulse_.value();
}

void PrivacyStatusBadge::modelChanged() {
    const bool on = context_.model->privacyOn();
    state_->setText(stateText());
    switch_->setChecked(on);
    switch_->setAccessibleDescription(on ? welcomeText("general.on", "On")
                                         : welcomeText("general.off", "Off"));
    // Repaints the whole badge, because the card's border takes its tint from the mode as well as
    // the shield.
    update();
}

void PrivacyStatusBadge::updatePulseAnimation() { pulse_.restart(context_.reduceMotion()); }

void PrivacyStatusBadge::setAnimationPaused(bool paused) { pulse_.setPaused(paused); }

QPointF PrivacyStatusBadge::shieldCentre() const { return {12 + shieldSide / 2, height() / 2.0}; }

// The reach is 14 * 1.1 + 1 = 16.4 around x = 26, so 9.6 to 42.4, rounded outwards to 9 and 43.
// That stays left of the text at 48, and a larger growth in shieldScale needs a larger reach here.
QRect PrivacyStatusBadge::shieldArea() const {
    // The shield at its largest, and a pixel of antialiasing.
    const double reach = shieldSide / 2 * 1.1 + 1;
    const QPointF centre = shieldCentre();
    return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
}

void PrivacyStatusBadge::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the taskbar shows its widgets again: the
    // pulse goes on where it was rather than starting over.
    if (!event->spontaneous()) updatePulseAnimation();
}

void PrivacyStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = context_.model->privacyOn();
    const QColor tint = on ? green : orange;
    // Half a pixel inwards, so that the one-pixel border lies wholly inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, 10, 10);
    painter.fillPath(shape, WelcomeViewContext::faded(palette().color(QPalette::WindowText), 0.05));
    painter.strokePath(shape, QPen(WelcomeViewContext::faded(tint, on ? 0.15 : 0.10), 1));

    const QPointF centre = shieldCentre();
    painter.save();
    // Moving the origin to the centre before scaling makes the shield grow around its own middle;
    // the circle and the symbol are therefore drawn around (0, 0).
    painter.translate(centre);
    painter.scale(shieldScale(), shieldScale());
    painter.setPen(Qt::NoPen);
    painter.setBrush(WelcomeViewContext::faded(tint, on ? 0.15 : 0.12));
    painter.drawEllipse(QPointF(0, 0), shieldSide / 2, shieldSide / 2);
    BarSymbolPainter::paint(painter,
                            QRectF(-shieldSide / 2, -shieldSide / 2, shieldSide, shieldSide),
                            shieldSymbol(), 13, tint, true);
    painter.restore();
}

}  // namespace mirl
