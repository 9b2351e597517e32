#pragma once
// The subtitle look as playback properties: each text setting of the
// Subtitles pane is the default of one property ("sub-font-size" follows
// "subTextSize"), which the quick settings change for one player.
#include <string>
#include <vector>

#include "player/playback_property_table.h"
#include "preferences/preference.h"
#include "subtitles/subtitle_style.h"

namespace mirl::SubtitleStyleOptions {

enum class Kind { text, number, flag };

struct Option {
    const Preference::Key* key;
    const char* property;
    Kind kind;
};

// Every setting of the look, with its property.
const std::vector<Option>& options();
bool isStyleProperty(const std::string& name);
// The look the properties give; a property not set keeps its default.
SubtitleStyle style(const PlaybackPropertyStore& properties);

}  // namespace mirl::SubtitleStyleOptions
