#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace mirl::platform::files {

// Writes a file that grows at its end back to the disk while it grows, a
// few megabytes at a time, on a thread of its own: the writer never waits
// for the disk, and the flush before the file is named has only the last
// few megabytes left instead of the whole file. Only a head start: the
// flush still guarantees the bytes (no write error is taken up here), and a
// file system that cannot do this loses nothing.
class WriteBehind {
  public:
    // `descriptor` stays open for as long as this object lives.
    explicit WriteBehind(int descriptor);
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // `bytes` more were written at the end of the file.
    void appended(std::uint64_t bytes);

  private:
    void writeBack();

    int descriptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace mirl::platform::files
