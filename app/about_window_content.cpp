/*
 * Turns the build's InfoDictionary and the library versions into plain strings and styled text
 * pieces that a window can show without deciding anything itself. The build type settles whether
 * development details appear, and a website address adds a link to the introduction. Date
 * formatting is passed in, so the result depends on no locale here.
 */
#include "app/about_window_content.h"

namespace mirl {

namespace {

using Style = AboutWindowContent::IntroPiece::Style;
using BuildType = InfoDictionary::BuildType;

}  // namespace

AboutWindowContent AboutWindowContent::make(
    const InfoDictionary& info, const LibraryVersions& versions,
    const std::function<std::string(std::chrono::system_clock::time_point)>& formatDate) {
    AboutWindowContent content;
    const auto [shortVersion, buildNumber] = info.version();
    content.versionText = shortVersion + " Build " + buildNumber;
    content.playbackEngineText = versions.media;
    content.frameworkText = "Qt " + versions.toolkit + ", " + versions.crypto;

    const auto date = info.buildDate();
    const auto commit = info.shortCommitSHA();
    switch (info.buildType()) {
        case BuildType::debug:
            // Date and title are set together or not at all. A debug build also needs a branch,
            // which starts its title: branch "main" gives "main 0123456".
            if (date && commit && info.buildBranch()) {
                content.buildDate = formatDate(*date);
                content.buildTitle = *info.buildBranch() + " " + *commit;
            }
            break;
        case BuildType::nightly:
            if (date && commit) {
                content.buildDate = formatDate(*date);
                content.buildTitle = "NIGHTLY " + *commit;
            }
            break;
        case BuildType::beta:
        case BuildType::release:
            break;
    }

    content.productPage = info.websiteURL();
    content.intro = {
        {Style::body, "MirlPlay is a privacy-first video player for Linux.\n\n", {}},
        {Style::body,
         "Privacy Mode is on by default. No playback history, no resume positions, no "
         "recent-files list, no thumbnail cache, no telemetry. Toggle it from the menu or in "
         "Settings → General.\n\nBuilt on FFmpeg, Qt and OpenSSL. Local-only by architecture — "
         "your files never leave your computer.\n",
         {}},
    };
    if (content.productPage) {
        content.intro.push_back({Style::secondary, "Website: ", {}});
        content.intro.push_back({Style::link, *content.productPage + "\n\n", *content.productPage});
    }
    content.intro.push_back({Style::secondary, info.copyright(), {}});
    return content;
}

}  // namespace mirl
