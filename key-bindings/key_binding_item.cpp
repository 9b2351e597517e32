/*
 * Builds the tree of command words and converts it, node by node, into the criteria the binding
 * editor works with, taking each shown title from a string table or, failing that, from the node's
 * own name.
 */
#include "key-bindings/key_binding_item.h"

#include "key-bindings/key_text.h"

namespace mirl {

KeyBindingItem::KeyBindingItem(std::string name, ItemType type, Children children)
    : name(std::move(name)), type(type), children(std::move(children)) {}

std::shared_ptr<KeyBindingItem> KeyBindingItem::separator() {
    return std::make_shared<KeyBindingItem>("---", ItemType::separator);
}

// The options share their child nodes, since only the pointers are copied: chooseIn("a|b", c)
// gives two labels, and a change to a node in c shows under both.
KeyBindingItem::Children KeyBindingItem::chooseIn(const std::string& options,
                                                  const Children& children) {
    Children items;
    for (const std::string& option : key_text::split(options, "|")) {
        items.push_back(std::make_shared<KeyBindingItem>(option, ItemType::label, children));
    }
    return items;
}

std::shared_ptr<Criterion> KeyBindingItem::toCriterion(
    const std::optional<std::string>& prefix) const {
    return toCriterion(prefix, KeyBindingTranslator::l10nDic());
}

std::shared_ptr<Criterion> KeyBindingItem::toCriterion(const std::optional<std::string>& prefix,
                                                       const StringTable& l10n) const {
    std::shared_ptr<Criterion> criterion;
    switch (type) {
        case ItemType::string:
        case ItemType::number:
            criterion = std::make_shared<TextFieldCriterion>();
            break;
        case ItemType::separator:
            criterion = std::make_shared<SeparatorCriterion>();
            break;
        case ItemType::label:
        case ItemType::mirlCmd:
        case ItemType::placeholder: {
            std::string key;
            // The first source that applies gives the key: a command ignores both prefix and
            // l10nKey, and a prefix wins over l10nKey. Name "x" with prefix "p" and l10nKey "q" is
            // looked up as "p.x".
            if (type == ItemType::mirlCmd) {
                key = "mirl." + name;
            } else if (prefix) {
                key = *prefix + "." + name;
            } else if (l10nKey) {
                key = *l10nKey + "." + name;
            } else {
                key = name;
            }
            auto found = l10n.find(key);
            criterion =
                std::make_shared<TextCriterion>(name, found == l10n.end() ? name : found->second);
            criterion->isMirlCommand = type == ItemType::mirlCmd;
            criterion->isPlaceholder = type == ItemType::placeholder;
            break;
        }
    }
    // Children get no prefix, so it reaches only the node it was passed to; below that, each
    // node's own l10nKey decides.
    for (const auto& child : children) criterion->addChild(child->toCriterion(std::nullopt, l10n));
    return criterion;
}

}  // namespace mirl
