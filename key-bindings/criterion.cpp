#include "key-bindings/criterion.h"

namespace mirl {

void TextFieldCriterion::setText(std::string text) {
    text_ = std::move(text);
    // TODO post MirlKeyBindingInputChanged
}

}  // namespace mirl
