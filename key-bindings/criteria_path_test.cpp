/*
 * Checks that action texts are read back as paths of editor choices, and that such a path composes
 * the same action again. The tree is built with an empty name table, since the checks compare
 * command words and not displayed names. One test pins exact paths, the next sends the built-in
 * configuration through finding, filling in and composing, and the last pins the comparison which
 * that round trip relies on.
 */
#include "key-bindings/criteria_path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "key-bindings/key_binding_data_loader.h"
#include "key-bindings/key_binding_resources.h"
#include "key-bindings/key_binding_translator.h"
#include "key-bindings/key_mapping.h"

namespace mirl {
namespace {

// The words of the steps, a text field's as "[text]".
std::string described(const std::vector<CriteriaPath::Step>& steps) {
    std::string result;
    for (const auto& step : steps) {
        if (!result.empty()) result += ' ';
        result += step.criterion->displayKind() == Criterion::DisplayKind::textField
                      ? "[" + step.text + "]"
                      : step.criterion->playbackCommandValue();
    }
    return result;
}

// Each pair holds an action and its expected path, an empty path meaning no match. Placeholder
// words such as "to" and "by" show in the path although the action lacks them, and a sign becomes
// a choice: "add volume -5" is expected as minus with 5.
TEST(CriteriaPathTest, ActionsReadBackAsTheChoicesThatComposeThem) {
    const auto tree = KeyBindingDataLoader::load(StringTable{});
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"cycle pause", "cycle pause"},
        {"frame-step", "frame-step"},
        {"@mirl open-file", "open-file"},
        {"seek 5", "seek forward [5] relative"},
        {"seek -5", "seek backward [5] relative"},
        {"seek -10.0 relative+exact", "seek backward [10.0] relative+exact"},
        {"seek 0 absolute", "seek seek-to [0] absolute"},
        {"add volume -5", "add volume minus [5]"},
        {"add speed 0.25", "add speed add [0.25]"},
        {"set fullscreen no", "set fullscreen to no"},
        {"set speed 1", "set speed to [1]"},
        {"cycle-values video-aspect-override 16:9 4:3 2.35:1 -1",
         "cycle-values video-aspect-override in [16:9 4:3 2.35:1 -1]"},
        {"multiply speed 2.0", "multiply speed by [2.0]"},
        // Nothing in the tree composes these.
        {"no-osd cycle pause", ""},
        {"show-text hello", ""},
        {"cycle", ""},
        {"open-file", ""},
        {"", ""},
    };
    for (const auto& [action, path] : cases) {
        EXPECT_EQ(described(CriteriaPath::find(tree, action)), path) << action;
    }
}

// Every binding of the built-in configuration that the tree can compose
// reads back as choices that compose it again.
TEST(CriteriaPathTest, TheDefaultBindingsRoundTrip) {
    const auto tree = KeyBindingDataLoader::load(StringTable{});
    const std::string file = ::testing::TempDir() + "criteria-path-default.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is parsed.
    std::ofstream(file, std::ios::binary) << key_binding_resources::defaultInputConf();
    const auto bindings = KeyMapping::parseInputConf(file);
    ASSERT_TRUE(bindings);
    std::size_t found = 0;
    for (const KeyMapping& binding : *bindings) {
        const auto steps = CriteriaPath::find(tree, binding.readableAction());
        if (steps.empty()) continue;
        ++found;
        std::vector<std::shared_ptr<Criterion>> row;
        for (const auto& step : steps) {
            // The same tree serves every binding and a field keeps its last text, so the step's
            // text has to go in before the row is composed.
            if (auto field = std::dynamic_pointer_cast<TextFieldCriterion>(step.criterion)) {
                field->setText(step.text);
            }
            row.push_back(step.criterion);
        }
        EXPECT_TRUE(KeyBindingTranslator::sameAction(KeyBindingTranslator::string(row),
                                                     binding.readableAction()))
            << binding.readableAction() << " -> " << KeyBindingTranslator::string(row);
    }
    // Bindings without a path are skipped above, so this floor keeps the test from passing when
    // little is found. The product is taken first: 10 bindings would need 7.
    EXPECT_GE(found, bindings->size() * 3 / 4);
}

TEST(CriteriaPathTest, NumbersCompareByValue) {
    EXPECT_TRUE(KeyBindingTranslator::sameAction("seek 5", "seek  5.0"));
    EXPECT_TRUE(KeyBindingTranslator::sameAction("add volume -5.0", "add volume -5"));
    EXPECT_FALSE(KeyBindingTranslator::sameAction("seek 5", "seek -5"));
    EXPECT_FALSE(KeyBindingTranslator::sameAction("seek 5", "seek 5 exact"));
    EXPECT_FALSE(KeyBindingTranslator::sameAction("cycle pause", "cycle mute"));
}

}  // namespace
}  // namespace mirl
