#pragma once
// One cue of an embedded text subtitle stream, as plain text (styling and
// ASS override tags removed; line breaks kept as "\n").
#include <string>

#include "platform/media/media_time.h"

namespace mirl::platform::media {

struct SubtitleCue {
    MediaTime start;
    MediaTime end;
    std::string text;
    bool operator==(const SubtitleCue& o) const {
        return start == o.start && end == o.end && text == o.text;
    }
};

}  // namespace mirl::platform::media
