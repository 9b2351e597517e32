#pragma once

namespace mirl {

// Where a fading overlay stands; a fade's completion acts only while the
// state is still the one its start set, so the last request wins.
enum class UIAnimationState { shown, hidden, willShow, willHide };

}  // namespace mirl
