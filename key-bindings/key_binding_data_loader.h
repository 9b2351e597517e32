#pragma once

// The binding editor's command tree: the fixed top-level commands and the
// property choices of the five property commands.

#include <memory>
#include <string>
#include <vector>

#include "key-bindings/criterion.h"
#include "key-bindings/key_binding_item.h"

namespace mirl {

class KeyBindingDataLoader {
  public:
    KeyBindingDataLoader() = delete;

    // Fresh top-level criteria, one per top-level node, named through the
    // application's "KeyBinding" table (or the given one).
    static std::vector<std::shared_ptr<Criterion>> load();
    static std::vector<std::shared_ptr<Criterion>> load(const StringTable& l10n);

    // The 26 top-level nodes, built once.
    static const KeyBindingItem::Children& topLevelItems();

    // The properties the editor offers, by the name a binding writes and
    // the kind of value the editor asks for; the separators between its
    // groups left out.
    enum class PropertyKind { flag, number, text };
    struct OfferedProperty {
        std::string name;
        PropertyKind kind;
    };
    static std::vector<OfferedProperty> offeredProperties();

    static KeyBindingItem::Children propertiesForSet();
    static KeyBindingItem::Children propertiesForCycle();
    static KeyBindingItem::Children propertiesForCycleValues();
    static KeyBindingItem::Children propertiesForAdd();
    static KeyBindingItem::Children propertiesForMultiply();
};

}  // namespace mirl
