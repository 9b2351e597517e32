/*
 * Converts between the stored geometry text and the separate values, signs and units the editor
 * works with. Reading fills fields only from text that parses and splits off percent signs.
 * Writing joins the parts again, size before position, and gives an empty text when both are off.
 */
#include "settings/window_geometry_fields.h"

#include "foundation/geometry_def.h"

namespace mirl {

namespace {

void splitPercent(const std::string& value, std::string& number, bool& percent) {
    percent = !value.empty() && value.back() == '%';
    number = percent ? value.substr(0, value.size() - 1) : value;
}

}  // namespace

WindowGeometryFields WindowGeometryFields::fromStored(const std::string& stored) {
    WindowGeometryFields fields;
    const auto geometry = GeometryDef::parse(stored);
    if (!geometry) return fields;
    if (geometry->h) {
        fields.sizeOn = true;
        fields.sizeIsHeight = true;
        splitPercent(*geometry->h, fields.sizeValue, fields.sizePercent);
        fields.keptWidth = geometry->w;
    } else if (geometry->w) {
        fields.sizeOn = true;
        splitPercent(*geometry->w, fields.sizeValue, fields.sizePercent);
    }
    // A position needs both offsets and both signs. With one of the four missing, the others are
    // ignored and positionOn stays false.
    if (geometry->x && geometry->xSign && geometry->y && geometry->ySign) {
        fields.positionOn = true;
        fields.xMinus = *geometry->xSign != "+";
        splitPercent(*geometry->x, fields.xValue, fields.xPercent);
        fields.yPlus = *geometry->ySign == "+";
        splitPercent(*geometry->y, fields.yValue, fields.yPercent);
    }
    return fields;
}

std::string WindowGeometryFields::toStored() const {
    std::string text;
    if (sizeOn) {
        if (sizeIsHeight) {
            // A kept width "800" and a size value "600" give "800x600". Without a kept width the x
            // still leads, as in "x600", which marks the number as a height.
            if (keptWidth) text += *keptWidth;
            text += "x";
        }
        text += sizeValue;
        if (sizePercent) text += "%";
    }
    if (positionOn) {
        text += xMinus ? "-" : "+";
        text += xValue;
        if (xPercent) text += "%";
        text += yPlus ? "+" : "-";
        text += yValue;
        if (yPercent) text += "%";
    }
    return text;
}

}  // namespace mirl
