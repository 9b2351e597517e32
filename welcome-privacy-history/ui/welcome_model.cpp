/*
 * Holds the state that the views read and turns their actions into calls on the application
 * delegate's services. Each setter drops a value equal to the stored one, so the observers hear of
 * real changes only. Privacy mode is kept as a copy, taken at construction and renewed by
 * refresh() or setPrivacy(); a preference changed elsewhere stays unseen until then.
 */
#include "welcome-privacy-history/ui/welcome_model.h"

#include <vector>

#include "foundation/info_dictionary.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/ui/app_delegate_services.h"

namespace mirl {

WelcomeModel::Environment WelcomeModel::Environment::standard() {
    return {
        .incognitoMode = [] { return Preference::boolValue(Preference::Key::incognitoMode); },
        .playerForOpenWeb = []() -> PlayerCore& {
            return PlayerCore::activeOrNewForMenuAction(false);
        },
        .shortVersion = InfoDictionary::shared().version().first,
    };
}

// privacyOn_ is read through environment_, not through the moved-from parameter, so environment_
// must stay declared before it in the class.
WelcomeModel::WelcomeModel(AppDelegateServices& services, Environment environment)
    : services_(services),
      environment_(std::move(environment)),
      privacyOn_(environment_.incognitoMode()) {}

void WelcomeModel::setShowPrivacyOnboarding(bool shown) {
    if (shown == showPrivacyOnboarding_) return;
    showPrivacyOnboarding_ = shown;
    changed();
}

void WelcomeModel::setDragOver(bool over) {
    if (over == isDragOver_) return;
    isDragOver_ = over;
    changed();
}

void WelcomeModel::setPrivacyOn(bool on) {
    if (on == privacyOn_) return;
    privacyOn_ = on;
    changed();
}

WelcomeModel::ObserverId WelcomeModel::addObserver(std::function<void()> observer) {
    const ObserverId id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void WelcomeModel::removeObserver(ObserverId id) { observers_.erase(id); }

// The ids are copied first and each is looked up again before its call, so one removed during the
// round is skipped. One added during the round waits for the next change.
void WelcomeModel::changed() {
    // An observer may remove itself (or another) while being told.
    std::vector<ObserverId> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    for (const ObserverId id : ids) {
        const auto found = observers_.find(id);
        if (found != observers_.end()) found->second();
    }
}

void WelcomeModel::refresh() {
    platform::dispatch::MainQueue::assertMainThread("WelcomeModel::refresh");
    setPrivacyOn(environment_.incognitoMode());
}

void WelcomeModel::openFile() { services_.openFile(); }

void WelcomeModel::openURL() { services_.openURL(false); }

void WelcomeModel::openWeb() {
    services_.openWebBrowser(webStartPage, environment_.playerForOpenWeb());
}

void WelcomeModel::openPrivacyCenter() { services_.showPrivacyCenter(); }

void WelcomeModel::showPreferences() { services_.showPreferences(); }

// The services are told first, so observers called by setPrivacyOn() run after the switch was
// requested.
void WelcomeModel::setPrivacy(bool on) {
    services_.setPrivacyMode(on);
    setPrivacyOn(on);
}

}  // namespace mirl
