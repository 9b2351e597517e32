/*
 * Derives a file's name parts from its path once, at construction, and later divides the name at a
 * series prefix. Lengths are counted in grapheme clusters, so a cut never falls inside a visible
 * character, even one made of several code points. Identity rests on the path alone, while the
 * prefix, suffix and match state may change freely.
 */
#include "subtitles/file_info.h"

#include "platform/text/unicode_properties.h"

namespace mirl {

namespace {

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension is what follows the last dot of the name; a name whose only
// dot is its first character (a hidden file) has none.
std::size_t extensionDot(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // A trailing dot starts no extension and stays in the name: "a." gives "a." and "", while
    // "a.b.srt" gives "a.b" and "srt".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return std::string::npos;
    return dot;
}

std::vector<std::string> characterList(const std::string& text) {
    std::vector<std::string> characters;
    for (const std::string_view cluster : platform::text::graphemeClusters(text)) {
        characters.emplace_back(cluster);
    }
    return characters;
}

std::string nameWithoutExtension(const std::string& path) {
    const std::string name = lastComponent(path);
    const std::size_t dot = extensionDot(name);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string extensionOf(const std::string& path) {
    const std::string name = lastComponent(path);
    const std::size_t dot = extensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace

// Must use the same field as FileInfoPtrEqual. The path is const, so a key's hash cannot change
// while it is in a map. The pointer must not be null.
std::size_t FileInfoPtrHash::operator()(const FileInfoPtr& info) const {
    return std::hash<std::string>()(info->path);
}

bool FileInfoPtrEqual::operator()(const FileInfoPtr& a, const FileInfoPtr& b) const {
    return a->path == b->path;
}

// Members are initialized in the order the class declares them, and each reads one set before it;
// path copies url because fileURL has already been moved from.
FileInfo::FileInfo(std::string fileURL)
    : url(std::move(fileURL)),
      path(url),
      filename(nameWithoutExtension(path)),
      ext(extensionOf(path)),
      characters(characterList(filename)),
      suffix_(filename) {}

void FileInfo::setPrefix(const std::string& prefix) {
    const std::size_t prefixCharacters = platform::text::graphemeCount(prefix);
    // Only the prefix's length is used; that the name really begins with it is left to the caller.
    if (prefixCharacters < characters.size()) {
        prefix_ = prefix;
        suffix_.clear();
        for (std::size_t i = prefixCharacters; i < characters.size(); ++i) {
            suffix_ += characters[i];
        }
        nameInSeries = episodePart(suffix_);
    } else {
        prefix_.clear();
        suffix_ = filename;
    }
}

std::string FileInfo::episodePart(const std::string& text) {
    std::size_t offset = 0;
    bool sawDigit = false;
    while (offset < text.size()) {
        const platform::text::Scalar scalar =
            platform::text::firstScalar(std::string_view(text).substr(offset));
        const bool digit = platform::text::isDecimalDigit(scalar.value);
        // A non-digit ends the text only after a digit was seen, so leading letters are kept:
        // "E05v2" stops at "v" with offset 3.
        if (sawDigit && !digit) break;
        sawDigit = sawDigit || digit;
        offset += scalar.length;
    }
    return text.substr(0, offset);
}

}  // namespace mirl
