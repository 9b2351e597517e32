#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers of the live-caption code: trimming as the caption service's
// values need it, ASCII case folding, and character counts for log lines.
namespace mirl::live_caption_text {

// Without white space and line breaks (ASCII and the Unicode spaces) at
// either end.
std::string trimmed(std::string_view text);
std::string uppercased(std::string text);
// Unicode scalars of UTF-8 text.
std::size_t characterCount(std::string_view text);
// printf "%.Nf".
std::string fixed(double value, int decimals = 2);

}  // namespace mirl::live_caption_text
