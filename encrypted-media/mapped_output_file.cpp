/*
 * Hands out bounds-checked spans of a shared file mapping and controls which of its pages this
 * process holds. The constructor maps the full length or leaves data_ null, and the other methods
 * start from that state. prepare() builds on range() and then asks the kernel to populate the
 * pages, while releaseBefore() works upwards from released_.
 */
#include "encrypted-media/mapped_output_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace mirl::EncryptedMediaFormat {

namespace {

std::uint64_t pageSize() {
    static const auto size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

MappedOutputFile::MappedOutputFile(int fileDescriptor, std::uint64_t length) {
    if (length == 0 || length > std::numeric_limits<std::size_t>::max()) return;
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | PROT_WRITE,
                          MAP_SHARED, fileDescriptor, 0);
    if (mapped == MAP_FAILED) return;
    data_ = static_cast<std::uint8_t*>(mapped);
    length_ = length;
}

MappedOutputFile::~MappedOutputFile() { unmap(); }

void MappedOutputFile::unmap() {
    if (data_) ::munmap(data_, static_cast<std::size_t>(length_));
    data_ = nullptr;
    length_ = 0;
}

std::span<std::uint8_t> MappedOutputFile::range(std::uint64_t offset, std::size_t length) const {
    // Subtracting from length_ after the offset check cannot wrap. Adding could: offset 1 plus the
    // largest size_t gives 0.
    if (!data_ || offset > length_ || length > length_ - offset) return {};
    return {data_ + offset, length};
}

std::span<std::uint8_t> MappedOutputFile::prepare(std::uint64_t offset, std::size_t length) const {
    const auto bytes = range(offset, length);
    if (bytes.empty()) return bytes;
    const std::uint64_t page = pageSize();
    // madvise needs a page-aligned start. With 4096-byte pages, offset 4090 and length 12 give
    // first 0 and end 8192.
    const std::uint64_t first = offset / page * page;
    const std::uint64_t end = std::min(length_, (offset + length + page - 1) / page * page);
    if (::madvise(data_ + first, static_cast<std::size_t>(end - first), MADV_POPULATE_WRITE) != 0)
        return {};
    return bytes;
}

void MappedOutputFile::releaseBefore(std::uint64_t offset) {
    if (!data_) return;
    const std::uint64_t page = pageSize();
    // Rounds down, so the page holding offset itself stays: 10000 gives 8192.
    const std::uint64_t end = std::min(offset, length_) / page * page;
    if (end <= released_) return;
    ::madvise(data_ + released_, static_cast<std::size_t>(end - released_), MADV_DONTNEED);
    released_ = end;
}

bool MappedOutputFile::isPageFailure(const std::system_error& error) {
    return error.code().category() == std::generic_category() && error.code().value() == EFAULT;
}

}  // namespace mirl::EncryptedMediaFormat
