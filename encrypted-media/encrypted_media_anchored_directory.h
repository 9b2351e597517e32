#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mirl {

struct EncryptedMediaAnchoredDirectoryIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const EncryptedMediaAnchoredDirectoryIdentity&) const = default;
};

struct EncryptedMediaAnchoredFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modificationTimeSeconds = 0;
    std::int64_t modificationTimeNanoseconds = 0;
    bool operator==(const EncryptedMediaAnchoredFileIdentity&) const = default;
};

// A folder held open by descriptor (O_DIRECTORY|O_NOFOLLOW), so that names
// are resolved in the very folder that was checked even when its path is
// renamed or replaced meanwhile. Entry operations fail with
// EncryptedMediaRestorationError, or std::system_error (generic category)
// for other system failures. Not copyable; the descriptor closes with it.
class EncryptedMediaAnchoredDirectory {
  public:
    // std::system_error when the path cannot be opened as a folder.
    explicit EncryptedMediaAnchoredDirectory(const std::filesystem::path& url);
    ~EncryptedMediaAnchoredDirectory();
    EncryptedMediaAnchoredDirectory(const EncryptedMediaAnchoredDirectory&) = delete;
    EncryptedMediaAnchoredDirectory& operator=(const EncryptedMediaAnchoredDirectory&) = delete;

    const std::filesystem::path& url() const { return url_; }
    int descriptor() const { return descriptor_; }
    const EncryptedMediaAnchoredDirectoryIdentity& identity() const { return identity_; }

    // Not empty, ".", "..", and without "/" or NUL.
    static bool isSafeEntryName(const std::string& name);
    // The path still names the folder that is held.
    bool pathStillMatches() const;
    std::filesystem::path url(const std::string& name) const { return url_ / name; }

    // A regular file with one link: its identity; none when missing or not
    // such a file.
    std::optional<EncryptedMediaAnchoredFileIdentity> regularSingleLinkIdentity(
        const std::string& name) const;
    // Any entry: its identity; none when the name is free.
    std::optional<EncryptedMediaAnchoredFileIdentity> entryIdentity(const std::string& name) const;
    // Never replaces an entry: ENOENT and EEXIST are sourceChanged.
    void renameExclusively(const std::string& from, const std::string& to) const;
    // ENOENT is sourceChanged; other failures sourceRemovalFailed.
    void unlink(const std::string& name) const;

  private:
    std::optional<EncryptedMediaAnchoredFileIdentity> identityOf(const std::string& name,
                                                                 bool regularOnly) const;

    std::filesystem::path url_;
    int descriptor_ = -1;
    EncryptedMediaAnchoredDirectoryIdentity identity_;
};

}  // namespace mirl
