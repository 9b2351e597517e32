#pragma once
// Splits a list of files into series by the longest beginning their names
// share, stopping where the names start to differ in a digit or in Chinese
// numerals (episode numbers).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "subtitles/file_info.h"

namespace mirl {

class FileGroup {
  public:
    FileGroup(std::string prefix, std::vector<FileInfoPtr> contents);

    // The grouping tree of `files`; every leaf's files get its prefix.
    static std::unique_ptr<FileGroup> group(std::vector<FileInfoPtr> files);

    // The leaves of the tree, each under its prefix.
    std::map<std::string, std::vector<FileInfoPtr>> flatten() const;

    const std::string& prefix() const { return prefix_; }
    const std::vector<FileInfoPtr>& contents() const { return contents_; }
    const std::vector<std::unique_ptr<FileGroup>>& groups() const { return groups_; }

    // 零 一 二 三 四 五 六 七 八 九 十
    static const std::vector<std::string>& chineseNumbers();

    // Whether the characters where the names first differ are numbering: an
    // ASCII digit, or at least three different Chinese numerals.
    static bool stopGrouping(const std::vector<std::pair<std::string, std::string>>& characters);

  private:
    void tryGroupFiles();
    void flattenInto(std::map<std::string, std::vector<FileInfoPtr>>& leaves) const;
    void assignPrefixToContents();

    std::string prefix_;
    std::vector<FileInfoPtr> contents_;
    std::vector<std::unique_ptr<FileGroup>> groups_;
};

}  // namespace mirl
