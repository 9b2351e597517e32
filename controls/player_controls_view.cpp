/*
 * Builds the rows of the control bar for the current width tier and keeps their widgets in step
 * with the shared model. build() is where rows are made: it throws the old content away, creates a
 * widget for each layout item and ends in refresh(). Clicks and drags go to the model, and its
 * observer call comes back through refresh(), which updates the existing widgets unless the
 * toolbar choice has changed. Play/pause and the restyled buttons are also registered with the
 * model, each with a callback of its own.
 */
#include "controls/player_controls_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "controls/liquid_bar_menu.h"
#include "controls/liquid_bar_panels.h"
#include "controls/liquid_bar_popover.h"
#include "controls/liquid_icon_button.h"
#include "controls/native_time_label.h"
#include "controls/player_controls_model.h"
#include "controls/seek_slider_view.h"
#include "foundation/localization.h"

namespace mirl {
namespace {

using Control = ControlBarLayout::Control;

std::string text(const std::string& key, const std::string& english) {
    return Localization::string(key, english);
}

// The pointers refer to string literals, which live as long as the program, so a Plain can be
// copied and returned without owning anything.
struct Plain {
    const char* symbol;
    const char* key;
    const char* english;
};

// The buttons whose look never changes with the model.
std::optional<Plain> plainButton(Control control) {
    switch (control) {
        case Control::moreControls:
            return Plain{"ellipsis", "player.more_controls", "More Controls"};
        case Control::skipBack:
            return Plain{"gobackward.10", "player.skip_back_10", "Go Back 10 Seconds"};
        case Control::skipForward:
            return Plain{"goforward.10", "player.skip_forward_10", "Go Forward 10 Seconds"};
        case Control::speed:
            return Plain{"speedometer", "player.playback_speed", "Playback Speed"};
        case Control::subtitles:
            return Plain{"captions.bubble", "player.subtitles_and_tracks", "Subtitles & Tracks"};
        case Control::fullScreen:
            return Plain{"arrow.up.left.and.arrow.down.right", "player.toggle_full_screen",
                         "Toggle Full Screen"};
        // Play/pause, volume, protection, save and enhancedOnTop end up here; makeButton() gives
        // them callbacks that read symbol and label from the model.
        default:
            return std::nullopt;
    }
}

// The bar's own symbols for the toolbar's buttons.
std::string toolbarSymbol(preference::ToolBarButton type) {
    switch (type) {
        case preference::ToolBarButton::settings:
            return "gearshape";
        case preference::ToolBarButton::fullScreen:
            return "arrow.up.left.and.arrow.down.right";
        case preference::ToolBarButton::subTrack:
            return "captions.bubble";
    }
    // Types without a case above share the ellipsis, so their label has to tell them apart.
    return "ellipsis";
}

}  // namespace

// Members are initialised in the order the class declares them, and tier_ comes before layout_
// there, so forTier() reads a tier that is already set.
PlayerControlsView::PlayerControlsView(std::shared_ptr<PlayerControlsModel> model, double barWidth,
                                       QWidget* parent)
    : QWidget(parent),
      model_(std::move(model)),
      barWidth_(barWidth),
      tier_(LiquidBarTiers::forWidth(barWidth)),
      layout_(ControlBarLayout::forTier(tier_)) {
    setObjectName("playerControlsView");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // The layout installs itself on this widget, and build() fetches it from there with a cast, so
    // it must exist before the first build.
    new QVBoxLayout(this);
    build();
    // Observing starts after the build, so no notification can reach refresh() before the rows
    // exist.
    observer_ = model_->addObserver([this] { refresh(); });
}

// The observer captures this, and the shared model may outlive the bar, so the registration must
// end here.
PlayerControlsView::~PlayerControlsView() { model_->removeObserver(observer_); }

// The stored width moves only together with the tier. A bar built at 700 and then given 640 stays
// in its tier, returns false and still reports 700, also in sizeHint().
bool PlayerControlsView::setBarWidth(double width) {
    const LiquidBarTier tier = LiquidBarTiers::forWidth(width);
    if (tier == tier_) return false;
    tier_ = tier;
    barWidth_ = width;
    layout_ = ControlBarLayout::forTier(tier);
    build();
    return true;
}

int PlayerControlsView::heightFor(LiquidBarTier tier, bool docked) {
    const auto layout = ControlBarLayout::forTier(tier);
    // The padding is added before the cast, so fractions are cut off once, from the sum.
    return static_cast<int>(layout.height + (docked ? 0 : layout.outerBottom));
}

void PlayerControlsView::setDocked(bool docked) {
    // An unchanged value must not get as far as build(), which would close an open popover and
    // replace each button.
    if (docked == docked_) return;
    docked_ = docked;
    build();
}

QSize PlayerControlsView::sizeHint() const {
    return QSize(static_cast<int>(barWidth_), heightFor(tier_, docked_));
}

// The area paintEvent() fills; it has to match the outer margins set in build(). A floating panel
// starts at the top edge and leaves its padding free at the sides and below: with sides of 10, a
// bar 700 wide has a panel 680 wide.
QRect PlayerControlsView::panelRect() const {
    if (docked_) return rect();
    const int sides = static_cast<int>(layout_.outerSides);
    return QRect(sides, 0, width() - 2 * sides, static_cast<int>(layout_.height));
}

std::vector<LiquidIconButton*> PlayerControlsView::toolbarButtons() const {
    std::vector<LiquidIconButton*> buttons;
    for (const auto& button : toolbarButtons_) {
        // The stored pointers turn null when their button is destroyed, so callers get live
        // buttons only.
        if (button) buttons.push_back(button);
    }
    return buttons;
}

// Searches the controls made by makeButton(). Toolbar buttons are kept in a separate list and are
// not found here.
LiquidIconButton* PlayerControlsView::button(Control control) const {
    for (const auto& [which, button] : buttons_) {
        if (which == control) return button;
    }
    return nullptr;
}

// Replaces all rows. The tier, layout and docked state must already hold their new values, since
// everything below reads them. Widget pointers that callers took from the bar earlier dangle
// afterwards.
void PlayerControlsView::build() {
    ++buildCount_;
    // The popover may be anchored to one of the buttons about to be deleted, so it closes first.
    LiquidBarPopover::shared().close();
    buttons_.clear();
    restyled_.clear();
    toolbarButtons_.clear();
    // Recorded before the refresh() at the end, which compares it with the model's choice; an
    // outdated copy would make refresh() call build() again and again.
    builtToolbar_ = model_->toolbarButtons();
    // Deleting the container destroys its child widgets with their click connections, takes it out
    // of the outer layout and turns seekBar_ null. On the first build the pointer is null and
    // nothing happens.
    delete content_;
    scrub_ = 0;
    setFixedHeight(heightFor(tier_, docked_));

    auto* outer = static_cast<QVBoxLayout*>(QWidget::layout());
    const int outerSides = docked_ ? 0 : static_cast<int>(layout_.outerSides);
    outer->setContentsMargins(outerSides, 0, outerSides,
                              docked_ ? 0 : static_cast<int>(layout_.outerBottom));
    content_ = new QWidget(this);
    content_->setObjectName(QString::fromUtf8(LiquidBarTiers::name(tier_).data()));
    outer->addWidget(content_);

    auto* rows = new QVBoxLayout(content_);
    rows->setSpacing(static_cast<int>(ControlBarLayout::rowSpacing));
    const int sides = static_cast<int>(layout_.contentSides);
    const int vertical = static_cast<int>(layout_.contentVertical);
    rows->setContentsMargins(sides, vertical, sides, vertical);
    for (const auto& spec : layout_.rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(static_cast<int>(spec.spacing));
        row->setContentsMargins(static_cast<int>(spec.sides), static_cast<int>(spec.top),
                                static_cast<int>(spec.sides), static_cast<int>(spec.bottom));
        // Widely spaced rows are centred by a stretch at both ends. Three items at spacing 32 get
        // the stretches; the same items at 31, or a single item at 32, do not.
        if (spec.items.size() > 1 && spec.spacing >= 32) row->addStretch();
        for (const auto& item : spec.items) addItem(row, item);
        if (spec.items.size() > 1 && spec.spacing >= 32) row->addStretch();
        rows->addLayout(row);
    }
    // A child created while the bar is already on screen is not shown along with its parent, so a
    // rebuild shows it here.
    content_->show();
    refresh();
    // The size hint and the shape of the panel may both have changed, so the parent's layout and
    // the painted background need a new pass.
    updateGeometry();
    update();
}

void PlayerControlsView::addItem(QHBoxLayout* row, const ControlBarLayout::Item& item) {
    if (ControlBarLayout::isButton(item.control)) {
        LiquidIconButton* button = makeButton(item);
        buttons_.emplace_back(item.control, button);
        row->addWidget(button, 0, Qt::AlignVCenter);
        return;
    }
    switch (item.control) {
        case Control::seekBar: {
            seekBar_ = new SeekSliderView(content_);
            seekBar_->setMinimumWidth(static_cast<int>(item.width));
            configureSeekBar();
            // The stretch lets the seek bar grow into the free width of its row; the item's width
            // is only its minimum.
            row->addWidget(seekBar_, 1);
            return;
        }
        case Control::timeLabel:
            row->addWidget(new NativeTimeLabel(model_, static_cast<int>(item.width), content_));
            return;
        case Control::flexibleSpace:
            // The fixed spacing is the smallest gap allowed, and the stretch adds a share of the
            // leftover width to it.
            row->addSpacing(static_cast<int>(item.width));
            row->addStretch(1);
            return;
        case Control::toolbar:
            addToolbar(row, item);
            return;
        default:
            return;
    }
}

void PlayerControlsView::addToolbar(QHBoxLayout* row, const ControlBarLayout::Item& item) {
    PlayerControlsModel* model = model_.get();
    // Iterates the recorded choice, not the model's current one, so the buttons match what
    // refresh() later compares.
    for (const preference::ToolBarButton type : builtToolbar_) {
        auto* button = new LiquidIconButton(content_);
        button->setObjectName(
            QString::fromStdString("toolbar." + std::string(preference::description(type))));
        // refresh() reads the type back from this property to look up whether the button is on.
        button->setProperty("tag", static_cast<int>(type));
        button->setPointSize(item.symbolSize);
        button->setFixedSize(static_cast<int>(item.width),
                             static_cast<int>(ControlBarLayout::buttonHeight));
        button->setHoverBrightens(false);
        button->setSymbol(toolbarSymbol(type));
        button->setLabel(preference::localizedDescription(type));
        // The button is the connection's context, so the connection ends with it. The raw model
        // pointer stays valid because model_ keeps the model alive.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [model, type] { model->performToolbarAction(type); });
        toolbarButtons_.emplace_back(button);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
}

// Creates one button, connects its click and picks how its look is kept current: fixed by
// plainButton(), driven by its own callback for play/pause, or recorded in restyled_ for the rest.
LiquidIconButton* PlayerControlsView::makeButton(const ControlBarLayout::Item& item) {
    auto* button = new LiquidIconButton(content_);
    button->setObjectName(QString::fromUtf8(ControlBarLayout::name(item.control).data()));
    button->setPointSize(item.symbolSize);
    button->setFixedSize(static_cast<int>(item.width),
                         static_cast<int>(ControlBarLayout::buttonHeight));
    PlayerControlsModel* model = model_.get();
    const auto on = [button](auto action) {
        QObject::connect(button, &QAbstractButton::clicked, button, action);
    };

    if (const auto plain = plainButton(item.control)) {
        button->setSymbol(plain->symbol);
        button->setLabel(text(plain->key, plain->english));
    }
    switch (item.control) {
        case Control::playPause:
            button->setHoverBrightens(false);
            // Play/pause has no entry in restyled_, so refresh() leaves it alone and this callback
            // alone sets its symbol, label and enabled state.
            model_->registerPlayPauseButton(button->handle(), [button, model] {
                button->setSymbol(model->playPauseIcon());
                button->setLabel(model->playPauseTitle());
                button->setEnabled(model->hasMedia());
            });
            on([model] { model->togglePlay(); });
            break;
        case Control::moreControls: {
            // Fixing the menu layout at creation is enough, because a change of tier rebuilds the
            // button.
            const auto layout = LiquidBarMenu::layoutFor(tier_);
            on([this, button, layout] { LiquidBarMenu::present(button, model_, layout); });
            break;
        }
        case Control::skipBack:
            on([model] { model->skip(-10); });
            break;
        case Control::skipForward:
            on([model] { model->skip(10); });
            break;
        case Control::speed:
            on([this, button] {
                LiquidBarPopover::shared().toggle(
                    button, [this] { return LiquidBarPanels::speed(model_); });
            });
            break;
        case Control::subtitles:
            on([model] { model->showSubtitles(); });
            break;
        case Control::fullScreen:
            on([model] { model->toggleFullScreen(); });
            break;
        case Control::volume:
            restyled_.push_back({button, [model] {
                                     // A volume of zero counts as silent even when not muted, so
                                     // dragging the slider to the bottom also shows the slashed
                                     // speaker.
                                     const bool silent = model->muted() || model->volume() == 0;
                                     return LiquidButtonState{
                                         silent ? "speaker.slash.fill" : "speaker.wave.2.fill",
                                         text("player.adjust_volume", "Adjust Volume"),
                                         model->hasAudio(), std::nullopt, false};
                                 }});
            on([this, button] {
                LiquidBarPopover::shared().toggle(
                    button, [this] { return LiquidBarPanels::volume(model_); });
            });
            break;
        case Control::protection:
            restyled_.push_back(
                {button, [model] {
                     return LiquidButtonState{
                         model->mediaProtectionControlIcon(), model->mediaProtectionControlTitle(),
                         model->mediaProtectionControlState().isEnabled(), std::nullopt, false};
                 }});
            on([model] { model->performMediaProtectionAction(); });
            break;
        case Control::save: {
            QSizePolicy policy = button->sizePolicy();
            // The save button comes and goes with the model's state; keeping its space stops its
            // neighbours from shifting.
            policy.setRetainSizeWhenHidden(true);
            button->setSizePolicy(policy);
            restyled_.push_back(
                {button, [model] {
                     // The flag marks the button as selected only while a save is running; the
                     // last field hides it when the model says it is not visible.
                     const bool saving = model->saveState().kind() == StreamSaveState::Kind::saving;
                     return LiquidButtonState{model->saveControlIcon(), model->saveControlTitle(),
                                              true, saving, !model->isSaveControlVisible()};
                 }});
            on([model] { model->performSaveAction(); });
            break;
        }
        case Control::enhancedOnTop:
            restyled_.push_back({button, [model] {
                                     return LiquidButtonState{model->enhancedOnTopIcon(),
                                                              model->enhancedOnTopLabel(), true,
                                                              model->enhancedOnTop(), false};
                                 }});
            on([model] { model->toggleEnhancedOnTop(); });
            break;
        default:
            break;
    }
    // Only a case that has just pushed an entry leaves this button at the back. For a skip button
    // made after volume, the back is still the volume button and nothing is registered.
    if (!restyled_.empty() && restyled_.back().button == button) {
        button->setHoverBrightens(false);
        // The callback needs a copy, since a reference into the vector would break when later
        // buttons make it grow.
        const Restyled entry = restyled_.back();
        model_->registerStyledButton(button->handle(), [this, entry] { applyRestyle(entry); });
    }
    return button;
}

void PlayerControlsView::applyRestyle(const Restyled& restyled) {
    // The callbacks given to the model hold their own copies of the entry, so one may run after a
    // rebuild has deleted its button; the guarded pointer is null then.
    if (restyled.button) restyled.button->applyState(restyled.restyle());
}

// While a drag lasts, scrub_ holds the knob's place and the model's position is not moved by it;
// releasing commits the value, cancelling drops it.
void PlayerControlsView::configureSeekBar() {
    PlayerControlsModel* model = model_.get();
    seekBar_->onEditingBegan = [this, model] { scrub_ = model->beginScrubbing(); };
    seekBar_->onValueChanged = [this](double fraction) { scrub_ = fraction; };
    seekBar_->onCancel = [this, model] {
        model->cancelScrubbing();
        // Scrubbing has ended by now, so refresh() puts the knob back at the model's own fraction.
        scrub_ = model->fraction();
        refresh();
    };
    seekBar_->onCommit = [this, model](double fraction) {
        // Stored before the commit, so a refresh during it that still sees scrubbing shows the
        // drop point.
        scrub_ = fraction;
        model->commitScrubbing(fraction, PlayerControlsModel::uptime());
    };
}

void PlayerControlsView::refresh() {
    const PlayerControlsModel& model = *model_;
    // A new choice of toolbar buttons rebuilds the rows, which refreshes.
    if (model.toolbarButtons() != builtToolbar_) return build();
    for (const auto& button : toolbarButtons_) {
        if (!button) continue;
        const auto type = static_cast<preference::ToolBarButton>(button->property("tag").toInt());
        button->setSelectedStyle(model.isToolbarButtonOn(type));
    }
    if (seekBar_) {
        seekBar_->setSeekEnabled(model.hasMedia());
        // During a drag the knob follows the user, so playback progress reported meanwhile cannot
        // pull it away.
        seekBar_->setValue(model.isScrubbing() ? scrub_ : model.fraction());
    }
    for (const auto& [control, button] : buttons_) {
        if (!button) continue;
        // Only these three need enabling here. Play/pause and the restyled buttons get their state
        // elsewhere, and the remaining ones stay enabled without media.
        switch (control) {
            case Control::skipBack:
            case Control::skipForward:
            case Control::speed:
                button->setEnabled(model.hasMedia());
                break;
            default:
                break;
        }
    }
    for (const auto& restyled : restyled_) applyRestyle(restyled);
}

void PlayerControlsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one-pixel outline on pixel centres: an edge at 0 moves to 0.5
    // and the line covers 0 to 1, inside the widget and sharp.
    const QRectF panel = QRectF(panelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    const double radius = docked_ ? 0 : ControlBarLayout::cornerRadius;
    path.addRoundedRect(panel, radius, radius);
    painter.fillPath(path, QColor(28, 28, 32, 200));
    painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
}

}  // namespace mirl
