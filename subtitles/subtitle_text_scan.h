#pragma once
// Small text scans over UTF-8 shared by the subtitle reader and matchers.
#include <string>
#include <string_view>
#include <vector>

namespace mirl::TextScan {

// Spaces and tabs removed at both ends.
std::string_view trimHorizontalSpace(std::string_view text);

// White space and line breaks (ASCII and the Unicode line and paragraph
// separators, NEL and no-break space) removed at both ends.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

// Split at every line-break character (LF, CR, VT, FF, NEL, U+2028, U+2029).
std::vector<std::string_view> splitAtLineBreaks(std::string_view text);

// True for a non-empty text made only of characters with a numeric value
// (decimal digits of any script, letter numbers, other numbers).
bool isAllNumeric(std::string_view text);

// The text in Unicode normalisation form C, so that canonically equivalent
// names compare equal; invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view text);

}  // namespace mirl::TextScan
