/*
 * Stores the typed text before posting the change, so that an observer recomputing the action
 * reads the new value.
 */
#include "key-bindings/criterion.h"

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"

namespace mirl {

void TextFieldCriterion::setText(std::string text) {
    text_ = std::move(text);
    NotificationCenter::defaultCenter()->post(notification_names::mirlKeyBindingInputChanged());
}

}  // namespace mirl
