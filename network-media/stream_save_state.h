#pragma once

namespace mirl {

// Why the playing media cannot be saved as a stream.
enum class StreamSaveUnavailableReason { notNetworkMedia, adaptiveStream, noMediaLoaded };

// What the save control of the bar shows: unavailable (with the reason), a
// save running (with its fraction done), or ready to start one.
class StreamSaveState {
  public:
    enum class Kind { unavailable, saving, ready };

    static StreamSaveState unavailable(StreamSaveUnavailableReason reason) {
        return {Kind::unavailable, reason, 0};
    }
    static StreamSaveState saving(double progress) {
        return {Kind::saving, StreamSaveUnavailableReason::noMediaLoaded, progress};
    }
    static StreamSaveState ready() {
        return {Kind::ready, StreamSaveUnavailableReason::noMediaLoaded, 0};
    }

    Kind kind() const { return kind_; }
    // Meaningful for unavailable only.
    StreamSaveUnavailableReason reason() const { return reason_; }
    // Meaningful for saving only.
    double progress() const { return progress_; }

    bool operator==(const StreamSaveState& other) const {
        if (kind_ != other.kind_) return false;
        if (kind_ == Kind::unavailable) return reason_ == other.reason_;
        if (kind_ == Kind::saving) return progress_ == other.progress_;
        return true;
    }

  private:
    StreamSaveState(Kind kind, StreamSaveUnavailableReason reason, double progress)
        : kind_(kind), reason_(reason), progress_(progress) {}

    Kind kind_;
    StreamSaveUnavailableReason reason_;
    double progress_;
};

}  // namespace mirl
