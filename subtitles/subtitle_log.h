#pragma once
// The log of one subtitle component ("subtitle", "fgroup", "fmatcherN",
// "live-caption"): messages are built only when the logger will write them.
#include <functional>
#include <string>

namespace mirl {

class SubtitleLog {
  public:
    explicit SubtitleLog(const std::string& subsystemName);

    void verbose(const std::function<std::string()>& message) const;
    void debug(const std::function<std::string()>& message) const;
    void warning(const std::function<std::string()>& message) const;
    void error(const std::function<std::string()>& message) const;

  private:
    std::string name_;
};

}  // namespace mirl
