#pragma once
// Reads and parses a subtitle file away from the main thread. A slow disk or
// a hung mount must not freeze the player, so the read runs on a worker and
// is given up after a timeout; the completion runs on the main queue, and
// only for the newest read that was neither cancelled nor outlived by the
// reader.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/clock.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

class SubtitleFileReader {
  public:
    using Duration = platform::dispatch::Clock::Duration;
    // The cues (delay applied), or why the file gave none.
    using Completion = std::function<void(std::vector<SubtitleSupport::Cue> cues,
                                          std::optional<SubtitleFileError> error)>;
    // The encoding is empty to find it from the bytes.
    using ReadFunction = std::function<SubtitleSupport::LoadedSubtitles(
        const std::string& path, double delay, const std::string& encoding)>;

    static constexpr Duration kDefaultTimeout = std::chrono::seconds(10);

    static SubtitleSupport::LoadedSubtitles readInEncoding(const std::string& path, double delay,
                                                           const std::string& encoding) {
        return SubtitleSupport::loadSubtitleFile(path, delay, encoding);
    }

    // `read` is what runs on the worker; tests hand their own.
    explicit SubtitleFileReader(Duration timeout = kDefaultTimeout,
                                ReadFunction read = readInEncoding);
    ~SubtitleFileReader();
    SubtitleFileReader(const SubtitleFileReader&) = delete;
    SubtitleFileReader& operator=(const SubtitleFileReader&) = delete;

    // Starts reading `path`; a read still running is abandoned. Main thread.
    void read(const std::string& path, double delay, Completion done,
              const std::string& encoding = {});
    // Abandons the running read, if any: its completion never runs.
    void cancel();
    bool isReading() const;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace mirl
