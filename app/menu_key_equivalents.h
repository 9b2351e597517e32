#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "key-bindings/key_code_helper.h"
#include "key-bindings/key_mapping.h"
#include "preferences/preference.h"

namespace mirl {

// What the key bindings make of the main menu's shortcuts: a fixed table
// ties menu items (by their outlet names) to actions; the first binding of
// an action gives its item the key, later ones become copies of the item in
// the other-bindings submenu. For actions with an amount (seek 10, speed
// times 1.5, volume plus 2) the item takes the binding's amount, so the
// menu shows and does what the key does.
class MenuKeyEquivalents {
  public:
    struct Row {
        std::string item;
        bool isMirlCommand;
        std::vector<std::string> actionWords;
        bool compareLastNumber;
        std::optional<std::pair<double, double>> range;
        // The title becomes the text of "menu." + suffix with the amount.
        std::optional<std::string> titleSuffix;
    };

    // The amount an item acts with: none, a number, or a seek amount with
    // its option.
    struct Amount {
        double value = 0;
        std::optional<Preference::SeekOption> seekOption;
        bool operator==(const Amount&) const = default;
    };

    struct Assignment {
        std::string item;
        // Empty: no shortcut.
        std::string key;
        KeyModifierFlags modifiers;
        std::optional<std::string> titleSuffix;
        std::optional<Amount> amount;
        bool operator==(const Assignment&) const = default;
    };

    struct Result {
        // One per table row, in table order.
        std::vector<Assignment> items;
        // Copies for the other-bindings submenu, in order; `item` names the
        // item copied.
        std::vector<Assignment> others;
    };

    struct Match {
        bool matched = false;
        std::optional<double> value;
        std::optional<Preference::SeekOption> seekOption;
    };

    static const std::vector<Row>& table();
    // `alternates` names the items that are alternate items (they keep the
    // Option mask without a shortcut).
    static Result compute(const std::vector<KeyMapping>& bindings,
                          const std::vector<std::string>& alternates = {});
    static Match sameKeyAction(std::vector<std::string> bindingWords,
                               const std::vector<std::string>& rowWords, bool compareLastNumber,
                               const std::optional<std::pair<double, double>>& range);
};

}  // namespace mirl
