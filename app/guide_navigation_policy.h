#pragma once

#include <optional>
#include <string>

namespace mirl {

// Where a navigation in the guide window may go: the guide stays on the
// maker's site, and any other address opens in the user's browser instead.
namespace GuideNavigationPolicy {

enum class Decision {
    allow,          // load it in the guide
    cancel,         // load nothing
    openInBrowser,  // load nothing here, open it in the default browser
};

// A request without a URL is cancelled; a URL whose text starts with the
// site's root ("https://host/", compared character by character) is
// allowed; anything else goes to the browser.
Decision decide(const std::optional<std::string>& url, const std::string& siteRoot);

}  // namespace GuideNavigationPolicy

}  // namespace mirl
