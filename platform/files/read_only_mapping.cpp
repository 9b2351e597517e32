/*
 * Maps a page-aligned stretch of a file for as long as the object lives, refusing unusable ranges
 * before the kernel is asked.
 */
#include "platform/files/read_only_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <system_error>

namespace mirl::platform::files {

ReadOnlyMapping::ReadOnlyMapping(int fileDescriptor, std::uint64_t offset, std::uint64_t length)
    : address_(nullptr), length_(static_cast<std::size_t>(length)) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // Tests the 64-bit argument, because length_ is already narrowed: with a 32-bit size_t, 2^32 +
    // 1 would have become 1. With 4096-byte pages, offset 8192 passes and 5000 does not.
    if (length == 0 || length > std::numeric_limits<std::size_t>::max() || offset > largest ||
        offset % static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) != 0)
        throw std::system_error(EINVAL, std::generic_category(), "mmap");
    void* const address =
        ::mmap(nullptr, length_, PROT_READ, MAP_SHARED, fileDescriptor, static_cast<off_t>(offset));
    // A constructor that throws runs no destructor, so munmap never sees a failed mapping.
    if (address == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
    address_ = static_cast<const std::uint8_t*>(address);
}

ReadOnlyMapping::~ReadOnlyMapping() { ::munmap(const_cast<std::uint8_t*>(address_), length_); }

}  // namespace mirl::platform::files
