#pragma once
// The text and the accessory of each on-screen message kind, in the current
// language.

#include <optional>
#include <string>
#include <utility>

#include "player/osd_message.h"

namespace mirl {

// What is shown under a message's text.
struct OSDType {
    enum class Kind { detailText, progressBar, timelineBar, timeText, textOnly };
    Kind kind = Kind::textOnly;
    // The template of detailText and timeText.
    std::string text;
    // The fraction of progressBar and timelineBar, 0...1.
    double value = 0;

    bool operator==(const OSDType&) const = default;
    static OSDType detailText(std::string text) { return {Kind::detailText, std::move(text), 0}; }
    static OSDType progressBar(double value) { return {Kind::progressBar, {}, value}; }
    static OSDType timelineBar(double value) { return {Kind::timelineBar, {}, value}; }
    static OSDType timeText(std::string text) { return {Kind::timeText, std::move(text), 0}; }
    static OSDType textOnly() { return {}; }
};

class OSDMessageText {
  public:
    OSDMessageText() = delete;

    // The display text and accessory; none for an A-B loop update without a
    // loop point, which no producer sends (logged as an error).
    static std::optional<std::pair<std::string, OSDType>> message(const OSDMessage& message);

    // A volume in percent as messages and menus show it: a whole number
    // (the engine keeps 90 as 89.99999761...).
    static std::string volumeText(double percent);

    // The accessory template rendered with the position and duration texts
    // ("--:--:--" while unknown); a template that does not render is shown
    // as written.
    static std::string renderTimeTemplate(const std::string& text,
                                          const std::optional<double>& position,
                                          const std::optional<double>& duration);
};

}  // namespace mirl
