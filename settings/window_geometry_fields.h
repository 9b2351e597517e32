#pragma once

#include <optional>
#include <string>

namespace mirl {

// What the Interface pane's initial-window editor shows of the setting
// "initialWindowSizePosition", and the text it stores back. The editor shows
// one size dimension; a stored width that hides behind a shown height is
// kept, so storing an untouched "800x600" gives "800x600" again.
struct WindowGeometryFields {
    bool sizeOn = false;
    bool sizeIsHeight = false;  // type pop-up tag 1
    std::string sizeValue;
    bool sizePercent = false;
    bool positionOn = false;
    bool xMinus = false;  // horizontal anchor tag 1
    std::string xValue;
    bool xPercent = false;
    bool yPlus = false;  // vertical anchor tag 1
    std::string yValue;
    bool yPercent = false;
    // The width of a stored "WxH" while the height is shown.
    std::optional<std::string> keptWidth;

    // Nothing on for text that is empty or does not parse.
    static WindowGeometryFields fromStored(const std::string& stored);
    // The fields in the geometry grammar; the values are not checked.
    std::string toStored() const;
};

}  // namespace mirl
