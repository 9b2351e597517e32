/*
 * Builds a searchable list of font families and their faces for a picker. readInstalledFamilies
 * gathers them from fontconfig, and the constructor turns them into a sorted list plus lookups by
 * family and by PostScript name. Row numbers given to members and returned by find refer to the
 * list as currently filtered, so they go stale when setFilter changes it.
 */
#include "settings/font_picker_model.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace mirl {

namespace {

std::string lowercased(std::string text) {
    // tolower is undefined for negative values, so each byte is taken as unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Drops families with no name, with a name starting with a dot, or with a name made only of spaces
// and tabs.
bool isListed(const std::string& family) {
    if (family.empty() || family[0] == '.') return false;
    return family.find_first_not_of(" \t") != std::string::npos;
}

// The text belongs to the pattern, so it is copied before the font set is freed.
std::optional<std::string> string(FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(value));
}

}  // namespace

FontPickerModel FontPickerModel::installed() { return FontPickerModel(readInstalledFamilies()); }

// Returns an empty map when fontconfig cannot be initialised or gives no list, so the picker is
// then merely empty.
FontPickerModel::Families FontPickerModel::readInstalledFamilies() {
    Families families;
    if (!FcInit()) return families;
    // The empty pattern matches every font; the object set below names the properties each result
    // carries.
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(),
                                                                    FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr), FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts) return families;
    for (int index = 0; index < fonts->nfont; ++index) {
        FcPattern* font = fonts->fonts[index];
        // The first family name is the one fontconfig matches by; a
        // localised one, when there is one, comes after it.
        const auto family = string(font, FC_FAMILY);
        const auto postScript = string(font, FC_POSTSCRIPT_NAME);
        // The PostScript name is what find looks up, so a face without one could not be selected
        // again.
        if (!family || !postScript) continue;
        auto& entry = families[*family];
        if (entry.first.empty()) entry.first = *family;
        auto& members = entry.second;
        // The same face may be installed in several files; it is listed once per family.
        const bool known = std::any_of(members.begin(), members.end(), [&](const Member& member) {
            return member.postScriptName == *postScript;
        });
        if (!known) members.push_back({*postScript, string(font, FC_STYLE).value_or(*postScript)});
    }
    // Sorting has to happen before the constructor runs, since that records each face's row as its
    // position in this list.
    for (auto& [name, entry] : families) {
        std::sort(entry.second.begin(), entry.second.end(),
                  [](const Member& a, const Member& b) { return a.faceName < b.faceName; });
    }
    return families;
}

FontPickerModel::FontPickerModel(const Families& families) {
    for (const auto& [name, entry] : families) {
        if (!isListed(name)) continue;
        fontNames_.push_back({name, entry.first.empty() ? name : entry.first});
        members_[name] = entry.second;
        for (std::size_t row = 0; row < entry.second.size(); ++row) {
            // One PostScript name can occur in several families, so each place is kept.
            byPostScriptName_[entry.second[row].postScriptName].emplace_back(name, row);
        }
    }
    // Families with equal display names keep the map's order, by family name.
    std::stable_sort(
        fontNames_.begin(), fontNames_.end(),
        [](const FontInfo& a, const FontInfo& b) { return a.localizedName < b.localizedName; });
}

void FontPickerModel::setFilter(const std::string& text) {
    // Tells a search that found nothing from no search at all, as filtered_ is empty in both
    // cases.
    isSearching_ = !text.empty();
    filtered_.clear();
    if (!isSearching_) return;
    const std::string wanted = lowercased(text);
    for (const FontInfo& info : fontNames_) {
        if (lowercased(info.localizedName).find(wanted) != std::string::npos)
            filtered_.push_back(info);
    }
}

const std::vector<FontPickerModel::Member>& FontPickerModel::members(std::size_t familyRow) const {
    // Static, so the reference returned for an unknown row stays valid after the call.
    static const std::vector<Member> none;
    const auto& list = shown();
    if (familyRow >= list.size()) return none;
    const auto found = members_.find(list[familyRow].name);
    return found == members_.end() ? none : found->second;
}

// When several families hold the face, the one highest in the shown list wins. A face whose
// families are all filtered out gives nothing, although it is installed.
std::optional<std::pair<std::size_t, std::size_t>> FontPickerModel::find(
    const std::string& postScriptName) const {
    const auto found = byPostScriptName_.find(postScriptName);
    if (found == byPostScriptName_.end()) return std::nullopt;
    // The first family of the shown list that holds it.
    const auto& list = shown();
    for (std::size_t row = 0; row < list.size(); ++row) {
        for (const auto& [family, member] : found->second) {
            if (list[row].name == family) return std::make_pair(row, member);
        }
    }
    return std::nullopt;
}

}  // namespace mirl
