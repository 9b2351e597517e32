/*
 * Helpers for tests that work on real files: a folder that lives as long as its scope, whole-file
 * reads and writes, and a way to turn a thrown std::system_error into a number to compare.
 * ScratchFolder owns the folder, and tests build their paths from it with the slash operator. The
 * other helpers keep no state.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace mirl::platform::files::testing {

// A fresh folder, removed with everything in it when the test ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mirl-files-XXXXXX").string();
        // mkdtemp fills in the six X in place, so pattern holds the real name only after this
        // call.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // A test may have taken the owner's rights away, and remove_all needs them to empty the
        // folder. Errors are dropped because a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// The errno that `call` fails with as a std::system_error, or 0.
inline int errnoOf(auto call) {
    // Other exception types pass through to the test.
    try {
        call();
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

// The names in a folder, sorted.
inline std::vector<std::string> entryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when this statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace mirl::platform::files::testing
