/*
 * Owns the settings window and swaps the panes' views in and out of one shared scroll area. A
 * sidebar click or a direct call ends in showPane(), which updates the model, then the sidebar,
 * then the pane area. The window's frame is read back before first use and written on each hide,
 * and theme changes are applied through a main-queue task. Work that may run later holds a weak
 * pointer to self_, so it does nothing once the controller is gone. Pane views stay owned by their
 * controllers and are only lent to the window.
 */
#include "settings/liquid_settings_window_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "foundation/ui/color_extensions.h"
#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"
#include "settings/liquid_settings_sidebar.h"

namespace mirl {

namespace {

// Saving and restoring both go through this one key, built on first use, so they cannot drift
// apart.
const Preference::Key& frameKey() {
    static const Preference::Key key{LiquidSettingsWindowController::frameAutosaveName};
    return key;
}

// A stored value that is no theme counts as dark.
ColorExtensions::Theme storedTheme() {
    switch (Preference::integer(Preference::Key::themeMaterial)) {
        case 2:
            return ColorExtensions::Theme::light;
        case 4:
            return ColorExtensions::Theme::system;
        default:
            return ColorExtensions::Theme::dark;
    }
}

}  // namespace

// The top-level window; keeps its frame whenever it is hidden or closed.
class LiquidSettingsWindowController::Window : public QWidget {
  public:
    explicit Window(std::function<void()> onHide) : onHide_(std::move(onHide)) {}

  protected:
    // Closing a widget also hides it, so this one hook covers both ways of leaving the window. The
    // callback runs without a test and must be set.
    void hideEvent(QHideEvent* event) override {
        onHide_();
        QWidget::hideEvent(event);
    }

