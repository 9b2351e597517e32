#pragma once
// A private PulseAudio server with two null sinks, "first" ("First") and
// "second" ("Second"), for the tests of device listing and choice. While
// it runs, PULSE_SERVER points at it.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace mirl::platform::media::testing {

class SoundServer {
  public:
    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    static bool isInstalled();
    // False when the server did not answer within five seconds.
    bool start();

    // Sink name -> the number of playback streams on it.
    std::map<std::string, int> streamsBySink() const;
    // Waits until exactly one stream plays, on that sink.
    bool playsOnlyOn(const std::string& sink) const;
    void setDefaultSink(const std::string& sink) const;

  private:
    std::string folder_;
    std::optional<std::string> savedServer_;
    bool replacedServer_ = false;
    pid_t pid_ = 0;
};

}  // namespace mirl::platform::media::testing
