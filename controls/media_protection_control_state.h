#pragma once

namespace mirl {

// What the protect / restore control of the bar shows and does.
class MediaProtectionControlState {
  public:
    enum class Kind { encrypting, restoring, unavailable, encrypt, restore };

    static MediaProtectionControlState encrypting(double progress) {
        return {Kind::encrypting, progress};
    }
    static MediaProtectionControlState restoring(double progress) {
        return {Kind::restoring, progress};
    }
    static MediaProtectionControlState unavailable() { return {Kind::unavailable, 0}; }
    static MediaProtectionControlState encrypt() { return {Kind::encrypt, 0}; }
    static MediaProtectionControlState restore() { return {Kind::restore, 0}; }

    Kind kind() const { return kind_; }
    // The fraction done; 0 for the cases that carry none.
    double progress() const { return progress_; }
    // A protect or restore job is running.
    bool isBusy() const { return kind_ == Kind::encrypting || kind_ == Kind::restoring; }
    // The control starts a job when clicked.
    bool isEnabled() const { return kind_ == Kind::encrypt || kind_ == Kind::restore; }

    bool operator==(const MediaProtectionControlState&) const = default;

  private:
    MediaProtectionControlState(Kind kind, double progress) : kind_(kind), progress_(progress) {}

    Kind kind_;
    double progress_;
};

}  // namespace mirl