  private:
    std::function<void()> onHide_;
};

LiquidSettingsWindowController::LiquidSettingsWindowController(
    std::vector<std::unique_ptr<PreferenceViewController>> panes,
    std::function<void()> showPrivacyCenter)
    : viewControllers_(std::move(panes)), showPrivacyCenter_(std::move(showPrivacyCenter)) {
    // Items are made in pane order, so an index in the model is also an index into
    // viewControllers_.
    std::vector<SettingsNavModel::Item> items;
    for (const auto& pane : viewControllers_) {
        items.push_back({pane->preferenceTabTitle(), pane->preferenceTabImage()});
    }
    navModel_ = std::make_unique<SettingsNavModel>(std::move(items));

    window_ = new Window([this] { saveFrame(); });
    window_->setObjectName("MirlSettingsWindow");
    // Closing only hides the window, so the same one, with its pane, can be shown again.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // This size is the default; restoreFrame() comes after it so that a stored frame wins.
    window_->resize(900, 600);
    window_->setMinimumSize(800, 500);
    restoreFrame();
    updateAppearance();

    // self_ has a default initializer in the class, so it is already set when the constructor's
    // body runs.
    std::weak_ptr<LiquidSettingsWindowController*> weak = self_;
    themeObservation_ = Preference::observe(Preference::Key::themeMaterial, [weak](const auto&) {
        platform::dispatch::MainQueue::post([weak] {
            if (auto self = weak.lock()) (*self)->updateAppearance();
        });
    });
    buildLayout();
}

// Only the current pane needs detaching, since showPane() has already detached earlier ones. The
// window is deleted here, before the members go, because the sidebar inside it refers to the
// navigation model.
LiquidSettingsWindowController::~LiquidSettingsWindowController() {
    // The panes' views belong to their controllers, not to the window.
    if (currentVC_ && currentVC_->isViewLoaded()) currentVC_->view()->setParent(nullptr);
    delete window_.data();
}

void LiquidSettingsWindowController::buildLayout() {
    auto* row = new QHBoxLayout(window_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    std::weak_ptr<LiquidSettingsWindowController*> weak = self_;
    sidebar_ = new LiquidSettingsSidebar(
        *navModel_,
        [weak](std::size_t index) {
            auto self = weak.lock();
            if (!self) return;
            (*self)->navModel_->setSelected(index);
            (*self)->showPane(index);
        },
        showPrivacyCenter_);
    // At the minimum window width of 800 this leaves 800 - 240 - 1 = 559 for the pane area, or 495
    // between the container's side margins of 32, before any vertical scroll bar.
    sidebar_->setFixedWidth(240);
    row->addWidget(sidebar_);

    auto* separator = new QFrame();
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedWidth(1);
    row->addWidget(separator);

    paneScrollView_ = new QScrollArea();
    paneScrollView_->setObjectName("PaneScrollView");
    paneScrollView_->setFrameShape(QFrame::NoFrame);
    paneScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paneScrollView_->setWidgetResizable(true);
    // Top-anchored: a short pane stays at the top of the pane area.
    paneContainer_ = new QWidget();
    paneContainer_->setObjectName("TopAnchoredView");
    auto* container = new QVBoxLayout(paneContainer_);
    container->setContentsMargins(32, 28, 32, 28);
    container->setAlignment(Qt::AlignTop);
    paneScrollView_->setWidget(paneContainer_);
    row->addWidget(paneScrollView_, 1);
}

void LiquidSettingsWindowController::showWindow() {
    // The first pane is put in place before the window appears. Later calls skip this, so the view
    // and its scroll position are kept.
    if (!currentVC_) showPane(navModel_->selected());
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// An index past the end is ignored and leaves model, sidebar and pane as they were. The model must
// be set before the sidebar is refreshed, because the sidebar reads its selection from there.
void LiquidSettingsWindowController::showPane(std::size_t index) {
    if (index >= viewControllers_.size()) return;
    navModel_->setSelected(index);
    sidebar_->updateSelection();
    auto* layout = paneContainer_->layout();
    // takeAt() hands over the layout item, which must be deleted here, but not its widget.
    // Detaching the view keeps the container from owning a widget that belongs to its controller.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* shown = item->widget()) {
            shown->hide();
            shown->setParent(nullptr);
        }
        delete item;
    }
    PreferenceViewController* pane = viewControllers_[index].get();
    // view() comes before viewWillAppear() because a pane may use controls there that are made
    // while loading; the codec pane refills its device list this way.
    QWidget* view = pane->view();
    pane->viewWillAppear();
    layout->addWidget(view);
    // The view needs an explicit show even when the same pane is chosen again, since the loop
    // above has hidden it.
    view->show();
    currentVC_ = pane;
    window_->setWindowTitle(pane->preferenceTabTitle());
    resetPaneScrollPosition();
}

// The panes share one scroll bar, so without this a new pane would open at the offset of the last
// one.
void LiquidSettingsWindowController::resetPaneScrollPosition() {
    paneScrollView_->verticalScrollBar()->setValue(0);
    // Once more after the new pane's layout has settled.
    std::weak_ptr<LiquidSettingsWindowController*> weak = self_;
    platform::dispatch::MainQueue::post([weak] {
        if (auto self = weak.lock()) (*self)->paneScrollView_->verticalScrollBar()->setValue(0);
    });
}

void LiquidSettingsWindowController::updateAppearance() {
    if (!window_) return;
    const auto palette = ColorExtensions::appearance(storedTheme());
    // Without a palette for the theme, the application's own is used. Setting it on the window
    // passes it down to the child widgets, and the sidebar restyles itself in response.
    window_->setPalette(palette.value_or(QApplication::palette()));
}

void LiquidSettingsWindowController::saveFrame() {
    const QByteArray geometry = window_->saveGeometry();
    Preference::set(Preference::Value(Preference::Value::Bytes(geometry.begin(), geometry.end())),
                    frameKey());
}

void LiquidSettingsWindowController::restoreFrame() {
    // With nothing stored, the size set in the constructor stands.
    if (const auto bytes = Preference::data(frameKey())) {
        window_->restoreGeometry(QByteArray(reinterpret_cast<const char*>(bytes->data()),
                                            static_cast<qsizetype>(bytes->size())));
    }
}

}  // namespace mirl
