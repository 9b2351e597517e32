#pragma once
// The folder matcher's working record of one candidate file. One record is
// shared among the matcher's lists and maps; records are equal when their
// paths are.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mirl {

class FileInfo;
using FileInfoPtr = std::shared_ptr<FileInfo>;

struct FileInfoPtrHash {
    std::size_t operator()(const FileInfoPtr& info) const;
};
struct FileInfoPtrEqual {
    bool operator()(const FileInfoPtr& a, const FileInfoPtr& b) const;
};

class FileInfo {
  public:
    // `url` is the file's absolute path; it is also its identity.
    explicit FileInfo(std::string url);

    const std::string url;
    const std::string path;
    const std::string filename;  // last path component without its extension
    const std::string ext;       // the extension as written, may be empty
    // The grapheme clusters of `filename`, each as UTF-8.
    const std::vector<std::string> characters;

    std::optional<std::string> nameInSeries;
    std::unordered_map<FileInfoPtr, std::uint64_t, FileInfoPtrHash, FileInfoPtrEqual> dist;
    std::vector<FileInfoPtr> minDist;
    std::vector<FileInfoPtr> relatedSubs;
    std::int64_t priorityStringOccurrences = 0;
    bool isMatched = false;

    const std::string& prefix() const { return prefix_; }
    const std::string& suffix() const { return suffix_; }
    // Assigning a prefix splits the name: the rest becomes the suffix and its
    // episode part the name in series. A prefix that covers the whole name
    // is reset to "" and leaves the name in series as it was.
    void setPrefix(const std::string& prefix);

    bool operator==(const FileInfo& other) const { return path == other.path; }

    // The text up to and including its first run of decimal digits; the
    // whole text when it holds no digit ("01 Pilot" → "01", "E05v2" → "E05").
    static std::string episodePart(const std::string& text);

  private:
    std::string prefix_;
    std::string suffix_;
};

}  // namespace mirl
