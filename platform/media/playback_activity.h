#pragma once
#include <chrono>
#include <functional>

namespace mirl::platform::media {

// Whether some playback is starting, seeking or falling behind its clock:
// the moments when a late picture shows. Background decoding (previews)
// gives way to them.
class PlaybackActivity {
  public:
    // One pipeline's share: counts while set, at most once.
    class Mark {
      public:
        Mark() = default;
        ~Mark() { set(false); }
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        // Thread-safe; setting it to what it is does nothing.
        void set(bool settling);

      private:
        bool settling_ = false;
    };

    static bool isSettling();
    // Returns once no playback is starting or seeking, `limit` has passed
    // (a stuck start must not hold background work back for good), or
    // `aborted` says so; it is asked every few milliseconds.
    static void waitUntilSettled(std::chrono::milliseconds limit,
                                 const std::function<bool()>& aborted);
};

}  // namespace mirl::platform::media
