#include "cli/password.h"

#include <string.h>

#include <algorithm>

namespace mirl::cli {

namespace {

// Large enough that a typed password never outgrows its first block.
constexpr std::size_t initialCapacity = 256;

void wipeBytes(std::vector<char>& bytes) {
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

}  // namespace

Password& Password::operator=(Password&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

void Password::reserve(std::size_t capacity) {
    if (capacity <= bytes_.capacity()) return;
    std::vector<char> larger;
    larger.reserve(std::max({capacity, 2 * bytes_.capacity(), initialCapacity}));
    larger.assign(bytes_.begin(), bytes_.end());
    wipeBytes(bytes_);
    bytes_.swap(larger);
}

void Password::append(char c) {
    reserve(bytes_.size() + 1);
    bytes_.push_back(c);
}

void Password::append(std::string_view text) {
    reserve(bytes_.size() + text.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void Password::removeLast() {
    if (bytes_.empty()) return;
    ::explicit_bzero(&bytes_.back(), 1);
    bytes_.pop_back();
}

void Password::wipe() { wipeBytes(bytes_); }

}  // namespace mirl::cli
