#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirl {

// What a URL handed to the application asks for. A "mirl://open?…" or
// "mirl://weblink?…" URL opens its "url" item, in a new player for
// "new_window=1", in full screen for "full_screen=1", with the "playback_…"
// items set in URL order; a URL of any other scheme is opened as typed
// text. Outside input: only harmless playback properties are taken.
struct URLSchemeRequest {
    enum class Kind {
        // Not a URL, or a mirl URL that asks for nothing it can do.
        none,
        // The whole text opens as typed text.
        typedText,
        open,
    };

    Kind kind = Kind::none;
    std::string url;
    bool newWindow = false;
    bool fullScreen = false;
    // Allowed properties with their values, in URL order.
    std::vector<std::pair<std::string, std::string>> playbackProperties;
    // Properties the URL named that are not allowed, in URL order.
    std::vector<std::string> refusedProperties;

    // Logs what it finds the way the URL handling reports it.
    static URLSchemeRequest parse(const std::string& text);
    // Playback properties a URL from outside may set.
    static bool isAllowedProperty(const std::string& name);
};

}  // namespace mirl
