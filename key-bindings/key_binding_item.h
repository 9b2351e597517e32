#pragma once

// One node of the binding editor's fixed command tree: the word it adds and
// the choices that follow it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "key-bindings/criterion.h"
#include "key-bindings/key_binding_translator.h"

namespace mirl {

class KeyBindingItem {
  public:
    enum class ItemType { label, mirlCmd, string, number, placeholder, separator };
    using Children = std::vector<std::shared_ptr<KeyBindingItem>>;

    explicit KeyBindingItem(std::string name, ItemType type = ItemType::label,
                            Children children = {});

    std::string name;
    ItemType type;
    std::optional<std::string> l10nKey;
    Children children;

    // A new separator node ("---").
    static std::shared_ptr<KeyBindingItem> separator();
    // One label node per "|"-separated option, each with `children`.
    static Children chooseIn(const std::string& options, const Children& children = {});

    // The criterion of this node and, recursively, of its children, with
    // names looked up in the application's "KeyBinding" table.
    std::shared_ptr<Criterion> toCriterion(const std::optional<std::string>& l10nKey) const;
    std::shared_ptr<Criterion> toCriterion(const std::optional<std::string>& l10nKey,
                                           const StringTable& l10n) const;
};

}  // namespace mirl
