#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/info_dictionary.h"

namespace mirl {

// What the About window says about this build, free of widgets: the labels,
// the development-build details and the introduction's pieces.
struct AboutWindowContent {
    struct LibraryVersions {
        std::string media;    // "FFmpeg 5.1.6 (libavformat …)"
        std::string toolkit;  // "6.4.2"
        std::string crypto;   // "OpenSSL 3.0.15 …"
    };
    struct IntroPiece {
        enum class Style { body, secondary, link };
        Style style = Style::body;
        std::string text;
        // For a link: the address it opens.
        std::string address;
        bool operator==(const IntroPiece&) const = default;
    };

    std::string versionText;  // "1.2 Build 345"
    std::string playbackEngineText;
    std::string frameworkText;
    // Development builds only: the build date (already formatted by the
    // caller's locale) and the branch or nightly tag with the short commit.
    std::optional<std::string> buildDate;
    std::optional<std::string> buildTitle;
    // The maker's page, when this build names one: the link in the
    // introduction and what the build button opens.
    std::optional<std::string> productPage;
    std::vector<IntroPiece> intro;

    // `formatDate` renders the build date in the user's locale.
    static AboutWindowContent make(
        const InfoDictionary& info, const LibraryVersions& versions,
        const std::function<std::string(std::chrono::system_clock::time_point)>& formatDate);
};

}  // namespace mirl
