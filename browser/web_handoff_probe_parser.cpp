/*
 * Turns a page's probe into a checked, ordered and named list of sources, and joins it with what
 * the site and embed resolvers find. Entries are validated one by one, and a bad one is dropped
 * without failing the rest. The survivors are sorted, stripped of repeats, cut to the maximum and
 * only then given longer names, an order in which each step relies on the one before. Composition
 * chains the two resolvers through callbacks and merges once the second has answered.
 */
#include "browser/web_handoff_probe_parser.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "browser/web_handoff_embed_resolver.h"
#include "browser/web_handoff_site_resolver.h"
#include "browser/web_media_address.h"
#include "foundation/logger.h"
#include "foundation/platform_files.h"

namespace mirl {

namespace {

std::optional<std::string> stringField(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    // A field of the wrong type counts as absent, so get cannot throw here.
    if (it == entry.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::int64_t scoreField(const nlohmann::json& entry) {
    const auto it = entry.find("score");
    if (it == entry.end() || !it->is_number()) return 0;
    const double value = it->get<double>();
    // Converting a double outside the range of int64 is undefined, so a score such as 1e300
    // becomes 1e9 before the cast.
    constexpr double limit = 1e9;
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

std::string boundedLabel(std::string label) {
    // Control characters could forge lines in logs and lists.
    for (char& c : label) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for
        // control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    const auto first = label.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    label = label.substr(first, label.find_last_not_of(' ') - first + 1);
    if (label.size() <= WebHandoffProbeParser::maximumLabelLength) return label;
    // label[cut] is the first byte left out. With 119 ASCII bytes followed by a two-byte
    // character, byte 120 is a continuation byte, so cut steps back to 119 and the whole character
    // goes.
    std::size_t cut = WebHandoffProbeParser::maximumLabelLength;
    // Never split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    return label.substr(0, cut);
}

std::optional<WebHandoffProbeSource> sourceFromEntry(const nlohmann::json& entry,
                                                     std::size_t position) {
    if (!entry.is_object()) return std::nullopt;
    const auto urlText = stringField(entry, "url");
    const auto url = urlText ? WebMediaAddress::playableURL(*urlText) : std::nullopt;
    if (!url) return std::nullopt;
    WebHandoffProbeSource source;
    source.url = url->absoluteString();
    // An audioUrl that is not a string counts as absent and the source stays; one that is a string
    // but not playable drops the entry.
    if (const auto audioText = stringField(entry, "audioUrl")) {
        // A video-only stream without its own audio would play silent.
        const auto audio = WebMediaAddress::playableURL(*audioText);
        if (!audio) return std::nullopt;
        source.audioURL = audio->absoluteString();
    }
    // A bad referer costs only the referer, not the source.
    if (const auto refererText = stringField(entry, "referer")) {
        if (const auto referer = WebMediaAddress::playableURL(*refererText))
            source.referer = referer->absoluteString();
    }
    const auto label = stringField(entry, "label");
    source.label = label ? boundedLabel(*label) : "";
    if (source.label.empty()) source.label = WebMediaAddress::kindLabel(*url).value_or("Video");
    const auto id = stringField(entry, "id");
    // The page's own id is taken only at 1 to 120 bytes. Otherwise the place in the page's list is
    // used, so the entry at position 8 becomes page-9.
    source.id = id && !id->empty() && id->size() <= WebHandoffProbeParser::maximumLabelLength
                    ? *id
                    : "page-" + std::to_string(position + 1);
    source.score = scoreField(entry);
    return source;
}

// A label with its numbers and blanks taken out: "page 2 (MP4)" and
// "page (MP4)" are the same label to a user choosing between them.
std::string withoutNumbers(const std::string& label) {
    std::string kept;
    for (const char c : label) {
        if (c != ' ' && (c < '0' || c > '9')) kept += c;
    }
    return kept;
}

// Sources whose labels differ only by a number (the collector counts
// untitled elements) carry the name of their file as well.
void nameAlikeSources(WebHandoffProbeParser::Sources& sources) {
    std::map<std::string, int> alike;
    // The counts are complete before the second loop rewrites a label, and that loop looks each
    // label up before changing it.
    for (const auto& source : sources) ++alike[withoutNumbers(source.label)];
    for (auto& source : sources) {
        if (alike[withoutNumbers(source.label)] < 2) continue;
        const auto url = URL::parse(source.url);
        const std::string name = url ? url->lastPathComponent() : "";
        // The label is bounded again because the added name can take it past the limit or bring in
        // control characters.
        if (!name.empty() && name != "/") source.label = boundedLabel(source.label + " — " + name);
    }
}

std::string identity(const WebHandoffProbeSource& source) {
    // The audio address is part of the identity: one video with two different audio tracks stays
    // two sources. Label, id and score do not count.
    return source.url + '\n' + source.audioURL.value_or("");
}

std::vector<std::string> embedURLs(const nlohmann::json& probe) {
    const auto it = probe.find("embedUrls");
    if (it == probe.end() || !it->is_array()) return {};
    // One item that is not a string discards the whole list, unlike the list of sources, where
    // only the bad entry goes.
    if (!std::all_of(it->begin(), it->end(), [](const auto& item) { return item.is_string(); }))
        return {};
    std::vector<std::string> urls;
    for (const auto& item : *it) {
        // The limit counts the addresses kept, so those that compact to nothing take no place.
        if (urls.size() == WebHandoffProbeParser::maximumSources) break;
        std::string text = PlatformFiles::compactURLString(item.get<std::string>());
        if (!text.empty()) urls.push_back(std::move(text));
    }
    return urls;
}

}  // namespace

WebHandoffProbeParser::Sources WebHandoffProbeParser::sources(const Probe& probe) {
    if (!probe.is_object()) return {};
    const auto list = probe.find("sources");
    if (list == probe.end() || !list->is_array()) return {};
    Sources found;
    std::size_t position = 0;
    for (const auto& entry : *list) {
        // The position advances for rejected entries too, which keeps the fallback ids tied to the
        // page's list.
        if (auto source = sourceFromEntry(entry, position++)) found.push_back(std::move(*source));
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.score > b.score; });
    // Merging with an empty list removes repeats. After the sort, the copy that stays is the one
    // with the highest score, or the earliest among equals.
    found = mergeSources(found, {});
    // Cut after the repeats are gone, so that they take no place from other sources.
    if (found.size() > maximumSources) found.resize(maximumSources);
    // Done last, so that only labels the user will see are compared; a dropped repeat would
    // otherwise make its twin look ambiguous.
    nameAlikeSources(found);
    return found;
}

WebHandoffProbeParser::Sources WebHandoffProbeParser::mergeSources(const Sources& first,
                                                                   const Sources& second) {
    Sources merged;
    std::set<std::string> seen;
    for (const Sources* list : {&first, &second}) {
        for (const auto& source : *list) {
            // insert reports true only for a new identity, so repeats within one list go as well
            // as those between the two.
            if (seen.insert(identity(source)).second) merged.push_back(source);
        }
    }
    return merged;
}

void WebHandoffProbeParser::composePlayableSources(const Probe& probe,
                                                   const std::optional<URL>& pageURL,
                                                   const std::string& pageReferer,
                                                   const std::string& userAgent,
                                                   std::function<void(Sources)> completion) {
    const std::string referer = PlatformFiles::compactURLString(pageReferer);
    std::optional<URL> page = pageURL;
    if (page) {
        // If the compacted address does not parse, the page address stays as it was given.
        if (auto rebuilt = URL::parse(PlatformFiles::compactURLString(page->absoluteString())))
            page = std::move(*rebuilt);
    }
    // Shared because the callbacks are held in std::function, which copies its callable; the list
    // itself is then not copied along.
    auto pageSources = std::make_shared<Sources>(sources(probe));
    auto embeds = probe.is_object() ? embedURLs(probe) : std::vector<std::string>{};
    // The callback moves completion on into the next step, so it is good for one call only.
    WebHandoffSiteResolver::resolve(
        page, userAgent,
        [pageSources, embeds = std::move(embeds), referer, userAgent,
         completion = std::move(completion)](Sources siteSources) mutable {
            WebHandoffEmbedResolver::resolve(
                embeds, referer, userAgent,
                [pageSources, siteSources = std::move(siteSources),
                 completion = std::move(completion)](Sources embedSources) {
                    // The result runs site, page, embed. An address found both on the page and as
                    // an embed keeps the page's label and place. The limit of 64 applies to the
                    // page's sources and to the embed addresses separately, not to this sum.
                    Sources merged =
                        mergeSources(siteSources, mergeSources(*pageSources, embedSources));
                    // Logged before merged is moved into the completion, while its size and first
                    // label can still be read.
                    Logger::log(
                        [&] {
                            return "[web] compose sources: site=" +
                                   std::to_string(siteSources.size()) +
                                   " page=" + std::to_string(pageSources->size()) +
                                   " embed=" + std::to_string(embedSources.size()) +
                                   " total=" + std::to_string(merged.size()) +
                                   " top=" + (merged.empty() ? "none" : merged.front().label);
                        },
                        Logger::Level::debug, Logger::Subsystem::general());
                    completion(std::move(merged));
                });
        });
}

}  // namespace mirl
