#pragma once

// A new file that has no name while it is written and gets its final one
// only once it is complete. It is opened with O_TMPFILE in the target's
// folder and linked in at commit, so a crash, a kill or a power cut at any
// moment before the commit leaves nothing in the folder, however large the
// file had grown. Where the file system (or a missing /proc) does not allow
// unnamed files it becomes a hidden named temporary beside the target
// instead, removed on every way out but a crash.
//
// Failures throw std::system_error carrying errno (std::generic_category());
// the texts never hold a path.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace mirl::platform::files {

enum class CommitMode {
    // Fails with EEXIST while any entry has the target's name, leaving it as is.
    exclusive,
    // Replaces an existing file at the target's name in one step.
    replacing,
};

class PendingFile {
  public:
    // For `target`, in its folder. The hidden name (used only where the file
    // cannot be unnamed, and for an instant during a replacing commit) is "."
    // + the target's name + "." + a random upper-case UUID + ".tmp".
    explicit PendingFile(const std::filesystem::path& target, mode_t mode = 0600);
    // For `targetName` in the folder open as `folder`, which the caller keeps
    // open for as long as this object lives. `hiddenName` is the name the
    // file has where it cannot be unnamed, and the one keep() gives it.
    PendingFile(int folder, std::string targetName, std::string hiddenName, mode_t mode = 0600);
    // Discards the file unless it was committed or kept.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Open for reading and writing (so it can be mapped) until destruction.
    int descriptor() const { return descriptor_; }
    // False for the named fallback, whose entry is `hiddenName()` meanwhile.
    bool isUnnamed() const { return unnamed_; }
    const std::string& hiddenName() const { return hiddenName_; }

    // Flushes the file to stable storage and gives it the target's name,
    // then flushes the folder (a failure of that last flush is not reported:
    // the file is in place either way). On failure no entry was added or
    // replaced at the target's name and the file is still pending.
    void commit(CommitMode mode);
    // Gives the file its hidden name (if it has none yet) and leaves it there.
    void keep();
    // Removes the hidden name while it still names this file (another file
    // under that name stays); nothing for an unnamed file, which vanishes
    // when its descriptor closes. Whether no name of this file is left; false,
    // doing nothing, once the file was committed or kept.
    bool discard() noexcept;

  private:
    void open(mode_t mode);
    void linkUnder(const std::string& name) const;
    void giveHiddenName();
    void commitUnnamed(CommitMode mode);
    void commitNamed(CommitMode mode);

    int ownedFolder_ = -1;
    int folder_ = -1;
    std::string targetName_;
    std::string hiddenName_;
    bool generatedName_ = false;
    int descriptor_ = -1;
    bool unnamed_ = false;
    bool settled_ = false;
};

namespace detail {
// Makes every PendingFile created afterwards take the named fallback, as on
// a file system without O_TMPFILE (false restores the normal choice). Not
// for production callers.
void setUnnamedFilesRefusedForTesting(bool refused);
}  // namespace detail

}  // namespace mirl::platform::files
