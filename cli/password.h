#pragma once

#include <string_view>
#include <vector>

namespace mirl::cli {

// A password held in memory for as long as a command needs it. Its bytes
// live in one heap block that is wiped when released and before it is ever
// replaced by a larger one, and a move hands that block over, so no copy of
// the password is left behind anywhere. Not copyable.
class Password {
  public:
    Password() = default;
    Password(Password&& other) noexcept = default;
    Password& operator=(Password&& other) noexcept;
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;
    ~Password() { wipe(); }

    void append(char c);
    void append(std::string_view text);
    // Drops the last byte (a line terminator, say), wiping it.
    void removeLast();
    std::string_view text() const { return {bytes_.data(), bytes_.size()}; }
    bool empty() const { return bytes_.empty(); }
    // Overwrites the bytes and leaves the password empty.
    void wipe();

    friend bool operator==(const Password& a, const Password& b) { return a.text() == b.text(); }

  private:
    void reserve(std::size_t capacity);

    std::vector<char> bytes_;
};

}  // namespace mirl::cli
