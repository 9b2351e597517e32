/*
 * Maps file name extensions to content types, builds the list for the Open panel and cleans typed
 * or pasted URLs and paths. The panel list is made once from the table of known types, looked up
 * through contentType(), with the encrypted type added at the end. The cleaning functions share
 * one path: the text is decoded to Unicode scalars, a predicate drops some of them, and the rest
 * is encoded as UTF-8 again.
 */
#include "foundation/platform_files.h"

#include <algorithm>

#include "foundation/string_extensions.h"

namespace mirl::PlatformFiles {

namespace {

bool isInvisibleJunk(char32_t c) {
    return c == 0x200B || c == 0xFEFF || c == 0x200C || c == 0x200D;
}

bool isNewline(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// U+200B lies just past the range 0x2000 to 0x200A and does not count as white space here;
// isInvisibleJunk() covers it.
bool isWhitespaceOrNewline(char32_t c) {
    return c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000 || isNewline(c);
}

// Picks one to four bytes by the size of the scalar. U+00E9 gives C3 A9, U+20AC gives E2 82 AC and
// U+1F600 gives F0 9F 98 80. Values are not checked, so the input must hold valid scalars.
std::string encodeUTF8(const std::u32string& scalars) {
    std::string text;
    for (char32_t c : scalars) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (c >> 12)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (c >> 18)));
            text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// Filtering whole scalars rather than bytes keeps multi-byte characters intact. The predicate is a
// plain function pointer, so a lambda passed here cannot capture.
std::string without(std::string_view text, bool (*drop)(char32_t)) {
    std::u32string scalars = unicodeScalars(text);
    std::erase_if(scalars, drop);
    return encodeUTF8(scalars);
}

// Order matters: openableMediaTypes() takes the first five entries as they stand, so there must be
// at least five.
const std::vector<ContentType>& knownTypes() {
    static const auto& types = *new std::vector<ContentType>{
        {"public.mpeg-4", "video/mp4", {"mp4"}},
        {"com.apple.quicktime-movie", "video/quicktime", {"mov", "qt"}},
        {"public.mp3", "audio/mpeg", {"mp3"}},
        {"com.microsoft.waveform-audio", "audio/x-wav", {"wav"}},
        {"public.aiff-audio", "audio/x-aiff", {"aiff", "aif"}},
        {"com.apple.m4v-video", "video/x-m4v", {"m4v"}},
        {"com.apple.m4a-audio", "audio/mp4", {"m4a"}},
        {"com.apple.coreaudio-format", "audio/x-caf", {"caf"}},
        {"public.aac-audio", "audio/aac", {"aac"}},
        {"public.m3u-playlist", "application/vnd.apple.mpegurl", {"m3u8"}},
    };
    return types;
}

}  // namespace

const ContentType& encryptedMediaType() {
    static const auto& type = *new ContentType{
        "com.quorvant.mirl.encrypted-media", "application/x-mirl-encrypted-media", {"mirl"}};
    return type;
}

std::optional<ContentType> contentType(std::string_view forExtension) {
    // The made-up name "file." lets the path helper do the lowercasing, so "MOV" is looked up as
    // "mov".
    std::string extension = lowercasedPathExtension("file." + std::string(forExtension));
    // The encrypted type is not in knownTypes() and needs its own test.
    if (extension == "mirl") return encryptedMediaType();
    for (const auto& type : knownTypes()) {
        if (std::find(type.extensions.begin(), type.extensions.end(), extension) !=
            type.extensions.end()) {
            return type;
        }
    }
    return std::nullopt;
}

const std::vector<ContentType>& openableMediaTypes() {
    static const auto& types = *new std::vector<ContentType>([] {
        std::vector<ContentType> list(knownTypes().begin(), knownTypes().begin() + 5);
        for (const char* extension :
             {"mp4", "m4v", "mov", "m4a", "mp3", "wav", "aiff", "aif", "caf", "aac", "m3u8"}) {
            auto type = contentType(extension);
            // Skips types already listed: "mp4" and "aif" lead to leading entries, while "m4v"
            // adds a new one.
            if (type && std::find(list.begin(), list.end(), *type) == list.end()) {
                list.push_back(*type);
            }
        }
        list.push_back(encryptedMediaType());
        return list;
    }());
    return types;
}

std::string stripInvisibleURLJunk(std::string_view text) { return without(text, isInvisibleJunk); }

std::string compactURLString(std::string_view text) {
    return without(stripInvisibleURLJunk(text), isWhitespaceOrNewline);
}

std::string compactOpenString(std::string_view text) {
    // The plain space is spared here, as the trimming below removes only the outer ones: " my
    // film.mp4\n" becomes "my film.mp4".
    const std::string compact = without(stripInvisibleURLJunk(text), [](char32_t c) {
        return c != ' ' && isWhitespaceOrNewline(c);
    });
    const size_t first = compact.find_first_not_of(' ');
    // Text of nothing but spaces, or empty text, ends here; past this line find_last_not_of() must
    // find a character.
    if (first == std::string::npos) return "";
    return compact.substr(first, compact.find_last_not_of(' ') - first + 1);
}

}  // namespace mirl::PlatformFiles
