#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mirl {

// The font picker's lists without their window: the installed families
// (sorted by display name), the filter over them, each family's typefaces
// with their PostScript names, and where a PostScript name sits in the
// shown list. The typefaces are indexed once, so a search visits no font
// database.
class FontPickerModel {
  public:
    struct Member {
        std::string postScriptName;
        std::string faceName;
    };
    struct FontInfo {
        std::string name;           // the family as fontconfig lists it
        std::string localizedName;  // its display name
    };
    // Family name -> (display name, typefaces).
    using Families = std::map<std::string, std::pair<std::string, std::vector<Member>>>;

    // The installed families, read once through fontconfig.
    static FontPickerModel installed();
    static Families readInstalledFamilies();

    // Families named with a leading "." or only blanks are left out.
    explicit FontPickerModel(const Families& families);

    // The list the family table shows: the filtered one while searching.
    const std::vector<FontInfo>& shown() const { return isSearching_ ? filtered_ : fontNames_; }
    const std::vector<FontInfo>& fontNames() const { return fontNames_; }
    bool isSearching() const { return isSearching_; }
    // Keeps the families whose display name contains the text, ignoring
    // letter case; the empty text shows every family.
    void setFilter(const std::string& text);

    // The typefaces of the family at the row of the shown list.
    const std::vector<Member>& members(std::size_t familyRow) const;
    // The family row and typeface row of the exact PostScript name in the
    // shown list; none when it is not there.
    std::optional<std::pair<std::size_t, std::size_t>> find(
        const std::string& postScriptName) const;

  private:
    std::vector<FontInfo> fontNames_;
    std::vector<FontInfo> filtered_;
    bool isSearching_ = false;
    std::map<std::string, std::vector<Member>> members_;
    // PostScript name -> every family holding it, with the typeface row.
    std::map<std::string, std::vector<std::pair<std::string, std::size_t>>> byPostScriptName_;
};

}  // namespace mirl
