/*
 * Draws a single status line that is rewritten in place as work advances, with the byte counts
 * turned into decimal units (1,000 bytes to a KB). Each redraw overwrites the one before, so the
 * last percentage and the last line length are carried from call to call. The destructor closes a
 * line that never reached 100 %.
 */
#include "cli/progress_printer.h"

#include <unistd.h>

#include <cmath>
#include <limits>

namespace mirl::cli {

namespace {

// Rounds to `decimals` places and drops zeros at the end ("2.50" -> "2.5").
std::string decimalText(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string result = text;
    // Only text with a point is trimmed, so "100" from zero decimals keeps its zeros; "3.00"
    // shrinks to "3." and then to "3".
    if (result.find('.') != std::string::npos) {
        while (result.back() == '0') result.pop_back();
        if (result.back() == '.') result.pop_back();
    }
    return result;
}

}  // namespace

std::string ProgressPrinter::formattedByteCount(std::uint64_t bytes) {
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    bytes = std::min(bytes, maximum);
    if (bytes == 0) return "Zero KB";
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static constexpr int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    // The test uses the rounded value, so 999,999 bytes, which would print as "1000 KB", moves on
    // and gives "1 MB".
    while (unit < 5 &&
           std::round(value * std::pow(10, decimals[unit])) / std::pow(10, decimals[unit]) >=
               1000.0) {
        value /= 1000.0;
        ++unit;
    }
    return decimalText(value, decimals[unit]) + " " + units[unit];
}

ProgressPrinter::ProgressPrinter() : ProgressPrinter(stderr, ::isatty(STDERR_FILENO) == 1) {}

ProgressPrinter::~ProgressPrinter() {
    if (!lineOpen_) return;
    std::fputc('\n', output_);
    std::fflush(output_);
}

void ProgressPrinter::update(const EncryptedMediaProgress& progress) {
    if (!shown_) return;
    const int percent = static_cast<int>(progress.fractionCompleted() * 100.0);
    // Starting from -1, the first line waits for 1 %, since 0 is below -1 + 2; 100 passes even
    // straight after 99.
    if (percent != 100 && percent < lastPercent_ + 2) return;
    lastPercent_ = percent;
    std::string line = std::to_string(percent) + "%  " +
                       formattedByteCount(progress.completedBytes) + " / " +
                       formattedByteCount(progress.totalBytes);
    // Blanks over what a longer line before left ("2.1 MB" then "5 MB").
    const std::size_t length = line.size();
    if (length < lastLength_) line.append(lastLength_ - length, ' ');
    // Keeps the length without the padding, so the blanks do not count as text on the next redraw.
    lastLength_ = length;
    std::fprintf(output_, "\r%s", line.c_str());
    lineOpen_ = percent != 100;
    if (!lineOpen_) std::fputc('\n', output_);
    std::fflush(output_);
}

}  // namespace mirl::cli
