#include "network-media/plain_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mirl {

namespace {
// finish() flushes the file before naming it; writing back every few
// megabytes as they arrive keeps that flush from waiting for the whole
// download at once.
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;
}  // namespace

PlainFileSink::PlainFileSink(const std::filesystem::path& destination, bool overwrite)
    : file_(destination, 0644), overwrite_(overwrite) {}

void PlainFileSink::append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.descriptor(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            throw std::system_error(written < 0 ? errno : ENOSPC, std::generic_category(), "write");
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        written_ += static_cast<std::uint64_t>(written);
    }
    if (written_ - writebackStart_ >= kWritebackStep) startWriteback();
}

void PlainFileSink::startWriteback() {
    // Only a head start for the final flush, which still guarantees the
    // bytes: a file system that cannot do this loses nothing.
    (void)::sync_file_range(file_.descriptor(), static_cast<off64_t>(writebackStart_),
                            static_cast<off64_t>(written_ - writebackStart_),
                            SYNC_FILE_RANGE_WRITE);
    writebackStart_ = written_;
}

void PlainFileSink::finish() {
    file_.commit(overwrite_ ? platform::files::CommitMode::replacing
                            : platform::files::CommitMode::exclusive);
}

void PlainFileSink::cancel() noexcept { file_.discard(); }

}  // namespace mirl
