#pragma once
// The number of fractional digits every window's time display shows. It is
// read from the preference once per process; afterwards only the time
// label's own precision menu changes it (and then asks each player to
// refresh its UI timer). Main thread.

namespace mirl {

class DurationDisplayPrecision {
  public:
    static int value();
    static void set(int digits);
    // Forgets the value so the next read takes the preference again.
    static void resetForTesting();
};

}  // namespace mirl
