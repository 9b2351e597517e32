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

namespace mirl {

// A decrypted file staged under a hidden name in its output folder. The folder
// is held open, every name is resolved relative to it, and every rename or
// removal first checks that the folder and the files are still the ones this
// object made, so a user's file is never replaced or deleted by mistake.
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
    // Keeps the staged file for the user and says where it is.
    std::filesystem::path preserveForRecovery();
    std::filesystem::path recoveryURL() const;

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
    void removeIfUnchanged(State required, const std::string& name);
    void commitLocked(EncryptedMediaCancellation* cancellation);

    std::filesystem::path outputURL_;
    std::filesystem::path temporaryURL_;
    std::filesystem::path originalDirectoryURL_;
    int directoryDescriptor_ = -1;
    int temporaryDescriptor_ = -1;
    EncryptedMediaFormat::FileIdentity directoryIdentity_;
    StableFileIdentity temporaryIdentity_;
    std::string temporaryName_;
    std::string outputName_;
    mutable Lock stateLock_;
    State state_ = State::staged;
};

}  // namespace mirl
