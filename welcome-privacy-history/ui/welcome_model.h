#pragma once

// The state the welcome window shows and the actions its views trigger:
// privacy mode (as last read or set here), whether the onboarding sheet is
// up, and whether an acceptable drag is over the window. A change of any of
// them calls the observers. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace mirl {

class AppDelegateServices;
class PlayerCore;

class WelcomeModel {
  public:
    struct Environment {
        std::function<bool()> incognitoMode;
        // The player Open Web hands the browser.
        std::function<PlayerCore&()> playerForOpenWeb;
        std::string shortVersion;
        // Reads the preference, the registry and the build.
        static Environment standard();
    };
    // Where Open Web starts.
    static constexpr const char* webStartPage = "https://duckduckgo.com/";

    WelcomeModel(AppDelegateServices& services, Environment environment);

    bool privacyOn() const { return privacyOn_; }
    bool showPrivacyOnboarding() const { return showPrivacyOnboarding_; }
    void setShowPrivacyOnboarding(bool shown);
    bool isDragOver() const { return isDragOver_; }
    void setDragOver(bool over);
    // "v" and the short version.
    std::string versionString() const { return "v" + environment_.shortVersion; }

    using ObserverId = std::uint64_t;
    ObserverId addObserver(std::function<void()> observer);
    void removeObserver(ObserverId id);

    // Re-reads privacy mode; nothing else.
    void refresh();
    void openFile();
    void openURL();
    void openWeb();
    void openPrivacyCenter();
    void showPreferences();
    // Switches privacy mode for the whole application; the badge follows
    // at once.
    void setPrivacy(bool on);

  private:
    void setPrivacyOn(bool on);
    void changed();

    AppDelegateServices& services_;
    Environment environment_;
    bool privacyOn_;
    bool showPrivacyOnboarding_ = false;
    bool isDragOver_ = false;
    ObserverId nextObserver_ = 1;
    std::map<ObserverId, std::function<void()>> observers_;
};

}  // namespace mirl
