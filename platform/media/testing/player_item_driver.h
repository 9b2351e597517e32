#pragma once
// Moves a PlayerItem through its states without playing it, firing the
// observers and notifications its users registered, as the layer's threads
// would. For tests of the engine and other users, with FakePlayer.
#include <vector>

#include "platform/media/player_item.h"

namespace mirl::platform::media::testing {

void setItemStatus(PlayerItem& item, PlayerItemStatus status,
                   std::optional<MediaError> error = std::nullopt);
void setItemDuration(PlayerItem& item, MediaTime duration);
void setItemPresentationSize(PlayerItem& item, Size size);
void setItemLoadedRange(PlayerItem& item, double startSeconds, double endSeconds);
void setItemBufferState(PlayerItem& item, bool empty, bool likelyToKeepUp, bool full);
void setItemAccessLog(PlayerItem& item, AccessLogEvent log);
void playItemToEnd(PlayerItem& item);
void failItemToEnd(PlayerItem& item, const MediaError& error);
void showItemCues(PlayerItem& item, const std::vector<SubtitleCue>& cues);

}  // namespace mirl::platform::media::testing
