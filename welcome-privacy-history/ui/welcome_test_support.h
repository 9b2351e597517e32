#pragma once

// Fakes shared by the window tests of welcome, privacy and history: an
// application delegate that records what it is asked, and an animator
// whose animations the test drives by hand.

#include <QApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "welcome-privacy-history/ui/animator.h"
#include "welcome-privacy-history/ui/app_delegate_services.h"

namespace mirl::testing {

// One Qt application for the whole test program, offscreen. Never
// destroyed: at exit it would go after statics its widgets still use.
inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "welcome-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

class RecordingAppDelegate final : public AppDelegateServices {
  public:
    std::vector<std::string> calls;
    // What setPrivacyMode answers when privacy is switched on.
    std::function<std::optional<CleanupTask>()> cleanupTask = [] { return std::nullopt; };
    int recents = 0;
    PlayerCore* webPlayer = nullptr;

    void showPrivacyCenter() override { calls.push_back("privacy center"); }
    void showPreferences() override { calls.push_back("preferences"); }
    void showHistoryWindow() override { calls.push_back("history"); }
    void openFile() override { calls.push_back("open file"); }
    void openURL(bool alternative) override {
        calls.push_back(alternative ? "open url alternative" : "open url");
    }
    void openWebBrowser(const std::string& url, PlayerCore& player) override {
        calls.push_back("web " + url);
        webPlayer = &player;
    }
    std::optional<CleanupTask> setPrivacyMode(bool on) override {
        calls.push_back(on ? "privacy on" : "privacy off");
        return on ? cleanupTask() : std::nullopt;
    }
    void clearPlaybackIdentityMetadata() override { calls.push_back("clear identity"); }
    void clearRecentDocuments() override {
        calls.push_back("clear recents");
        recents = 0;
    }
    int recentDocumentCount() const override { return recents; }
};

// Records every animation; nothing moves until the test says so.
class ManualAnimator final : public Animator {
  public:
    struct Run {
        Change change;
        std::function<void(double)> apply;
        bool live = true;
        bool paused = false;
    };
    std::vector<std::shared_ptr<Run>> runs;

    std::unique_ptr<Running> run(const Change& change, std::function<void(double)> apply) override {
        auto run = std::make_shared<Run>(Run{change, std::move(apply)});
        run->apply(change.from);
        runs.push_back(run);
        return std::make_unique<Handle>(run);
    }
    int liveLoops() const {
        int count = 0;
        for (const auto& run : runs) count += run->live && run->change.repeatsForever;
        return count;
    }
    int pausedLoops() const {
        int count = 0;
        for (const auto& run : runs)
            count += run->live && run->paused && run->change.repeatsForever;
        return count;
    }
    // Moves every live endless animation that is not paused to the fraction
    // of its way.
    void advanceLoops(double fraction) {
        for (const auto& run : runs) {
            if (run->live && !run->paused && run->change.repeatsForever) {
                run->apply(run->change.from + fraction * (run->change.to - run->change.from));
            }
        }
    }
    // Ends every live one-shot change at its target.
    void finishChanges() {
        for (const auto& run : runs) {
            if (run->live && !run->change.repeatsForever) run->apply(run->change.to);
        }
    }

  private:
    struct Handle final : Running {
        explicit Handle(std::shared_ptr<Run> run) : run(std::move(run)) {}
        ~Handle() override { run->live = false; }
        void setPaused(bool paused) override { run->paused = paused; }
        std::shared_ptr<Run> run;
    };
};

}  // namespace mirl::testing
