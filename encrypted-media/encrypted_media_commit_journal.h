#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "encrypted-media/encrypted_media_source_snapshot.h"

namespace mirl {

// A protection's commit, written down before its plain source is moved
// aside under a hidden name and struck out once the source is deleted or
// put back. A process killed in between leaves the entry, and the next
// protection or restoration, or the next launch, settles it: when the
// container it names is still the very file that was proven, the hidden
// plain copy is deleted (the protection finishes); otherwise the plain copy
// goes back under its name, or a free name beside it (the protection is
// undone). Either way no plain copy stays hidden and nothing is lost.
// Entries live in the application's data folder, one file each, written
// atomically. Main thread only.
class EncryptedMediaCommitJournal {
  public:
    struct Entry {
        std::filesystem::path folder;
        std::string originalName;
        std::string quarantineName;
        EncryptedMediaSourceSnapshot source;
        std::filesystem::path container;
        EncryptedMediaSourceSnapshot containerSnapshot;

        bool operator==(const Entry&) const = default;
    };

    // $XDG_DATA_HOME/com.quorvant.mirl/Pending Protections.
    static std::filesystem::path folder();

    // An entry written and held: while its process lives, no other
    // process settles it. Striking it out (or the process's end) lets go.
    class Held {
      public:
        Held(std::filesystem::path file, int descriptor);
        Held(Held&& other) noexcept;
        Held& operator=(Held&&) = delete;
        ~Held();
        // Strikes the entry out; never fails.
        void end();
        // Lets go and leaves the entry for a later recovery.
        void keep();
        int release();

      private:
        std::filesystem::path file_;
        int descriptor_ = -1;
    };

    // Writes the entry and holds it; a std::system_error when it cannot be
    // written (the source must then not be moved).
    static Held begin(const Entry& entry);

    // Settles every entry left by a process that ended mid-commit; returns
    // how many it found. Never fails: what it cannot settle stays logged.
    static int recoverInterruptedCommits();

    static std::string encode(const Entry& entry);
    static std::optional<Entry> decode(const std::string& text);
};

}  // namespace mirl
