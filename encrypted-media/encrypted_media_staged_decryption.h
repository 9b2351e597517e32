#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "encrypted-media/encrypted_media_cancellation.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "foundation/lock.h"
#include "platform/files/pending_file.h"

namespace mirl {

// A decrypted file staged in its output folder: unnamed (so a crash leaves
// nothing behind), or under a hidden name where the file system cannot make
// unnamed files. The folder is held open, every name is resolved relative to
// it, and every commit or removal first checks that the folder and the files
// are still the ones this object made, so a user's file is never replaced or
// deleted by mistake.
class EncryptedMediaStagedDecryption {
  public:
    ~EncryptedMediaStagedDecryption();
    EncryptedMediaStagedDecryption(const EncryptedMediaStagedDecryption&) = delete;
    EncryptedMediaStagedDecryption& operator=(const EncryptedMediaStagedDecryption&) = delete;

    // Moves the staged file to the output name; never replaces anything.
    void commit(EncryptedMediaCancellation* cancellation = nullptr);
    bool isCommitted() const;
    // Takes a committed result back, unless the user changed it meanwhile.
    void removeCommittedIfUnchanged();
    // Removes the staged file unless it was changed meanwhile.
    void discard();
    // Keeps the staged file for the user under its hidden name and says where
    // it is. Fails only when an unnamed staged file cannot be given that name.
    std::filesystem::path preserveForRecovery();
    // The output once committed; else the staged file's hidden name, where it
    // is (or will be, once preserved).
    std::filesystem::path recoveryURL() const;

    // Where the staged file can be opened for reading before its commit: its
    // hidden name, or for an unnamed file the path of its descriptor.
    std::filesystem::path readablePath() const;

    const std::filesystem::path& outputURL() const { return outputURL_; }
    const std::filesystem::path& temporaryURL() const { return temporaryURL_; }

    struct StableFileIdentity {
        EncryptedMediaFormat::FileIdentity file;
        std::uint64_t size = 0;
        std::int64_t modificationTimeSeconds = 0;
        std::int64_t modificationTimeNanoseconds = 0;
        friend bool operator==(const StableFileIdentity&, const StableFileIdentity&) = default;
    };

    // Decrypts through `body` into a fresh staged file beside outputURL.
    static std::unique_ptr<EncryptedMediaStagedDecryption> create(
        const std::filesystem::path& outputURL, EncryptedMediaCancellation* cancellation,
        const std::function<void(int fileDescriptor)>& body);

  private:
    enum class State { staged, committed, retainedForRecovery, discarded };

    EncryptedMediaStagedDecryption() = default;

    static std::optional<StableFileIdentity> stableIdentity(int directoryDescriptor,
                                                            const std::string& name);
    std::optional<StableFileIdentity> stableIdentity(const std::string& name) const;
    bool directoryPathStillMatches() const;
    std::filesystem::path recoveryURLWithoutLock() const;
    std::optional<StableFileIdentity> stagedIdentity() const;
    void removeCommittedLocked();
    void discardLocked();
    void commitLocked(EncryptedMediaCancellation* cancellation);

    std::filesystem::path outputURL_;
    std::filesystem::path temporaryURL_;
    std::filesystem::path originalDirectoryURL_;
    int directoryDescriptor_ = -1;
    std::unique_ptr<platform::files::PendingFile> staged_;
    EncryptedMediaFormat::FileIdentity directoryIdentity_;
    StableFileIdentity temporaryIdentity_;
    std::string temporaryName_;
    std::string outputName_;
    mutable Lock stateLock_;
    State state_ = State::staged;
};

}  // namespace mirl
