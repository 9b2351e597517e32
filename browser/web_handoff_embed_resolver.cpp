/*
 * Picks out the embedded addresses that are media themselves and delivers them as sources through
 * the main queue.
 */
#include "browser/web_handoff_embed_resolver.h"

#include <utility>

#include "browser/web_media_address.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

WebHandoffEmbedResolver::Sources directMediaSources(const std::vector<std::string>& embedURLs,
                                                    const std::string& pageReferer) {
    WebHandoffEmbedResolver::Sources sources;
    for (const std::string& text : embedURLs) {
        const auto url = WebMediaAddress::playableURL(text);
        if (!url) continue;
        const auto kind = WebMediaAddress::kindLabel(*url);
        // An address without a media kind, such as a player's own page, is skipped.
        if (!kind) continue;
        WebHandoffProbeSource source;
        // Numbered by what is kept: if the first of two addresses is skipped, the second becomes
        // embed-1.
        source.id = "embed-" + std::to_string(sources.size() + 1);
        source.url = url->absoluteString();
        source.label = "Embedded " + *kind;
        if (!pageReferer.empty()) source.referer = pageReferer;
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace

void WebHandoffEmbedResolver::resolve(const std::vector<std::string>& embedURLs,
                                      const std::string& pageReferer, const std::string&,
                                      std::function<void(Sources)> completion) {
    // The list is built during the call and only its delivery is deferred. An empty list is
    // delivered too, so the caller gets an answer either way.
    platform::dispatch::MainQueue::post(
        [sources = directMediaSources(embedURLs, pageReferer),
         completion = std::move(completion)]() mutable { completion(std::move(sources)); });
}

}  // namespace mirl
