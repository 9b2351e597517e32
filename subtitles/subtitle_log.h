#pragma once
// The log of one subtitle component ("subtitle", "fgroup", "fmatcherN"):
// messages are built only when the logger will write them.
#include <string>
#include <utility>

#include "foundation/logger.h"

namespace mirl {

class SubtitleLog {
  public:
    explicit SubtitleLog(const std::string& subsystemName)
        : subsystem_(Logger::makeSubsystem(subsystemName)) {}

    template <class Producer>
    void log(Producer&& message, Logger::Level level) const {
        Logger::log(std::forward<Producer>(message), level, subsystem_);
    }
    template <class Producer>
    void verbose(Producer&& message) const {
        log(std::forward<Producer>(message), Logger::Level::verbose);
    }
    template <class Producer>
    void debug(Producer&& message) const {
        log(std::forward<Producer>(message), Logger::Level::debug);
    }
    template <class Producer>
    void warning(Producer&& message) const {
        log(std::forward<Producer>(message), Logger::Level::warning);
    }
    template <class Producer>
    void error(Producer&& message) const {
        log(std::forward<Producer>(message), Logger::Level::error);
    }

    const Logger::Subsystem& subsystem() const { return subsystem_; }

    // The log text for a file path or a URL: never its path or query.
    static std::string safeURL(const std::string& pathOrURL);

  private:
    Logger::Subsystem subsystem_;
};

}  // namespace mirl
