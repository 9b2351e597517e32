/*
 * Builds the command tree of the binding editor in two stages. Static items describe the tree: one
 * property table is filtered and given value choices for each property command, and the result is
 * joined with the seek choices, the plain commands and the window commands. `load` then turns
 * these shared items into new criteria, with display names taken from a string table. Changing the
 * property table therefore changes the menus of several commands at once, as well as the list from
 * `offeredProperties`.
 */
#include "key-bindings/key_binding_data_loader.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "key-bindings/window_commands.h"

namespace mirl {
namespace {

using Item = KeyBindingItem;
using ItemType = KeyBindingItem::ItemType;
using Children = KeyBindingItem::Children;

// Decides which commands offer a property and what value they ask for; `separator` marks a
// dividing line and not a property.
enum class PropertyType { boolean, num, string, separator };

struct Property {
    const char* name;
    PropertyType type;
};

// The order here is the menu order under every property command. Separators are recognised by
// their type, and their name is not read.
constexpr Property kProperties[] = {
    {"pause", PropertyType::boolean},
    {"speed", PropertyType::num},
    {"---", PropertyType::separator},
    {"video", PropertyType::num},
    {"video-aspect-override", PropertyType::string},
    {"---", PropertyType::separator},
    {"audio", PropertyType::num},
    {"volume", PropertyType::num},
    {"mute", PropertyType::boolean},
    {"audio-delay", PropertyType::num},
    {"---", PropertyType::separator},
    {"sub", PropertyType::num},
    {"sub-delay", PropertyType::num},
    {"sub-pos", PropertyType::num},
    {"sub-scale", PropertyType::num},
    {"sub-visibility", PropertyType::boolean},
    {"---", PropertyType::separator},
    {"fullscreen", PropertyType::boolean},
    {"ontop", PropertyType::boolean},
    {"---", PropertyType::separator},
};

std::shared_ptr<Item> node(const std::string& name, ItemType type = ItemType::label,
                           Children children = {}) {
    return std::make_shared<Item>(name, type, std::move(children));
}

std::shared_ptr<Item> valueNode() { return node("value", ItemType::string); }

// Property nodes of the entries `include` accepts; separators always stay.
Children properties(const std::function<bool(PropertyType)>& include,
                    const std::function<Children(PropertyType)>& childrenOf) {
    Children result;
    for (const Property& property : kProperties) {
        if (property.type == PropertyType::separator) {
            result.push_back(Item::separator());
            continue;
        }
        // Separators were added before this filter, so a menu that drops a whole group shows two
        // of them in a row, as cycle-values does at its end.
        if (!include(property.type)) continue;
        auto item = node(property.name, ItemType::label, childrenOf(property.type));
        // Property names are looked up with this prefix, so "volume" is shown under the table's
        // "opt.volume".
        item->l10nKey = "opt";
        result.push_back(item);
    }
    return result;
}

// The value comes before its mode in the tree, matching the order in the command: forward, then
// 10, then relative+exact. Forward and backward share the relative modes, while seek-to has the
// absolute ones.
Children seekChildren() {
    auto relative =
        node("value", ItemType::number,
             Item::chooseIn("relative|relative-percent|relative+exact|relative-percent+exact"));
    auto absolute = node(
        "value", ItemType::number,
        Item::chooseIn("absolute|absolute-percent|absolute+keyframe|absolute-percent+keyframe"));
    Children children = Item::chooseIn("forward|backward", {relative});
    children.push_back(node("seek-to", ItemType::label, {absolute}));
    return children;
}

// The window commands the editor offers, a block of the built-in
// configuration each.
std::vector<Children> windowCommandBlocks() {
    std::vector<Children> blocks;
    std::string_view block;
    for (const WindowCommand& command : windowCommands()) {
        if (!command.offeredInEditor) continue;
        // Only neighbours are compared, so commands of one block must stand together in the table
        // or they form several groups. The test for an empty list opens a group for the first
        // offered command, which `blocks.back()` below depends on.
        if (blocks.empty() || command.defaultBlock != block) blocks.emplace_back();
        block = command.defaultBlock;
        blocks.back().push_back(node(std::string(command.word), ItemType::mirlCmd));
    }
    return blocks;
}

// The positions matter to the tests, which reach seek at index 2 and set to multiply at 7 to 11;
// an item inserted before them shifts those numbers.
Children makeTopLevel() {
    Children items = {
        node("ignore"),
        Item::separator(),
        node("seek", ItemType::label, seekChildren()),
        node("frame-step"),
        node("frame-back-step"),
        node("ab-loop"),
        Item::separator(),
        node("set", ItemType::label, KeyBindingDataLoader::propertiesForSet()),
        node("cycle", ItemType::label, KeyBindingDataLoader::propertiesForCycle()),
        node("cycle-values", ItemType::label, KeyBindingDataLoader::propertiesForCycleValues()),
        node("add", ItemType::label, KeyBindingDataLoader::propertiesForAdd()),
        node("multiply", ItemType::label, KeyBindingDataLoader::propertiesForMultiply()),
    };
    // Each block brings its own leading separator, and one more follows the last block, so the
    // groups stay divided however many blocks there are.
    for (Children& block : windowCommandBlocks()) {
        items.push_back(Item::separator());
        items.insert(items.end(), block.begin(), block.end());
    }
    items.push_back(Item::separator());
    for (const char* command : {"write-watch-later-config", "stop", "quit"}) {
        items.push_back(node(command));
    }
    return items;
}

}  // namespace

// Built on the first call and then shared, so callers get a reference that stays valid for later
// calls.
const Children& KeyBindingDataLoader::topLevelItems() {
    static const Children items = makeTopLevel();
    return items;
}

std::vector<std::shared_ptr<Criterion>> KeyBindingDataLoader::load() {
    return load(KeyBindingTranslator::l10nDic());
}

// The items are shared but the criteria are made anew, so text typed into a field of one tree does
// not show up in another.
std::vector<std::shared_ptr<Criterion>> KeyBindingDataLoader::load(const StringTable& l10n) {
    std::vector<std::shared_ptr<Criterion>> criteria;
    for (const auto& item : topLevelItems()) criteria.push_back(item->toCriterion("cmd", l10n));
    return criteria;
}

// Keeps the table's order and turns its internal types into the public kinds, for example "volume"
// into a number and "mute" into a flag.
std::vector<KeyBindingDataLoader::OfferedProperty> KeyBindingDataLoader::offeredProperties() {
    std::vector<OfferedProperty> offered;
    for (const Property& property : kProperties) {
        switch (property.type) {
            case PropertyType::boolean:
                offered.push_back({property.name, PropertyKind::flag});
                break;
            case PropertyType::num:
                offered.push_back({property.name, PropertyKind::number});
                break;
            case PropertyType::string:
                offered.push_back({property.name, PropertyKind::text});
                break;
            case PropertyType::separator:
                break;
        }
    }
    return offered;
}

// Offers every property. A flag leads through "to" to yes or no, any other property through "to"
// to a text field; "to" is a placeholder and adds no word, so the result reads "set fullscreen
// no".
Children KeyBindingDataLoader::propertiesForSet() {
    return properties([](PropertyType) { return true; },
                      [](PropertyType type) {
                          Children value = type == PropertyType::boolean ? Item::chooseIn("yes|no")
                                                                         : Children{valueNode()};
                          return Children{node("to", ItemType::placeholder, value)};
                      });
}

// The property ends the command, as in "cycle pause", so there are no children. The text property
// is left out.
Children KeyBindingDataLoader::propertiesForCycle() {
    return properties([](PropertyType type) { return type != PropertyType::string; },
                      [](PropertyType) { return Children{}; });
}

// One field takes the whole list of values, such as "16:9 4:3 2.35:1 -1". Flags are left out.
Children KeyBindingDataLoader::propertiesForCycleValues() {
    return properties(
        [](PropertyType type) { return type != PropertyType::boolean; },
        [](PropertyType) { return Children{node("in", ItemType::placeholder, {valueNode()})}; });
}

// The sign is a choice of its own and the field holds the amount: minus with 5 stands for "add
// volume -5".
Children KeyBindingDataLoader::propertiesForAdd() {
    return properties([](PropertyType type) { return type == PropertyType::num; },
                      [](PropertyType) { return Item::chooseIn("add|minus", {valueNode()}); });
}

// Numbers only, with "by" as a placeholder: "speed", "by" and 2.0 give "multiply speed 2.0".
Children KeyBindingDataLoader::propertiesForMultiply() {
    return properties(
        [](PropertyType type) { return type == PropertyType::num; },
        [](PropertyType) { return Children{node("by", ItemType::placeholder, {valueNode()})}; });
}

}  // namespace mirl
