/*
 * Turns a mixed list of URLs into one flat, sorted list. getPlayableFiles expands folders through
 * folderMedia and filters loose files by extension, then drops repeated URLs, then sorts by parent
 * folder and by namesInOrder within it. Disc folders are recognised before ordinary ones, since
 * they are directories too and would otherwise be replaced by the media inside them.
 */
#include "app/playable_file_listing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

#include "engine/media_url_text.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/url.h"
#include "foundation/utility_file_types.h"

namespace mirl {

namespace {

namespace fs = std::filesystem;

bool isDirectory(const fs::path& path) {
    std::error_code error;
    // The error_code overload does not throw: a path that is missing or cannot be examined simply
    // answers false.
    return fs::is_directory(path, error);
}

bool holdsBDFiles(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / "MovieObject.bdmv", error) &&
           fs::exists(folder / "index.bdmv", error);
}

// The folder's media, or none when it cannot be listed.
std::optional<std::vector<MediaURL>> folderMedia(const fs::path& folder) {
    std::vector<MediaURL> found;
    std::error_code error;
    // With this option a folder closed by its permissions gives the end iterator and no error, so
    // it yields an empty list; other failures, such as a missing path, yield none.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    if (error) return std::nullopt;
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        const fs::path relative = it->path().lexically_relative(folder);
        if (relative.string().starts_with(".")) {
            // A hidden folder's contents are as hidden as the folder.
            if (it->is_directory(error)) it.disable_recursion_pending();
            continue;
        }
        if (Utility::isPlayableFileExtension(Utility::lowerCasedExtension(it->path()))) {
            found.push_back(MediaURL{media_url::fileURL(it->path().string())});
        }
    }
    // A failed increment leaves the end iterator, which stops the loop before the check in its
    // body can run, so the error has to be looked at once more here.
    if (error) return std::nullopt;
    return found;
}

std::string parentOf(const MediaURL& file) {
    // A URL that cannot be parsed uses its whole text as the key.
    const auto& url = file.url();
    return url ? url->deletingLastPathComponent().absoluteString() : file.absoluteString();
}

}  // namespace

// Walks both names together, digit runs by value and other characters by lower case. For "ep2" and
// "ep10" the letters match, then the runs "2" and "10" differ in length, so "ep2" comes first.
bool PlayableFileListing::namesInOrder(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // isdigit and tolower are undefined for negative values, which bytes of non-ASCII names
        // can be where char is signed.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            // Compare the digit runs by value: strip leading zeros, then the
            // longer run is the larger number.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            const std::string_view na(a.data() + si, ei - si);
            const std::string_view nb(b.data() + sj, ej - sj);
            if (na.size() != nb.size()) return na.size() < nb.size();
            // Equally long runs order as text just as they do as numbers, and without a conversion
            // no run is too long to compare.
            if (na != nb) return na < nb;
            // Runs of equal value can differ in length, so each index jumps to its own run's end.
            // "a01" and "a1" thus tie until the last line, which puts "a01" first.
            i = ei;
            j = ej;
            continue;
        }
        const int la = std::tolower(ca), lb = std::tolower(cb);
        if (la != lb) return la < lb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // Equal but for case: a fixed order keeps the sort stable across runs.
    return a < b;
}

std::vector<MediaURL> PlayableFileListing::getPlayableFiles(const std::vector<MediaURL>& urls) {
    std::vector<MediaURL> files;
    for (const auto& url : urls) {
        if (!isFileURL(url)) {
            files.push_back(url);
            continue;
        }
        const fs::path path = url.path();
        if (isBDFolder(url)) {
            files.push_back(url);
            continue;
        }
        if (isDirectory(path)) {
            // One folder that cannot be read costs only its own files.
            const auto media = folderMedia(path);
            if (!media) {
                Logger::log(
                    "Skipping a folder that cannot be read: " + Logger::privacySafeURL(path),
                    Logger::Level::warning);
                continue;
            }
            files.insert(files.end(), media->begin(), media->end());
            continue;
        }
        // A path that does not exist also arrives here, as it is no directory, and is judged by
        // its extension alone.
        const std::string extension = Utility::lowerCasedExtension(path);
        if (Utility::isPlayableFileExtension(extension) ||
            Utility::isPlaylistFileExtension(extension))
            files.push_back(url);
    }
    // Each file's keys are worked out once: a folder of thousands would
    // otherwise parse every URL again at every comparison of the sort.
    struct Keyed {
        std::string parent;
        // Decoded, so names sort as they read rather than by their escapes.
        std::string name;
        MediaURL file;
    };
    std::unordered_set<std::string> seen;
    std::vector<Keyed> unique;
    for (auto& file : files) {
        if (!seen.insert(file.absoluteString()).second) continue;
        // Both keys must be read before the next statement moves the file away.
        std::string parent = parentOf(file);
        std::string name = file.lastPathComponent();
        unique.push_back({std::move(parent), std::move(name), std::move(file)});
    }
    // Parents compare as plain text, so a folder "s10" comes before "s2"; number-aware order holds
    // only inside one folder.
    std::sort(unique.begin(), unique.end(), [](const Keyed& a, const Keyed& b) {
        if (a.parent != b.parent) return a.parent < b.parent;
        return namesInOrder(a.name, b.name);
    });
    std::vector<MediaURL> sorted;
    sorted.reserve(unique.size());
    for (auto& keyed : unique) sorted.push_back(std::move(keyed.file));
    return sorted;
}

bool PlayableFileListing::isBDFolder(const MediaURL& url) {
    if (!isFileURL(url)) return false;
    const fs::path path = url.path();
    if (!isDirectory(path)) return false;
    return holdsBDFiles(path) || holdsBDFiles(path / "BDMV");
}

}  // namespace mirl
