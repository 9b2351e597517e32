#include "welcome-privacy-history/ui/initial_window_controller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"
#include "welcome-privacy-history/ui/initial_window_content_view.h"
#include "welcome-privacy-history/ui/on_screen_watcher.h"
#include "welcome-privacy-history/ui/welcome_view.h"

namespace mirl {

using platform::dispatch::MainQueue;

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
    window_->setMinimumSize(760, 480);
    window_->resize(840, 520);
    window_->onDragStateChanged = [weak = std::weak_ptr<WelcomeModel>(model_)](bool over) {
        if (const auto model = weak.lock()) model->setDragOver(over);
    };
    auto* fill = new QVBoxLayout(window_.get());
    fill->setContentsMargins(0, 0, 0, 0);
    view_ = new WelcomeView({model_, dependencies.animator, dependencies.accessibility}, gate_,
                            window_.get());
    fill->addWidget(view_);
    onScreen_ = std::make_unique<OnScreenWatcher>(
        *window_, [this](bool onScreen) { view_->setAnimationsPaused(!onScreen); });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    animationsObservation_ =
        Preference::observe(Preference::Key::disableAnimations, [this](const auto&) {
            MainQueue::post([weak = std::weak_ptr<WelcomeModel>(model_), this] {
                if (weak.lock()) accessibilityChanged();
            });
        });
    loaded_ = true;
}

InitialWindowController::~InitialWindowController() = default;

QWidget& InitialWindowController::window() const { return *window_; }

void InitialWindowController::showWindow() {
    MainQueue::assertMainThread("InitialWindowController::showWindow");
    window_->show();
    window_->raise();
    window_->activateWindow();
    model_->refresh();
    if (gate_.phase() == PrivacyLaunchCoordinator::Phase::completed) return;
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
    window_->hide();
}

void InitialWindowController::reloadData() { model_->refresh(); }

void InitialWindowController::loadLastPlaybackInfo() { model_->refresh(); }

void InitialWindowController::accessibilityChanged() { view_->accessibilityChanged(); }

}  // namespace mirl
