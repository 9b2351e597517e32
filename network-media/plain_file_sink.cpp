/*
 * Loops over write() until a whole span is stored, then commits or discards the pending file.
 */
#include "network-media/plain_file_sink.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mirl {

// writeBehind_ takes its descriptor from file_, so file_ must stay declared before it.
PlainFileSink::PlainFileSink(const std::filesystem::path& destination, bool overwrite)
    : file_(destination, 0644), writeBehind_(file_.descriptor()), overwrite_(overwrite) {}

void PlainFileSink::append(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file_.descriptor(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so it is reported as ENOSPC instead of being retried.
        if (written <= 0) {
            throw std::system_error(written < 0 ? errno : ENOSPC, std::generic_category(), "write");
        }
        // write() may take fewer bytes than asked; the rest goes round again.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        writeBehind_.appended(static_cast<std::uint64_t>(written));
    }
}

void PlainFileSink::finish() {
    file_.commit(overwrite_ ? platform::files::CommitMode::replacing
                            : platform::files::CommitMode::exclusive);
}

void PlainFileSink::cancel() noexcept { file_.discard(); }

}  // namespace mirl
