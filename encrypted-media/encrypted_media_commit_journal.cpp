/*
 * Keeps a small file on disk for each commit in progress, so that a later run can finish or undo
 * one that was interrupted. begin() writes the entry under a partial name, locks it and renames
 * it; the returned Held owns the descriptor, and with it the lock that marks the commit as alive.
 * Recovery tries that lock on each entry, skips those still held, and settles the rest by
 * comparing the files on disk with the recorded snapshots. Ending a Held deletes the entry, while
 * keep() leaves it for another recovery.
 */
#include "encrypted-media/encrypted_media_commit_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "foundation/logger.h"
#include "platform/files/base_folders.h"
#include "platform/files/file_operations.h"
#include "platform/files/random_uuid.h"

namespace mirl {

namespace {

constexpr std::string_view magic = "mirl-protection-commit-1";
constexpr std::string_view entryExtension = ".commit";
constexpr std::string_view partialExtension = ".partial";

// A single write may take just part of the text or be interrupted by a signal, so it loops until
// every byte is out. False means the entry is incomplete.
bool writeWhole(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Each field as its decimal length, a colon and its bytes: names may hold
// any byte but NUL and '/', line breaks included.
void appendField(std::string& text, std::string_view field) {
    text += std::to_string(field.size());
    text += ':';
    text.append(field);
    text += '\n';
}

// Reads what appendField() wrote; any malformed field discards the whole list. For "4:clip\n" the
// colon is at 1 and the size is 4, the line break is expected at 6, and the next field starts at 1
// + 2 + 4 = 7.
std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t colon = text.find(':', at);
        // At most nine digits, so the size stays below 1,000,000,000 and the sums below cannot
        // overflow.
        if (colon == std::string::npos || colon == at || colon - at > 9) return {};
        std::size_t size = 0;
        for (std::size_t i = at; i < colon; ++i) {
            if (text[i] < '0' || text[i] > '9') return {};
            size = size * 10 + static_cast<std::size_t>(text[i] - '0');
        }
        // The remaining length is compared first, so the index of the line break lies within the
        // text.
        if (text.size() - colon - 1 < size + 1 || text[colon + 1 + size] != '\n') return {};
        fields.push_back(text.substr(colon + 1, size));
        at = colon + 2 + size;
    }
    return fields;
}

// Appends five fields in the order device, inode, size, seconds, nanoseconds. readSnapshot()
// relies on that order.
void appendSnapshot(std::string& text, const EncryptedMediaSourceSnapshot& snapshot) {
    for (const auto number : {snapshot.device, snapshot.inode, snapshot.size})
        appendField(text, std::to_string(number));
    for (const auto number :
         {snapshot.modificationTimeSeconds, snapshot.modificationTimeNanoseconds})
        appendField(text, std::to_string(number));
}

// The caller must make sure that five fields exist from `at` on. Text that is no number, or too
// large for its type, makes the conversion throw, which ends as false.
bool readSnapshot(const std::vector<std::string>& fields, std::size_t at,
                  EncryptedMediaSourceSnapshot& snapshot) {
    try {
        std::size_t used = 0;
        std::uint64_t* unsignedParts[] = {&snapshot.device, &snapshot.inode, &snapshot.size};
        for (std::size_t i = 0; i < 3; ++i) {
            *unsignedParts[i] = std::stoull(fields[at + i], &used);
            // stoull stops at the first foreign character and wraps a negative number round
            // instead of failing, so both the length used and the sign are checked.
            if (used != fields[at + i].size() || fields[at + i].front() == '-') return false;
        }
        std::int64_t* signedParts[] = {&snapshot.modificationTimeSeconds,
                                       &snapshot.modificationTimeNanoseconds};
        for (std::size_t i = 0; i < 2; ++i) {
            *signedParts[i] = std::stoll(fields[at + 3 + i], &used);
            if (used != fields[at + 3 + i].size()) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The names are joined to the recorded folder, and a slash or ".." would lead out of it.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// lstat, so that a symbolic link counts as an entry even if its target is gone.
bool entryExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool stillMatches(const EncryptedMediaSourceSnapshot& snapshot, const std::filesystem::path& url) {
    try {
        snapshot.validateUnchanged(url);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The original name, else "name (recovered).ext", "name (recovered 2).ext", …
void putBack(const std::filesystem::path& quarantine, const std::filesystem::path& folder,
             const std::string& originalName) {
    const std::filesystem::path original(originalName);
    const std::string stem = original.stem().string();
    const std::string extension = original.extension().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For clip.mp4 the attempts 0, 1 and 2 give "clip.mp4", "clip (recovered).mp4" and "clip
        // (recovered 2).mp4"; the last one is numbered 99.
        const std::string name =
            attempt == 0 ? originalName
                         : stem + " (recovered" +
                               (attempt == 1 ? std::string() : " " + std::to_string(attempt)) +
                               ")" + extension;
        try {
            platform::files::renameExclusive(quarantine, folder / name);
            Logger::log("Put back a source an interrupted protection had moved aside: " +
                        Logger::privacySafeURL(folder / name));
            return;
        } catch (const std::system_error& error) {
            // A taken name leads to the next attempt; any other failure would meet the following
            // names too and goes to the caller, which keeps the entry.
            if (error.code().value() != EEXIST) throw;
        }
    }
    throw std::system_error(EEXIST, std::generic_category(), "no free name");
}

// True when the entry is settled and may go.
bool settle(const EncryptedMediaCommitJournal::Entry& entry) {
    const std::filesystem::path quarantine = entry.folder / entry.quarantineName;
    if (!entryExists(quarantine)) return true;  // deleted or put back before the end
    // Checked before anything is deleted or moved: a file that is not the recorded source is left
    // where it is, and the entry is given up.
    if (!stillMatches(entry.source, quarantine)) {
        Logger::log("An interrupted protection's hidden source changed since; left at " +
                        Logger::privacySafeURL(quarantine),
                    Logger::Level::error);
        return true;
    }
    // The source is deleted only while the container still matches its snapshot. If the container
    // is missing or differs, the hidden source is put back instead.
    if (stillMatches(entry.containerSnapshot, entry.container)) {
        // False keeps the journal entry, so a later recovery tries the deletion again.
        if (::unlink(quarantine.c_str()) != 0) return false;
        Logger::log("Finished an interrupted protection of " +
                    Logger::privacySafeURL(entry.folder / entry.originalName));
        return true;
    }
    putBack(quarantine, entry.folder, entry.originalName);
    return true;
}

}  // namespace

std::filesystem::path EncryptedMediaCommitJournal::folder() {
    return platform::files::BaseFolders::appDataFolder() / "Pending Protections";
}

std::string EncryptedMediaCommitJournal::encode(const Entry& entry) {
    std::string text;
    appendField(text, magic);
    appendField(text, entry.folder.string());
    appendField(text, entry.originalName);
    appendField(text, entry.quarantineName);
    appendSnapshot(text, entry.source);
    appendField(text, entry.container.string());
    appendSnapshot(text, entry.containerSnapshot);
    return text;
}

std::optional<EncryptedMediaCommitJournal::Entry> EncryptedMediaCommitJournal::decode(
    const std::string& text) {
    const std::vector<std::string> fields = fieldsOf(text);
    // One marker, three names, five numbers, the container path and five more numbers make 15
    // fields. The source snapshot therefore starts at 4, the container is at 9 and its snapshot
    // starts at 10; a change in encode() has to be repeated here.
    if (fields.size() != 15 || fields[0] != magic) return std::nullopt;
    Entry entry;
    entry.folder = fields[1];
    entry.originalName = fields[2];
    entry.quarantineName = fields[3];
    entry.container = fields[9];
    if (!entry.folder.is_absolute() || !entry.container.is_absolute() ||
        !isPlainName(entry.originalName) || !isPlainName(entry.quarantineName) ||
        !readSnapshot(fields, 4, entry.source) ||
        !readSnapshot(fields, 10, entry.containerSnapshot))
        return std::nullopt;
    return entry;
}

EncryptedMediaCommitJournal::Held::Held(std::filesystem::path file, int descriptor)
    : file_(std::move(file)), descriptor_(descriptor) {}

// Leaves -1 behind, so the moved-from object neither deletes the file nor closes the descriptor
// when it is destroyed.
EncryptedMediaCommitJournal::Held::Held(Held&& other) noexcept
    : file_(std::move(other.file_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

EncryptedMediaCommitJournal::Held::~Held() { end(); }

// Deletes the file while the lock is still held, then closes. Calling it again does nothing, and
// the destructor relies on it for every path that did not call keep() or release().
void EncryptedMediaCommitJournal::Held::end() {
    if (descriptor_ < 0) return;
    ::unlink(file_.c_str());
    keep();
}

// Closing the descriptor gives up the lock but leaves the file, so a later recovery can take the
// entry up.
void EncryptedMediaCommitJournal::Held::keep() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
}

int EncryptedMediaCommitJournal::Held::release() { return std::exchange(descriptor_, -1); }

EncryptedMediaCommitJournal::Held EncryptedMediaCommitJournal::begin(const Entry& entry) {
    platform::files::createFolders(folder());
    const std::string stem = platform::files::randomUuidText(false);
    // Written under a name no recovery settles, and locked before a byte is
    // in it; the finished entry takes its name, and its lock, in one step.
    const std::filesystem::path partial = folder() / (stem + std::string(partialExtension));
    const std::filesystem::path file = folder() / (stem + std::string(entryExtension));
    const int descriptor = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "open");
    // From here on a failure deletes the partial file and closes the descriptor through this
    // object's destructor.
    Held held(partial, descriptor);
    // The order matters: the entry is complete and synced before the rename gives it the name that
    // recovery acts on.
    if (::flock(descriptor, LOCK_EX) != 0 || !writeWhole(descriptor, encode(entry)) ||
        ::fsync(descriptor) != 0 || ::rename(partial.c_str(), file.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "write");
    // The lock belongs to the open descriptor and survives the rename. Releasing it from the first
    // Held stops that one from closing it, and the new Held deletes the file under its final name.
    return Held(file, held.release());
}

// Returns the number of unlocked finished entries found, including those that could not be decoded
// or settled. A folder that cannot be listed, for instance because nothing was ever journalled,
// gives 0.
int EncryptedMediaCommitJournal::recoverInterruptedCommits() {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder(), error);
    if (error) return 0;
    int found = 0;
    for (const auto& item : entries) {
        const bool partial = item.path().extension() == partialExtension;
        if (item.path().extension() != entryExtension && !partial) continue;
        const int descriptor = ::open(item.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0) continue;
        // Held: its process is still committing.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            continue;
        }
        // Created after the lock is obtained, because its destructor deletes the file: an entry of
        // a running commit must not get this far. Leaving the loop body without keep() removes the
        // entry.
        Held held(item.path(), descriptor);
        // A partial entry was never followed by a move of the source.
        if (partial) continue;
        ++found;
        std::ifstream in(item.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        const auto entry = decode(text);
        try {
            if (entry && !settle(*entry)) held.keep();
        } catch (const std::exception& failure) {
            Logger::log(
                std::string("Could not settle an interrupted protection: ") + failure.what(),
                Logger::Level::error);
            // An exception while settling, such as no free name to put the source back under,
            // keeps the entry and lets the loop go on with the others.
            held.keep();
        }
    }
    return found;
}

}  // namespace mirl
