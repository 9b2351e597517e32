#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

class PlayerCore;

// The Help menu's debug dump: the state of every player as a text file the
// user can attach to a report. Only a fixed set of fields is listed (the
// player's identity, state, current file and URL, times, playback
// settings, tracks, caches and window), credentials in URLs and every
// header value are replaced by "<redacted>", and the listing is bounded
// (DebugListing's limits per player, maxFileBytes for the file). Main
// thread.
class DebugDump final {
  public:
    // What the user is told afterwards.
    struct Outcome {
        bool failed = false;
        std::string title;  // "Complete" or "Error"
        std::string informativeText;
        std::filesystem::path path;
    };

    static constexpr std::size_t maxFileBytes = 4 * 1024 * 1024;

    // `now` gives the seconds since 2001-01-01 00:00:00 UTC.
    explicit DebugDump(std::function<double()> now = secondsSinceReferenceDate);

    // Writes the listing of each player, in the order given, followed by
    // two line feeds, into "mirl-debug-dump-<T>.txt" in the folder (made
    // when missing). The file is the user's alone (mode 0600); a link in
    // its place is not followed. Each dump gets a name of its own, even when
    // the clock has not moved since the last one.
    Outcome write(const std::filesystem::path& folder, const std::vector<PlayerCore*>& players);

    // "mirl-debug-dump-" + the shortest fixed-point text that reads back as
    // the same number ("819000000.0", "819000000.125") + ".txt".
    static std::string fileName(double seconds);
    static std::string listing(PlayerCore& player);
    // The URL text without user name and password, and with the values of
    // query items that carry credentials ("token", "key", "sig" …)
    // replaced.
    static std::string redactedURL(const std::string& url);
    static double secondsSinceReferenceDate();

  private:
    std::function<double()> now_;
    std::optional<double> lastTime_;
};

}  // namespace mirl
