/*
 * Builds the welcome window hidden, sized and placed to fit the primary screen, and connects
 * model, view and privacy gate. Drag state flows from the window into the model, visibility from
 * the watcher into the view, and the animation preference into the view by way of the main queue.
 * Showing the window refreshes the model and then presents the onboarding unless the gate is
 * completed.
 */
#include "welcome-privacy-history/ui/initial_window_controller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"
#include "welcome-privacy-history/ui/initial_window_content_view.h"
#include "welcome-privacy-history/ui/on_screen_watcher.h"
#include "welcome-privacy-history/ui/welcome_view.h"

namespace mirl {

using platform::dispatch::MainQueue;

namespace {

// The window manager's title bar and borders, unknown until the window is
// framed: room left for them so the title bar never starts above the
// screen (a scaled screen of 1600 × 1000 pixels at 200 % has 800 × 500
// points).
constexpr QSize frameAllowance(16, 48);

QSize roomOnScreen() {
    // With no screen there is nothing to fit into, so the limit is Qt's largest widget size and
    // the wanted sizes pass unchanged.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return screen->availableGeometry().size() - frameAllowance;
}

}  // namespace

InitialWindowController::Dependencies InitialWindowController::Dependencies::standard() {
    return {Animator::standard(), AccessibilitySettings::standard(),
            WelcomeModel::Environment::standard()};
}

InitialWindowController::InitialWindowController(PlayerCore& player, PrivacyLaunchCoordinator& gate,
                                                 AppDelegateServices& services,
                                                 Dependencies dependencies)
    : player_(player),
      gate_(gate),
      model_(std::make_shared<WelcomeModel>(services, std::move(dependencies.modelEnvironment))) {
    MainQueue::assertMainThread("InitialWindowController");
    // The controller lives exactly as long as its player.
    window_ = std::make_unique<InitialWindowContentView>([this] { return &player_; });
    window_->setWindowTitle("MirlPlay");
    const QSize room = roomOnScreen();
    // With 800 × 500 points available the room is 784 × 452: the minimum becomes 760 × 452 and the
    // starting size 784 × 452.
    window_->setMinimumSize(QSize(760, 480).boundedTo(room));
    window_->resize(QSize(840, 520).boundedTo(room));
    // A weak reference, so the window's callback does not keep the model alive.
    window_->onDragStateChanged = [weak = std::weak_ptr<WelcomeModel>(model_)](bool over) {
        if (const auto model = weak.lock()) model->setDragOver(over);
    };
    auto* fill = new QVBoxLayout(window_.get());
    fill->setContentsMargins(0, 0, 0, 0);
    view_ = new WelcomeView({model_, dependencies.animator, dependencies.accessibility}, gate_,
                            window_.get());
    view_->setMinimumSize(window_->minimumSize());
    fill->addWidget(view_);
    onScreen_ = std::make_unique<OnScreenWatcher>(
        *window_, [this](bool onScreen) { view_->setAnimationsPaused(!onScreen); });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Moving a window that is not shown yet places its frame.
        const QRect available = screen->availableGeometry();
        QRect frame(QPoint(), window_->size() + frameAllowance);
        frame.moveCenter(available.center());
        // A frame taller than the available area would be centred with its top above it; the title
        // bar has to stay reachable.
        frame.moveTop(std::max(frame.top(), available.top()));
        window_->move(frame.topLeft());
    }
    animationsObservation_ =
        Preference::observe(Preference::Key::disableAnimations, [this](const auto&) {
            // The update waits for a later turn of the main queue and is skipped if the model is
            // gone by then.
            MainQueue::post([weak = std::weak_ptr<WelcomeModel>(model_), this] {
                if (weak.lock()) accessibilityChanged();
            });
        });
    loaded_ = true;
}

// Defined here, where the types the header only forward declares are complete. Members go in
// reverse order, so the watcher goes before the window it filters, and the window takes its child
// view along.
InitialWindowController::~InitialWindowController() = default;

QWidget& InitialWindowController::window() const { return *window_; }

void InitialWindowController::showWindow() {
    MainQueue::assertMainThread("InitialWindowController::showWindow");
    window_->show();
    window_->raise();
    window_->activateWindow();
    model_->refresh();
    if (gate_.phase() == PrivacyLaunchCoordinator::Phase::completed) return;
    // Only a pending gate is moved on; a window shown again during the onboarding leaves the phase
    // alone.
    if (gate_.phase() == PrivacyLaunchCoordinator::Phase::pending) gate_.beginPresentation();
    if (!model_->showPrivacyOnboarding()) {
        model_->setShowPrivacyOnboarding(true);
    } else {
        // Shown again after being closed: the sheet comes back with it.
        view_->syncOnboardingSheet();
    }
}

void InitialWindowController::close() {
    MainQueue::assertMainThread("InitialWindowController::close");
    // Hidden, not destroyed: the next showWindow() reuses the same window, view and model.
    window_->hide();
}

void InitialWindowController::reloadData() { model_->refresh(); }

void InitialWindowController::loadLastPlaybackInfo() { model_->refresh(); }

void InitialWindowController::accessibilityChanged() { view_->accessibilityChanged(); }

}  // namespace mirl
