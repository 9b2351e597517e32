/*
 * Keeps one process-wide digit count, filled from the preference on the first read and then served
 * from memory.
 */
#include "player/duration_display_precision.h"

#include <optional>

#include "preferences/preference.h"

namespace mirl {

namespace {

std::optional<int>& stored() {
    static std::optional<int> digits;
    return digits;
}

}  // namespace

int DurationDisplayPrecision::value() {
    if (!stored()) {
        stored() = static_cast<int>(Preference::integer(Preference::Key::timeDisplayPrecision));
    }
    return *stored();
}

// Called before the first read, this keeps the preference from being read.
void DurationDisplayPrecision::set(int digits) { stored() = digits; }

void DurationDisplayPrecision::resetForTesting() { stored().reset(); }

}  // namespace mirl
