/*
 * Sorts a requested address into one of three decisions by a case-sensitive prefix test.
 */
#include "app/guide_navigation_policy.h"

namespace mirl {

GuideNavigationPolicy::Decision GuideNavigationPolicy::decide(const std::optional<std::string>& url,
                                                              const std::string& siteRoot) {
    if (!url) return Decision::cancel;
    // Every string starts with the empty string, so an empty root must be ruled out first.
    if (!siteRoot.empty() && url->starts_with(siteRoot)) return Decision::allow;
    return Decision::openInBrowser;
}

}  // namespace mirl
