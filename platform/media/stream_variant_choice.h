#pragma once

#include <cstddef>
#include <vector>

namespace mirl::platform::media {

// The tallest picture a stream that offers several (an HLS master
// playlist's variants) is played at, in lines; 0 for no limit. Any thread;
// read each time such a stream opens, so a change reaches the next one.
void setHighestStreamHeight(int lines);
int highestStreamHeight();

// Which of the variants, by the heights of their pictures in the order the
// stream lists them, plays: the tallest not taller than `highest` (0: the
// tallest of all); when every one is taller, the shortest. The first listed
// of equal ones. `heights` must not be empty.
std::size_t chooseStreamVariant(const std::vector<int>& heights, int highest);

}  // namespace mirl::platform::media
