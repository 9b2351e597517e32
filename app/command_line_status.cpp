#include "app/command_line_status.h"

#include <filesystem>
#include <system_error>

#include "app/open_url_window_controller.h"
#include "app/playback_option_argument.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/url.h"
#include "foundation/url_character_set.h"
#include "player/player_core.h"

namespace mirl {

namespace {

// One or more characters other than ":", "/", "?" and "#", then ":".
bool looksLikeURL(const std::string& text) {
    const auto end = text.find_first_of(":/?#");
    return end != std::string::npos && end > 0 && text[end] == ':';
}

}  // namespace

CommandLineStatus::Classified CommandLineStatus::classify(
    const std::vector<std::string>& arguments) {
    Classified result;
    for (const std::string& argument : arguments) {
        if (argument.empty() || argument.front() != '-') {
            result.mediaInputs.push_back(argument);
        } else if (argument == "-") {
            result.isStdin = true;
        } else if (argument.starts_with("--")) {
            result.optionArguments.push_back(argument);
        } else {
            result.unknownOptions.push_back(argument);
        }
    }
    return result;
}

void CommandLineStatus::parseArguments(const std::vector<std::string>& optionArguments) {
    playbackArguments.clear();
    for (const std::string& argument : optionArguments) {
        const std::string text = argument.substr(2);
        // Leading "=" characters are empty pieces, which do not count.
        const auto nameStart = text.find_first_not_of('=');
        if (nameStart == std::string::npos) continue;
        const auto separator = text.find('=', nameStart);
        const std::string name = text.substr(nameStart, separator - nameStart);
        std::string value = "yes";
        if (separator != std::string::npos && separator + 1 < text.size()) {
            value = text.substr(separator + 1);
        }
        if (const auto option = PlaybackOptionArgument::optionName(name, "playback-")) {
            if (*option == "-") {
                isStdin = true;
            } else {
                playbackArguments.push_back({*option, value});
            }
        } else if (name == "stdin") {
            isStdin = true;
        } else if (name == "separate-windows") {
            openSeparateWindows = true;
        }
    }
}

CommandLineStatus::Opens CommandLineStatus::opens(
    const std::function<void(const std::string&)>& dropped) const {
    Opens result;
    for (const std::string& input : filenames) {
        std::optional<URL> url;
        if (looksLikeURL(input)) {
            url = URL::parse(URLCharacterSet::percentEncode(input, URLCharacterSet::isURLAllowed));
        } else {
            std::error_code error;
            if (!input.empty() && std::filesystem::exists(input, error)) {
                const auto path = std::filesystem::absolute(input, error).lexically_normal();
                url = URL::parse(media_url::fileURL(path.string()));
            }
        }
        if (!url) {
            if (dropped) dropped(input);
            continue;
        }
        const bool isWeb = url->scheme() == "http" || url->scheme() == "https";
        if (isWeb && !OpenURLWindowController::isLikelyDirectMedia(*url)) {
            result.webPages.push_back(MediaURL{url->absoluteString()});
        } else {
            result.media.push_back(MediaURL{url->absoluteString()});
        }
    }
    return result;
}

void CommandLineStatus::applyPlaybackArguments(PlayerCore& player) const {
    Logger::log("Setting playback properties from arguments count=" +
                    std::to_string(playbackArguments.size()),
                Logger::Level::debug);
    for (const auto& [name, value] : playbackArguments) {
        player.playback().setString(name, value, Logger::Level::debug);
        // The opens that follow would clear a referrer otherwise.
        player.keepRequestProperty(name, value);
    }
}

}  // namespace mirl
