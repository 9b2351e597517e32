/*
 * Copies a matcher result into a plain value that no longer depends on the FileInfo it came from.
 */
#include "subtitles/matched_file_info.h"

namespace mirl {

MatchedFileInfo::MatchedFileInfo(const FileInfo& info, bool includeRelatedSubs)
    : url(info.url),
      path(info.path),
      filename(info.filename),
      ext(info.ext),
      prefix(info.prefix()) {
    if (!includeRelatedSubs) return;
    relatedSubs.reserve(info.relatedSubs.size());
    // Passing false ends the recursion here, so a copied subtitle has an empty list of its own.
    for (const FileInfoPtr& sub : info.relatedSubs) relatedSubs.emplace_back(*sub, false);
}

}  // namespace mirl
