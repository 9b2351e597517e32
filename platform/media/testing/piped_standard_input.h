#pragma once
// Puts a pipe on the test process's standard input, fed from a file by a
// `cat` of its own, as `cat FILE | MirlPlay -` does; or the file itself, as
// `MirlPlay - < FILE` does; or a terminal (the file is not used), as a
// `MirlPlay -` typed in one has. The next reader of "stdin:-" reads it from its
// start. The destructor puts the old standard input back and ends the
// writer (it may still be waiting for the pipe to drain).
#include <string>

namespace mirl::platform::media::testing {

class PipedStandardInput {
  public:
    enum class Kind { pipe, redirectedFile, terminal };
    explicit PipedStandardInput(const std::string& file, Kind kind = Kind::pipe);
    ~PipedStandardInput();
    PipedStandardInput(const PipedStandardInput&) = delete;
    PipedStandardInput& operator=(const PipedStandardInput&) = delete;

  private:
    int savedInput_ = -1;
    int writer_ = -1;
    int terminal_ = -1;
};

}  // namespace mirl::platform::media::testing
