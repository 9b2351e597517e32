#pragma once

#include <functional>

namespace mirl {

// The application-wide commands windows below the application shell may
// give: the privacy switch, the shared windows, the open dialogs and quit.
// The shell installs them at launch; a command not installed (in tests, or
// in a program without the shell) is logged and does nothing. Main thread.
class ApplicationCommands {
  public:
    struct Commands {
        // The one place privacy mode is switched: the setting, every
        // player, and the scrub of earlier traces when switched on.
        std::function<void(bool enabled)> setPrivacyMode;
        // Forgets the last played file and position and the recent files.
        std::function<void()> clearPlaybackIdentityMetadata;
        std::function<void()> clearRecentDocuments;
        std::function<void()> showPreferences;
        std::function<void()> showPrivacyCenter;
        std::function<void()> showHistoryWindow;
        std::function<void()> showWelcomeWindow;
        std::function<void()> openFile;
        std::function<void(bool alternative)> openURL;
        // The quit sequence.
        std::function<void()> terminate;
    };

    ApplicationCommands() = delete;

    static void install(Commands commands);
    static void uninstall();

    static void setPrivacyMode(bool enabled);
    static void clearPlaybackIdentityMetadata();
    static void clearRecentDocuments();
    static void showPreferences();
    static void showPrivacyCenter();
    static void showHistoryWindow();
    static void showWelcomeWindow();
    static void openFile();
    static void openURL(bool alternative);
    static void terminate();
};

}  // namespace mirl
