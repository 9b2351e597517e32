#include "encrypted-media/mapped_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace mirl {

namespace {

std::uint64_t pageSize() { return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

MappedInput::MappedInput(int fileDescriptor, std::uint64_t length, std::uint64_t chunkSize,
                         std::uint64_t chunksPerWindow)
    : fileDescriptor_(fileDescriptor),
      length_(length),
      chunkSize_(chunkSize),
      chunksPerWindow_(chunksPerWindow) {
    if (length == 0 || chunkSize == 0 || chunksPerWindow == 0)
        throw std::system_error(EINVAL, std::generic_category(), "mmap");
    // The first window now: a file that cannot be mapped fails here, before
    // any chunk is read, and is then read the ordinary way.
    window(0);
}

MappedInput::Chunk MappedInput::chunk(std::uint64_t index) {
    const std::uint64_t windowIndex = index / chunksPerWindow_;
    auto mapping = window(windowIndex);
    const std::uint64_t start = index * chunkSize_;
    const std::uint64_t mappedFrom = windowStart(windowIndex);
    const std::size_t length = static_cast<std::size_t>(std::min(chunkSize_, length_ - start));
    return {mapping->bytes().subspan(static_cast<std::size_t>(start - mappedFrom), length),
            std::move(mapping)};
}

// A window starts at its first chunk, moved back to a page boundary.
std::uint64_t MappedInput::windowStart(std::uint64_t index) const {
    return index * chunksPerWindow_ * chunkSize_ / pageSize() * pageSize();
}

std::shared_ptr<const platform::files::ReadOnlyMapping> MappedInput::window(std::uint64_t index) {
    std::lock_guard lock(mutex_);
    Slot& slot = slots_[index % 2];
    if (slot.index != index) {
        const std::uint64_t from = windowStart(index);
        const std::uint64_t to = std::min(length_, (index + 1) * chunksPerWindow_ * chunkSize_);
        slot.mapping = std::make_shared<const platform::files::ReadOnlyMapping>(fileDescriptor_,
                                                                                from, to - from);
        slot.index = index;
    }
    return slot.mapping;
}

}  // namespace mirl
