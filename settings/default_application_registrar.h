#pragma once

#include <functional>
#include <set>
#include <string>

namespace mirl {

// Makes the application the desktop's default handler of the video and
// audio types it plays: every MIME type the shared MIME database knows for
// each playable extension gets `xdg-mime default <desktop file> <type>`.
class DefaultApplicationRegistrar {
  public:
    struct Result {
        int successes = 0;
        int failures = 0;
    };
    // Runs one command line; true when it exited with status 0.
    using Runner =
        std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;

    static constexpr const char* desktopFileName = "mirlplay.desktop";

    // The MIME types of the video extensions, the audio ones, or both; each
    // once.
    static std::set<std::string> mimeTypes(bool video, bool audio);
    // Registers each type; failures are logged and counted.
    static Result setAsDefault(const std::set<std::string>& types, const Runner& run);
    // Runs the program and waits for it.
    static bool runProcess(const std::string& program, const std::vector<std::string>& arguments);
};

}  // namespace mirl
